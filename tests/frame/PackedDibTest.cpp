// The frame buffer's layout: header fields at their byte offsets, row stride,
// where the pixel rows start, pixel addressing, zero fill and the grey table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/PackedDib.h"
#include "Frames.h"

namespace tessavo {
namespace {

// Reads a field at any byte offset through memcpy, so the offset need not suit the type's
// alignment; the bytes are taken in host order.
uint32_t U32At(const uint8_t* p, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
int32_t I32At(const uint8_t* p, size_t offset)
{
    int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
uint16_t U16At(const uint8_t* p, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}

// One expected layout. The stride is the row rounded up to a multiple of 4 bytes, and sizeImage is
// stride × height. rowsAt is the 40-byte header plus 4 bytes per table entry, and blockSize is
// rowsAt + sizeImage.
struct LayoutCase {
    uint32_t width;
    int32_t height;
    uint32_t bitCount;
    uint32_t stride;
    uint32_t sizeImage;
    uint32_t clrUsed;
    size_t blockSize;
    size_t rowsAt;
};

// A worked case: width 641 at 24 bits needs 1923 bytes, rounded to a stride of 1924. Three rows
// give 5772, and the block is 5812. At 1 bit, width 40 is 5 bytes, rounded to 8.
const LayoutCase kLayouts[] = {
    // 24-bit pictures: no colour table, rows 40 bytes in.
    {1, 40, 24, 4, 160, 0, 200, 40},
    {40, 40, 24, 120, 4800, 0, 4840, 40},
    {41, 40, 24, 124, 4960, 0, 5000, 40},
    {42, 40, 24, 128, 5120, 0, 5160, 40},
    {641, 3, 24, 1924, 5772, 0, 5812, 40},
    {642, 2, 24, 1928, 3856, 0, 3896, 40},
    // 8-bit planes: 256 entries, rows 1064 bytes in.
    {1, 40, 8, 4, 160, 256, 1224, 1064},
    {40, 40, 8, 40, 1600, 256, 2664, 1064},
    {41, 40, 8, 44, 1760, 256, 2824, 1064},
    {42, 40, 8, 44, 1760, 256, 2824, 1064},
    {641, 3, 8, 644, 1932, 256, 2996, 1064},
    // Smaller tables.
    {40, 40, 1, 8, 320, 2, 368, 48},
    {40, 40, 4, 20, 800, 16, 904, 104},
    // No rows at all.
    {40, 0, 24, 120, 0, 0, 40, 40},
    {40, 0, 8, 40, 0, 256, 1064, 1064},
};

TEST(TrackingPackedDib, AllocatedBlockHasExactLayoutAndIsZeroFilled)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " height " + std::to_string(c.height) + " bits " +
                     std::to_string(c.bitCount));
        EXPECT_EQ(DibRowStride(c.width, c.bitCount), c.stride);

        PackedDib dib = AllocPackedDib(c.width, c.height, c.bitCount);
        ASSERT_FALSE(dib.empty());
        // The block holds exactly the header, the table and the rows, with no slack after the last
        // row.
        ASSERT_EQ(dib.size(), c.blockSize);

        const uint8_t* p = dib.data();
        EXPECT_EQ(U32At(p, 0), 40u);               // biSize
        EXPECT_EQ(I32At(p, 4), int32_t(c.width));  // biWidth
        EXPECT_EQ(I32At(p, 8), c.height);          // biHeight
        EXPECT_EQ(U16At(p, 12), 1u);               // biPlanes
        EXPECT_EQ(U16At(p, 14), c.bitCount);       // biBitCount
        EXPECT_EQ(U32At(p, 16), 0u);               // biCompression
        EXPECT_EQ(U32At(p, 20), c.sizeImage);      // biSizeImage
        EXPECT_EQ(I32At(p, 24), 0);                // biXPelsPerMeter
        EXPECT_EQ(I32At(p, 28), 0);                // biYPelsPerMeter
        EXPECT_EQ(U32At(p, 32), c.clrUsed);        // biClrUsed
        EXPECT_EQ(U32At(p, 36), 0u);               // biClrImportant

        // Rows start right after the colour table, 40 + 4 × clrUsed bytes in.
        EXPECT_EQ(size_t(DibPixels(dib) - dib.data()), c.rowsAt);
        EXPECT_EQ(dib.stride(), c.stride);

        // Colour table and pixel rows, filler bytes included, are all zero.
        size_t nonZero = 0;
        for (size_t i = 40; i < dib.size(); ++i)
            nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u);

        // The view must describe the same rows as the raw accessors, with the same stride.
        const DibView view = dib.view();
        EXPECT_EQ(view.pixels, DibPixels(dib));
        EXPECT_EQ(view.width, int32_t(c.width));
        EXPECT_EQ(view.height, c.height);
        EXPECT_EQ(view.stride, c.stride);
    }
}

struct AddressCase {
    uint32_t width;
    int32_t height;
    uint32_t bitCount;
    int32_t x;
    int32_t y;
    size_t offset;  ///< from the start of the block
};

