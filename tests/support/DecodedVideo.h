#pragma once
/// @file The frames of a written video read back through this program's own
/// reader, for tests that check what a run wrote.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessavo::test {

/// One frame as the reader hands it to a run, copied out: rows from the
/// bottom, without padding, `bytesPerPixel` bytes a pixel (B, G, R for
/// colour; a grey AVI decodes to colour with B = G = R).
struct DecodedFrame {
    int32_t width = 0;
    int32_t height = 0;
    size_t bytesPerPixel = 3;
    std::vector<uint8_t> bytes;

    /// The first byte of pixel (x, y), y counted from the bottom row.
    const uint8_t* at(int32_t x, int32_t y) const
    {
        return bytes.data() + bytesPerPixel * (size_t(y) * size_t(width) + size_t(x));
    }
    bool operator==(const DecodedFrame&) const = default;
};

/// Every frame of the video at `path`, up to the first that cannot be read.
/// A file that cannot be opened fails the calling test and gives none.
std::vector<DecodedFrame> DecodeVideo(const std::string& path);

}  // namespace tessavo::test
