#pragma once
// A small reader of the RIFF chunks of an AVI file, so that the layout the
// writer produces is checked byte by byte and not only through FFmpeg; and a
// small writer of uncompressed AVIs in layouts FFmpeg cannot write.

#include <cstdint>
#include <string>
#include <vector>

namespace tessavo::test {

struct AviLayout {
    // strh of the first stream
    std::string fccType;
    uint32_t fccHandler = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwLength = 0;
    // strf: the stream format, as stored
    std::vector<uint8_t> format;
    // movi: the data of each '00db' / '00dc' chunk, in order
    std::vector<std::vector<uint8_t>> frames;
    // idx1: flags of each entry
    std::vector<uint32_t> indexFlags;
};

/// Parses `path` (a RIFF AVI with one video stream); throws std::runtime_error
/// when it is not one.
AviLayout ReadAviLayout(const std::string& path);

/// Writes an AVI of one uncompressed video stream as camera programs write
/// one: its format names `fourcc` and `bitCount`, each chunk of `chunks`
/// is one frame's data as given (top row first, rows unpadded; an empty one
/// is the marker of a dropped frame), and idx1 lists them all.
void WriteCameraAvi(const std::string& path, uint32_t fourcc, uint16_t bitCount, int32_t width, int32_t height,
                    const std::vector<std::vector<uint8_t>>& chunks);

}  // namespace tessavo::test
