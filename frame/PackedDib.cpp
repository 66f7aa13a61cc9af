/*
 * Builds a packed DIB in one zeroed allocation holding the header, the colour table and the rows,
 * and fills an 8-bit block's table with greys.
 */
#include "frame/PackedDib.h"

namespace tessavo {

PackedDib AllocPackedDib(uint32_t width, int32_t height, uint32_t bitCount)
{
    PackedDib dib;
    if (!DibDescribable(width, height, bitCount))
        return dib;
    const uint32_t stride = DibRowStride(width, bitCount);
    // For example, 8 bits gives 256 entries (1024 bytes), while 24 bits gives none.
    const uint32_t entries = bitCount <= 8 ? (1u << bitCount) : 0u;
    const uint64_t imageSize = uint64_t{stride} * static_cast<uint64_t>(height);
    // For 24-bit 40 × 2: stride 120, image 240, total 280.
    const uint64_t size = imageSize + 4u * uint64_t{entries} + kBitmapInfoHeaderSize;
    // The tail padding is added to size for calloc, so size must leave room for it within size_t.
    if (size > SIZE_MAX - kDibTailPadding)
        return dib;
    // calloc zeroes the table, the pixels and the padding; header fields not set below stay 0.
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + kDibTailPadding, 1));
    if (!block)
        return dib;
    dib.block_.reset(block);
    dib.size_ = static_cast<size_t>(size);
    dib.layout_ = PixelLayout::ForBitCount(bitCount);
    BitmapInfoHeader& h = dib.header();
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bitCount);
    h.biCompression = 0;
    h.biSizeImage = static_cast<uint32_t>(imageSize);
    h.biClrUsed = entries;
    return dib;
}

// Writes 1024 bytes from biSize onward, so the block must have been allocated with 256 entries.
void FillGreyPalette(PackedDib& dib)
{
    uint8_t* entry = dib.colourTable();
    for (int i = 0; i < 256; ++i, entry += 4) {
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
        entry[3] = 0;
    }
}

}  // namespace tessavo
