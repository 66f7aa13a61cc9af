#pragma once
/// @file Small builders for the tracking tests: 24-bit frames made by code,
/// pixels set by position, and views of the same picture at a wider stride.
///
/// Addresses are computed here from the bitmap layout itself (40-byte header,
/// 4 bytes per colour-table entry, rows bottom-up at a stride padded to four
/// bytes), not through the code under test, so a wrong stride or offset there
/// shows up as a wrong pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/PackedDib.h"

namespace tessavo::test {

/// Bytes of one row: the row's bits made up to a multiple of 32.
inline size_t RowBytes(int32_t width, int bitCount)
{
    return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
}

/// Offset of the first pixel row from the start of the block.
inline size_t RowsOffset(const PackedDib& dib)
{
    uint32_t clrUsed = 0;
    std::memcpy(&clrUsed, dib.data() + 32, 4);
    return 40 + 4 * size_t{clrUsed};
}

inline uint8_t* PixelAddress(PackedDib& dib, int32_t x, int32_t y)
{
    const int bits = dib.bitCount();
    return dib.data() + RowsOffset(dib) + static_cast<size_t>(y) * RowBytes(dib.width(), bits) +
           static_cast<size_t>(x) * (bits / 8);
}

inline const uint8_t* PixelAddress(const PackedDib& dib, int32_t x, int32_t y)
{
    return PixelAddress(const_cast<PackedDib&>(dib), x, y);
}

/// A zero-filled (black) 24-bit frame.
inline PackedDib MakeFrame(int32_t width, int32_t height)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(width), height, 24);
    EXPECT_FALSE(dib.empty()) << width << " x " << height;
    return dib;
}

inline void SetPixel(PackedDib& dib, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r)
{
    uint8_t* p = PixelAddress(dib, x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

/// Sets a pixel whose B + G + R is `brightness` (0 … 765), filling blue,
/// then green, then red.
inline void SetBrightness(PackedDib& dib, int32_t x, int32_t y, int brightness)
{
    const int b = std::min(brightness, 255);
    const int g = std::min(brightness - b, 255);
    const int r = brightness - b - g;
    SetPixel(dib, x, y, uint8_t(b), uint8_t(g), uint8_t(r));
}

inline std::array<uint8_t, 3> GetPixel(const PackedDib& dib, int32_t x, int32_t y)
{
    const uint8_t* p = PixelAddress(dib, x, y);
    return {p[0], p[1], p[2]};
}

/// Writes 0xFF into the filler bytes at the end of every row (bytes that
/// belong to no pixel). A decoder's buffer may hold anything there; anything
/// that reads them as pixels then sees bright pixels.
inline void PoisonPadding(PackedDib& dib)
{
    const size_t used = static_cast<size_t>(dib.width()) * (dib.bitCount() / 8);
    const size_t stride = RowBytes(dib.width(), dib.bitCount());
    for (int32_t y = 0; y < dib.height(); ++y) {
        uint8_t* row = PixelAddress(dib, 0, y);
        std::fill(row + used, row + stride, uint8_t{0xFF});
    }
}

/// A picture in which every pixel's bytes tell its position apart.
inline uint8_t PatternB(int32_t x, int32_t y) { return uint8_t((x * 7 + y * 3) % 251); }
inline uint8_t PatternG(int32_t x, int32_t y) { return uint8_t((x + y * 11) % 241 + 5); }
inline uint8_t PatternR(int32_t x, int32_t y) { return uint8_t((x * 13 + y) % 239 + 11); }

inline void FillPattern(PackedDib& dib)
{
    for (int32_t y = 0; y < dib.height(); ++y)
        for (int32_t x = 0; x < dib.width(); ++x)
            SetPixel(dib, x, y, PatternB(x, y), PatternG(x, y), PatternR(x, y));
}

/// The same picture in a caller-owned buffer whose rows are `extra` bytes
/// longer than the padded stride, the extra bytes all 0xFF: the way a
/// decoder may lay out its own frames.
struct WideStrideFrame {
    std::vector<uint8_t> bytes;
    DibView view;
};

inline WideStrideFrame WithWiderStride(const PackedDib& dib, size_t extra)
{
    WideStrideFrame f;
    const size_t used = static_cast<size_t>(dib.width()) * 3;
    const size_t stride = RowBytes(dib.width(), 24) + extra;
    f.bytes.assign(stride * static_cast<size_t>(std::max(dib.height(), 1)), uint8_t{0xFF});
    for (int32_t y = 0; y < dib.height(); ++y)
        std::memcpy(f.bytes.data() + static_cast<size_t>(y) * stride, PixelAddress(dib, 0, y), used);
    f.view = DibView{f.bytes.data(), dib.width(), dib.height(), stride};
    return f;
}

}  // namespace tessavo::test
