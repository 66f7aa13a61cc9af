#pragma once
// Fixtures for the video tests: temporary folders, pictures made by code,
// the ffmpeg command-line tool, and frames read out in a comparable form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "frame/PackedDib.h"
#include "Child.h"
#include "TempDir.h"

struct AVFrame;

namespace tessavo::test {

/// A w × h 24-bit frame whose every pixel differs from its neighbours and
/// from the same pixel of frames with another `seed`.
PackedDib PatternFrame(int32_t w, int32_t h, int seed);
/// A w × h 8-bit grey plane (grey colour table) made the same way.
PackedDib PatternPlane(int32_t w, int32_t h, int seed);

/// Frames and planes of slow gradients, which lossy codecs keep close and
/// which still change when flipped or mirrored.
PackedDib SmoothFrame(int32_t w, int32_t h, int seed);
PackedDib SmoothPlane(int32_t w, int32_t h, int seed);

/// Pixel rows of a picture without padding, bottom row first, 3 bytes a
/// pixel (an 8-bit grey plane is expanded to B = G = R).
using Rows = std::vector<uint8_t>;
Rows TightRows(const DibView& view, int bytesPerPixel = 3);
Rows TightRows(const PackedDib& dib);

/// Writes `frames` (24-bit) as a top-down bgr24 raw stream for ffmpeg's
/// `-f rawvideo` input.
void WriteRawInput(const std::string& path, const std::vector<PackedDib>& frames);

/// Runs `ffmpeg -y -loglevel error ARGS…`; fails the test when it fails.
void Ffmpeg(std::vector<std::string> args);

/// FFmpeg's own decode of the first video stream of `path` to bgr24, one
/// Rows (bottom-up) per frame.
std::vector<Rows> FfmpegDecode(const std::string& path, int32_t w, int32_t h);

/// Every frame `source` gives, in order, as Rows; stops at nullopt or at
/// frameCount().
std::vector<Rows> ReadAll(FrameSource& source);

/// What a decoder gives, frame by frame: its pictures as Rows, then the end
/// (failure empty) or the message of the RunError it threw.
struct Decoded {
    std::vector<Rows> frames;
    std::string failure;
};
/// Calls `decodeNext` on one picture until it returns false or throws
/// RunError; each picture is converted to BGR as AviFrameSource converts it.
Decoded DecodeAll(const std::function<bool(AVFrame&)>& decodeNext);

/// Writes `frames` uncompressed to `path` in a forked copy of this process
/// that then dies without completing the file, as a crashed capture does.
void WriteAndDie(const std::string& path, const std::vector<PackedDib>& frames);

/// An uncompressed (BI_RGB) AVI written byte by byte: one video stream, an
/// idx1 index, nothing else. Lets a test make the layouts and the oddities
/// FFmpeg's writer does not make (short palettes, palette changes).
struct RawAviContents {
    int32_t width = 0;
    int32_t height = 0;  ///< negative: rows stored top row first
    uint16_t bitCount = 24;
    uint32_t compression = 0;  ///< BI_RGB, or a FourCC
    /// The colour table behind the format's header, B | G << 8 | R << 16.
    std::vector<uint32_t> palette;
    /// Each frame's stored bytes: rows padded to 4 bytes, in file order.
    std::vector<std::vector<uint8_t>> frames;
    /// Palette-change (00pc) chunk bodies written before frame k.
    std::map<size_t, std::vector<uint8_t>> paletteChanges;
    /// The frames indexed the OpenDML way, as captures past a gigabyte are:
    /// a super index (indx) in the stream's list pointing at one standard
    /// index (ix00) behind the frames, and no idx1.
    bool openDml = false;
};
/// Writes `avi` to `path`; returns where each frame's bytes begin.
std::vector<uint64_t> WriteRawAvi(const std::string& path, const RawAviContents& avi);

/// Largest difference between two equally long byte runs (255 when their
/// lengths differ).
int MaxDifference(const Rows& a, const Rows& b);
/// Mean absolute difference of two equally long byte runs (255 when their
/// lengths differ).
double MeanDifference(const Rows& a, const Rows& b);

/// Where the tracker puts the centre of `frame` searched on its own, with
/// its own threshold (half its brightest pixel), a crop of 20 and a search
/// window of 30: frame-buffer coordinates.
std::pair<int32_t, int32_t> TrackedCentre(const DibView& frame);

}  // namespace tessavo::test