// Width 42 at 24 bits has a stride of 128, so pixel (41, 39) lies 39 × 128 + 41 × 3 = 5115 bytes
// past the rows' start at 40. 8-bit rows start at 1064, after the 256-entry table.
const AddressCase kAddresses[] = {
    {40, 40, 24, 0, 0, 40},
    {40, 40, 24, 0, 1, 160},
    {40, 40, 24, 1, 0, 43},
    {42, 40, 24, 0, 1, 168},
    {42, 40, 24, 41, 39, 40 + 39 * 128 + 123},
    {1, 40, 24, 0, 7, 40 + 4 * 7},
    {41, 40, 24, 40, 2, 40 + 2 * 124 + 120},
    {641, 3, 24, 640, 2, 40 + 2 * 1924 + 1920},
    {40, 40, 8, 0, 0, 1064},
    {41, 40, 8, 40, 1, 1064 + 44 + 40},
    {42, 40, 8, 3, 39, 1064 + 39 * 44 + 3},
    {641, 3, 8, 640, 2, 1064 + 2 * 644 + 640},
};

TEST(TrackingPackedDib, PixelAddressesCountRowsFromTheBottomAtThePaddedStride)
{
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " bits " + std::to_string(c.bitCount) + " pixel (" +
                     std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        PackedDib dib = AllocPackedDib(c.width, c.height, c.bitCount);
        ASSERT_FALSE(dib.empty());
        // Counts whole bytes per pixel, which holds only for the 8- and 24-bit cases listed.
        const size_t bytesPerPixel = c.bitCount / 8;
        const uint8_t* viaStride =
            DibPixels(dib) + size_t(c.y) * DibRowStride(c.width, c.bitCount) + bytesPerPixel * c.x;
        EXPECT_EQ(size_t(viaStride - dib.data()), c.offset);
        // view().row(y) must land where pixels plus y strides does, so row 0 is the first row
        // stored after the table.
        const uint8_t* viaView = dib.view().row(c.y) + bytesPerPixel * c.x;
        EXPECT_EQ(size_t(viaView - dib.data()), c.offset);
    }
}

TEST(TrackingPackedDib, RedPixelReadsBlueGreenRedInMemory)
{
    PackedDib dib = AllocPackedDib(41, 5, 24);
    ASSERT_FALSE(dib.empty());
    // Width 41 gives a stride of 124, so pixel (17, 3) sits 3 × 124 + 51 bytes past the rows'
    // start at 40. The checks below use those raw offsets.
    uint8_t* p = DibPixels(dib) + 3 * dib.stride() + 3 * 17;
    p[2] = 0xFF;  // red is the third byte
    EXPECT_EQ(dib.data()[40 + 3 * 124 + 51], 0x00);
    EXPECT_EQ(dib.data()[40 + 3 * 124 + 52], 0x00);
    EXPECT_EQ(dib.data()[40 + 3 * 124 + 53], 0xFF);
    const std::array<uint8_t, 3> expected{0, 0, 255};
    // test::GetPixel must give the three bytes in stored order, blue first.
    EXPECT_EQ(test::GetPixel(dib, 17, 3), expected);
}

TEST(TrackingPackedDib, GreyPaletteFillsAll256EntriesAndNothingElse)
{
    // Width 41 gives 8-bit rows of 44 bytes with 3 padding bytes each, so the fill is also checked
    // against those bytes.
    for (uint32_t width : {40u, 41u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        PackedDib dib = AllocPackedDib(width, 40, 8);
        ASSERT_FALSE(dib.empty());
        // A copy of the header, compared after the fill to show that FillGreyPalette writes only
        // the table.
        std::vector<uint8_t> headerBefore(dib.data(), dib.data() + 40);

        FillGreyPalette(dib);

        const uint8_t* table = dib.data() + 40;
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(table[4 * i + 0], i);
            EXPECT_EQ(table[4 * i + 1], i);
            EXPECT_EQ(table[4 * i + 2], i);
            EXPECT_EQ(table[4 * i + 3], 0);
        }
        const uint8_t entry128[4] = {0x80, 0x80, 0x80, 0x00};
        const uint8_t entry255[4] = {0xFF, 0xFF, 0xFF, 0x00};
        EXPECT_EQ(std::memcmp(table + 4 * 128, entry128, 4), 0);
        EXPECT_EQ(std::memcmp(table + 4 * 255, entry255, 4), 0);

        EXPECT_EQ(std::memcmp(dib.data(), headerBefore.data(), 40), 0);
        size_t nonZero = 0;
        // 1064 is where the rows start: 40 header bytes plus 256 entries of 4.
        for (size_t i = 1064; i < dib.size(); ++i)
            nonZero += dib.data()[i] != 0;
        EXPECT_EQ(nonZero, 0u) << "pixel rows must stay black";
    }
}

// A row too wide for the header's 32-bit fields would give a block whose
// stride wrapped while biWidth did not: every row walk would run past it.
TEST(TrackingPackedDib, NoBlockForARowTheHeaderCannotDescribe)
{
    // 200,000,000 pixels of 24 bits are 4,800,000,000 bits, past 32 bits. 2,147,483,648 does not
    // fit biWidth's int32, and a negative height is refused too. 1,000,000 pixels of 24 bits still
    // get a block.
    EXPECT_TRUE(AllocPackedDib(200'000'000u, 1, 24).empty());
    EXPECT_TRUE(AllocPackedDib(2'147'483'648u, 1, 8).empty());
    EXPECT_TRUE(AllocPackedDib(40, -1, 24).empty());
    EXPECT_FALSE(AllocPackedDib(1'000'000u, 1, 24).empty());
}

}  // namespace
}  // namespace tessavo
