#pragma once
/// @file A device-independent bitmap in one memory block: header, colour table
/// and pixel rows back to back. Every picture the system analyses, cuts, shows
/// or writes has this form.
///
/// Coordinates: pixel (x, y) counts columns from the left and rows from the
/// BOTTOM row of the picture, which is the first row in memory. Rows are
/// padded to a multiple of four bytes; every walk over rows steps by the
/// padded stride, never by width × bytes per pixel.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frame/PixelLayout.h"

namespace tessavo {

static_assert(std::endian::native == std::endian::little,
              "PackedDib blocks are little-endian and are read in place");

/// The platform's BITMAPINFOHEADER, 40 bytes, little-endian.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  ///< positive: rows stored bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

inline constexpr uint32_t kBitmapInfoHeaderSize = 40;

/// Bytes of one pixel row: the row's bits made up to a multiple of 32, in
/// unsigned 32-bit arithmetic. 24-bit: width 40 → 120, 41 → 124, 42 → 128.
constexpr uint32_t DibRowStride(uint32_t width, uint32_t bitCount) { return ((width * bitCount + 31) / 32) * 4; }

/// Read-only view of the pixel rows of a picture, addressed bottom-up (row 0
/// is the bottom row). Rows lie `stride` bytes apart, bottom row first in
/// memory, or top row first when `topDown` is set (a raw capture read in
/// place). The analysis reads frames through this view, so a decoder's own
/// buffer or a mapped file can be read without a copy.
struct DibView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    PixelLayout layout{};
    bool topDown = false;

    const uint8_t* row(int32_t y) const
    {
        const int32_t inMemory = topDown ? height - 1 - y : y;
        return pixels + static_cast<size_t>(inMemory) * stride;
    }
};

/// Owner of one block. An empty PackedDib stands for "no block" (an
/// allocation that failed); the block is freed when its owner goes.
class PackedDib {
public:
    PackedDib() = default;

    bool empty() const { return !block_; }
    explicit operator bool() const { return !empty(); }

    uint8_t* data() { return block_.get(); }
    const uint8_t* data() const { return block_.get(); }
    size_t size() const { return size_; }

    BitmapInfoHeader& header() { return *reinterpret_cast<BitmapInfoHeader*>(block_.get()); }
    const BitmapInfoHeader& header() const { return *reinterpret_cast<const BitmapInfoHeader*>(block_.get()); }

    int32_t width() const { return header().biWidth; }
    int32_t height() const { return header().biHeight; }
    uint32_t bitCount() const { return header().biBitCount; }
    uint32_t stride() const { return DibRowStride(static_cast<uint32_t>(header().biWidth), header().biBitCount); }

    /// First colour-table entry: right behind the header.
    uint8_t* colourTable() { return block_.get() + header().biSize; }
    const uint8_t* colourTable() const { return block_.get() + header().biSize; }
    /// Header and colour table together: what a stream format is made of.
    size_t formatSize() const { return header().biSize + 4u * size_t{header().biClrUsed}; }

    /// DibPixels: the block + biSize + 4 × biClrUsed (40 for 24-bit pictures,
    /// 1064 for 8-bit planes with their 256 grey entries).
    uint8_t* pixels() { return block_.get() + formatSize(); }
    const uint8_t* pixels() const { return block_.get() + formatSize(); }

    /// The sample format of the pixels: from the bit count at allocation
    /// (see PixelLayout::ForBitCount), or what setLayout says.
    const PixelLayout& layout() const { return layout_; }
    /// Says what the pixels are; the bits per pixel must stay the block's.
    void setLayout(const PixelLayout& layout) { layout_ = layout; }

    DibView view() const { return DibView{pixels(), width(), height(), stride(), layout_}; }

private:
    struct FreeBlock {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    friend PackedDib AllocPackedDib(uint32_t width, int32_t height, uint32_t bitCount);

    std::unique_ptr<uint8_t, FreeBlock> block_;
    size_t size_ = 0;
    PixelLayout layout_{};
};

inline uint8_t* DibPixels(PackedDib& dib) { return dib.pixels(); }
inline const uint8_t* DibPixels(const PackedDib& dib) { return dib.pixels(); }

/// True when a block can describe a width × height picture of bitCount bits
/// per pixel: a row stride and a pixel size (stride × height) that both fit
/// the header's 32-bit fields, and a height that is not negative.
constexpr bool DibDescribable(uint64_t width, int64_t height, uint32_t bitCount)
{
    if (height < 0 || width > INT32_MAX || width * bitCount + 31 > UINT32_MAX)
        return false;
    return uint64_t{DibRowStride(static_cast<uint32_t>(width), bitCount)} * static_cast<uint64_t>(height) <=
           UINT32_MAX;
}

/// Zero bytes behind every block's last row, outside size(): FFmpeg's
/// converters read whole vector registers and may read up to that far past
/// the last pixel of a picture handed to them.
inline constexpr size_t kDibTailPadding = 64;

/// A new zero-filled block for a width × height picture of bitCount bits per
/// pixel, with 2^bitCount colour-table entries for bitCount ≤ 8 and none
/// above, followed by kDibTailPadding zero bytes. Returns an empty PackedDib when the memory cannot be had (or the
/// height is negative or a row too wide for the header, which no block can
/// describe); it never throws.
PackedDib AllocPackedDib(uint32_t width, int32_t height, uint32_t bitCount);

/// Writes 256 grey entries (i, i, i, 0) from the start of the colour table.
/// Only for 8-bit blocks from AllocPackedDib, which have room for exactly 256.
void FillGreyPalette(PackedDib& dib);

}  // namespace tessavo
