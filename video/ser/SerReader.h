#pragma once
/// @file Reading a SER capture in place, from a mapping of its file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "video/mapped/FrameReadAhead.h"
#include "video/mapped/MappedCapture.h"
#include "video/ser/SerHeader.h"

namespace tessavo {

/// Reads a SER file in place: the file is mapped, and a frame whose samples
/// are already as the analysis reads them (8-bit, or 16-bit little-endian,
/// and BGR order for colour) is a view into the mapping, top row first; only
/// big-endian samples and RGB colour are copied into a buffer. The file is
/// opened, mapped and watched as a MappedCapture: a file that shrinks ends
/// the frames, never the process.
///
/// 16-bit samples: the header's byte-order flag is not trusted, since
/// writers disagree on what it means; most write little-endian samples with
/// the flag 0. Frame 0 decides: with fewer than 16 significant bits the order
/// in which every sample fits those bits wins; otherwise (or when both or
/// neither fit) the order in which neighbouring samples differ least, that
/// is, the smoother picture; little-endian on a tie.
///
/// A header that claims 16 bits is not believed either: some programs write
/// it for every 16-bit capture, whatever the camera gave. The largest sample
/// of the first frames (up to kDepthFrames) decides the significant bits
/// instead (at least 9, as 16-bit samples need), so that a 12-bit camera's
/// capture is scaled by 12 bits (measuredDepth says so); the samples are
/// not changed.
class SerReader : public VideoSource {
public:
    /// Opens and maps `path` and reads its header. Throws RunError
    /// (OpenInput) naming the file and the reason for a file that cannot be
    /// opened or mapped (MappedCapture), a file that is no SER file, a
    /// colour ID that is not read (the CYYM family, unknown ones), a sample
    /// depth outside 1 … 16, or a header whose frames cannot fit in memory.
    explicit SerReader(std::string path);
    SerReader(const SerReader&) = delete;
    SerReader& operator=(const SerReader&) = delete;

    /// The header's frame count, even when the file holds fewer whole
    /// frames; the frames the file holds whole when there are more of them
    /// (SerExtent: a header that counts too few).
    uint32_t frameCount() const override;
    /// Set when the file holds more whole frames than its header counts.
    std::optional<HeaderUndercount> headerUndercount() const override;
    int32_t frameWidth() const override { return header_.width; }
    int32_t frameHeight() const override { return header_.height; }
    void OpenFrameDecoder() override {}
    /// Frame `index`, or nullopt past the last whole frame in the file.
    std::optional<DibView> readFrame(uint32_t index) override;
    /// True when the frame read last, or its time, may hold zeros in the
    /// place of the file's bytes: a read of the mapping met a page the file
    /// no longer holds, or the file now ends before them (see
    /// MappedCapture::lastReadLost).
    bool lastFrameLost() const override;
    /// A view into the mapping for frames stored as the analysis takes them
    /// (little-endian samples, BGR colour order); nullopt for the others.
    std::optional<DibView> frameInPlace(uint32_t index) const override;
    /// Has the hinted rows of the frames the file holds whole read ahead;
    /// ignored for frames converted whole (big-endian samples, RGB order).
    void willRead(const ReadHint& hint) override;
    CaptureFacts captureFacts() const override;
    /// The trailer's time of frame `index`, when the file has a trailer:
    /// one whose size fits the frames and whose times are plausible
    /// (FindSerExtent); 0 where the writer left a frame undated.
    std::optional<int64_t> frameTime(uint32_t index) const override;
    std::optional<MeasuredDepth> measuredDepth() const override { return measuredDepth_; }

    /// The frames, from the first, whose samples measure a depth of 16.
    static constexpr uint32_t kDepthFrames = 8;

    const SerHeader& header() const { return header_; }
    const PixelLayout& layout() const { return layout_; }
    /// Frames whole in the file: fewer than the header's count when the
    /// capture was cut short, more when the header counts too few.
    uint32_t wholeFrames() const { return wholeFrames_; }
    bool hasTrailer() const { return hasTrailer_; }
    /// 16-bit samples found big-endian (and swapped on reading).
    bool bigEndianSamples() const { return bigEndian_; }

private:
    bool decideBigEndian() const;
    /// The bits the largest sample of the first frames needs (9 … 16).
    uint8_t measureDepth(uint32_t frames) const;

    std::string path_;
    MappedCapture capture_;
    SerHeader header_;
    PixelLayout layout_;
    bool rgbOrder_ = false;  ///< colour stored R, G, B
    bool bigEndian_ = false;
    bool hasTrailer_ = false;
    size_t rowBytes_ = 0;
    size_t frameBytes_ = 0;
    uint32_t wholeFrames_ = 0;
    std::optional<MeasuredDepth> measuredDepth_;
    std::vector<uint8_t> converted_;           ///< the current frame, when it needed converting
    std::optional<FrameReadAhead> readAhead_;  ///< made at the first hint
};

}  // namespace tessavo
