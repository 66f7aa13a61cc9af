// The crop: its rectangle around the centre, the two drop tests, clamping,
// and the cut-outs (one colour crop or three grey channel planes).

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Frames.h"
#include "tracking/Crop.h"

namespace tessavo {
namespace {

using test::PatternB;
using test::PatternG;
using test::PatternR;

struct PlaceCase {
    const char* name;
    int32_t centerX, centerY;
    bool marked;
    int32_t cropWidth, cropHeight;
    bool dropOutOfBounds, dropOnFall;
    int32_t frameWidth, frameHeight;
    std::optional<CropRect> expected;  ///< nullopt: dropped
};

std::string Describe(const std::optional<CropRect>& r)
{
    if (!r)
        return "dropped";
    std::ostringstream text;
    text << "(" << r->Left << ", " << r->Top << ", " << r->Right << ", " << r->Bottom << ")";
    return text.str();
}

TEST(TrackingCrop, PlacesTheRectangleAndDecidesTheDrop)
{
    constexpr auto kDropped = std::nullopt;
    const std::vector<PlaceCase> cases = {
        {"centre (100, 80), crop 40", 100, 80, false, 40, 40, true, false, 640, 480,
         CropRect{81, 61, 119, 99}},
        {"same without the bounds test", 100, 80, false, 40, 40, false, false, 640, 480,
         CropRect{81, 61, 119, 99}},
        // 640 x 480, crop 40: centres 19 … 621 and 19 … 461 stay inside.
        {"centre column 19: Left 0", 19, 80, false, 40, 40, true, false, 640, 480,
         CropRect{0, 61, 38, 99}},
        {"centre column 621: Right = W", 621, 80, false, 40, 40, true, false, 640, 480,
         CropRect{602, 61, 640, 99}},
        {"centre column 18: Left -1", 18, 80, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre column 622: Right 641", 622, 80, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre row 19: Top 0", 100, 19, false, 40, 40, true, false, 640, 480,
         CropRect{81, 0, 119, 38}},
        {"centre row 461: Bottom = H", 100, 461, false, 40, 40, true, false, 640, 480,
         CropRect{81, 442, 119, 480}},
        {"centre row 18: Top -1", 100, 18, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre row 462: Bottom 481", 100, 462, false, 40, 40, true, false, 640, 480, kDropped},
        // Clamped when the bounds test is off.
        {"centre column 10 clamped at the left", 10, 80, false, 40, 40, false, false, 640, 480,
         CropRect{0, 61, 29, 99}},
        {"clamped at the right", 630, 80, false, 40, 40, false, false, 640, 480,
         CropRect{611, 61, 640, 99}},
        {"clamped at the bottom row", 100, 5, false, 40, 40, false, false, 640, 480,
         CropRect{81, 0, 119, 24}},
        {"clamped at the top row", 100, 470, false, 40, 40, false, false, 640, 480,
         CropRect{81, 451, 119, 480}},
        {"centre (0, 0) clamped", 0, 0, false, 40, 40, false, false, 640, 480,
         CropRect{0, 0, 19, 19}},
        // The brightness test.
        {"marked, dropOnFall on", 100, 80, true, 40, 40, false, true, 640, 480, kDropped},
        {"marked, dropOnFall off: kept", 100, 80, true, 40, 40, false, false, 640, 480,
         CropRect{81, 61, 119, 99}},
        {"not marked, dropOnFall on: kept", 100, 80, false, 40, 40, false, true, 640, 480,
         CropRect{81, 61, 119, 99}},
        {"both tests, outside and marked", 10, 80, true, 40, 40, true, true, 640, 480, kDropped},
        {"both tests, inside and marked", 100, 80, true, 40, 40, true, true, 640, 480, kDropped},
        {"both tests, outside, not marked", 10, 80, false, 40, 40, true, true, 640, 480,
         kDropped},
        // Full frame.
        {"crop = frame 640 x 480", 320, 240, false, 640, 480, true, true, 640, 480,
         CropRect{1, 1, 639, 479}},
        {"crop = odd frame 641 x 481", 320, 240, false, 641, 481, true, false, 641, 481,
         CropRect{1, 1, 639, 479}},
        {"typed crop 40 in full-frame mode", 20, 20, false, 40, 40, true, false, 640, 480,
         CropRect{1, 1, 39, 39}},
        {"typed crop larger than the frame: dropped", 400, 300, false, 800, 600, true, false,
         640, 480, kDropped},
        {"typed crop larger than the frame: clamped", 400, 300, false, 800, 600, false, false,
         640, 480, CropRect{1, 1, 640, 480}},
        {"crop 2: empty rectangle", 5, 5, false, 2, 2, true, false, 640, 480,
         CropRect{5, 5, 5, 5}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CropPlacement placement{c.centerX,   c.centerY,        c.marked,
                                      c.cropWidth, c.cropHeight,     c.dropOutOfBounds,
                                      c.dropOnFall, c.frameWidth,    c.frameHeight};
        const std::optional<CropRect> got = PlaceCrop(placement);
        EXPECT_EQ(Describe(got), Describe(c.expected));
    }
}

// Cutting: a frame whose every pixel's bytes tell its position apart, with
// 0xFF in the row filler bytes; the crop must hold source (Left + dx, Top + dy)
// at (dx, dy) for the block and black everywhere else, filler bytes included.

struct CutCase {
    const char* name;
    int32_t frameWidth, frameHeight;
    int32_t centerX, centerY;
    int32_t cropWidth, cropHeight;
    CropRect rect;  ///< what PlaceCrop gives with the bounds test off
};

const std::vector<CutCase>& CutCases()
{
    static const std::vector<CutCase> cases = {
        {"centre (100, 80), crop 40", 200, 150, 100, 80, 40, 40, {81, 61, 119, 99}},
        {"clamped at the left: centre column 10", 200, 150, 10, 80, 40, 40, {0, 61, 29, 99}},
        {"clamped at the right and top", 201, 150, 195, 145, 40, 40, {176, 126, 201, 150}},
        {"crop 42 wide from a 641-wide frame", 641, 100, 300, 50, 42, 10, {280, 46, 320, 54}},
        {"crop 42 x 42 at the right edge of a 641-wide frame", 641, 100, 630, 50, 42, 42,
         {610, 30, 641, 70}},
        {"crop 42 x 42 from a 642-wide frame", 642, 60, 600, 30, 42, 42, {580, 10, 620, 50}},
        {"full frame 64 x 48", 64, 48, 32, 24, 64, 48, {1, 1, 63, 47}},
        {"full frame, odd 41 x 31", 41, 31, 20, 15, 41, 31, {1, 1, 39, 29}},
        {"crop 2", 50, 50, 25, 25, 2, 2, {25, 25, 25, 25}},
    };
    return cases;
}

PackedDib PatternFrame(int32_t width, int32_t height)
{
    PackedDib frame = test::MakeFrame(width, height);
    test::FillPattern(frame);
    test::PoisonPadding(frame);
    return frame;
}

bool InBlock(const CropRect& r, int32_t dx, int32_t dy)
{
    return dx < r.Right - r.Left && dy < r.Bottom - r.Top;
}

/// Counts crop bytes that differ from what the rectangle prescribes.
void ExpectColourCrop(const PackedDib& crop, const CropRect& r, int32_t cropWidth,
                      int32_t cropHeight)
{
    ASSERT_FALSE(crop.empty());
    EXPECT_EQ(crop.width(), cropWidth);
    EXPECT_EQ(crop.height(), cropHeight);
    EXPECT_EQ(crop.bitCount(), 24u);
    EXPECT_EQ(crop.header().biClrUsed, 0u);
    EXPECT_EQ(DibPixels(crop) - crop.data(), 40);
    int wrong = 0;
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (int32_t dx = 0; dx < cropWidth; ++dx) {
            std::array<uint8_t, 3> expected{0, 0, 0};
            if (InBlock(r, dx, dy)) {
                const int32_t x = r.Left + dx, y = r.Top + dy;
                expected = {PatternB(x, y), PatternG(x, y), PatternR(x, y)};
            }
            if (test::GetPixel(crop, dx, dy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "crop pixel (" << dx << ", " << dy << ")";
        }
    EXPECT_EQ(wrong, 0);
    const size_t used = size_t(cropWidth) * 3, stride = test::RowBytes(cropWidth, 24);
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (size_t i = used; i < stride; ++i)
            EXPECT_EQ(test::PixelAddress(crop, 0, dy)[i], 0) << "filler of row " << dy;
}

void ExpectPlane(const PackedDib& plane, const CropRect& r, int32_t cropWidth,
                 int32_t cropHeight, uint8_t (*channel)(int32_t, int32_t))
{
    ASSERT_FALSE(plane.empty());
    EXPECT_EQ(plane.width(), cropWidth);
    EXPECT_EQ(plane.height(), cropHeight);
    EXPECT_EQ(plane.bitCount(), 8u);
    EXPECT_EQ(plane.header().biClrUsed, 256u);
    EXPECT_EQ(DibPixels(plane) - plane.data(), 1064);
    const uint8_t* table = plane.data() + 40;
    for (int i = 0; i < 256; ++i) {
        const uint8_t entry[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        ASSERT_EQ(std::memcmp(table + 4 * i, entry, 4), 0) << "grey entry " << i;
    }
    int wrong = 0;
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (int32_t dx = 0; dx < cropWidth; ++dx) {
            const uint8_t expected =
                InBlock(r, dx, dy) ? channel(r.Left + dx, r.Top + dy) : uint8_t{0};
            if (*test::PixelAddress(plane, dx, dy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "plane pixel (" << dx << ", " << dy << "): expected "
                              << int(expected) << ", got "
                              << int(*test::PixelAddress(plane, dx, dy));
        }
    EXPECT_EQ(wrong, 0);
    const size_t stride = test::RowBytes(cropWidth, 8);
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (size_t i = size_t(cropWidth); i < stride; ++i)
            EXPECT_EQ(test::PixelAddress(plane, 0, dy)[i], 0) << "filler of row " << dy;
}

TEST(TrackingCrop, ColourCropHoldsTheRectangleAtItsOrigin)
{
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        const PackedDib frame = PatternFrame(c.frameWidth, c.frameHeight);
        const std::optional<CropRect> rect = PlaceCrop(CropPlacement{
            c.centerX, c.centerY, false, c.cropWidth, c.cropHeight, false, false, c.frameWidth,
            c.frameHeight});
        ASSERT_EQ(Describe(rect), Describe(c.rect));

        const std::vector<PackedDib> crops =
            CutCrops(frame.view(), *rect, ChannelMode::ColourMode, c.cropWidth, c.cropHeight);
        ASSERT_EQ(crops.size(), 1u);
        ExpectColourCrop(crops[0], c.rect, c.cropWidth, c.cropHeight);
    }
}

TEST(TrackingCrop, ChannelPlanesHoldRedGreenBlueWithGreyTables)
{
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        const PackedDib frame = PatternFrame(c.frameWidth, c.frameHeight);
        const std::vector<PackedDib> planes =
            CutCrops(frame.view(), c.rect, ChannelMode::PerChannelMode, c.cropWidth, c.cropHeight);
        ASSERT_EQ(planes.size(), 3u);
        {
            SCOPED_TRACE("red plane");
            ExpectPlane(planes[0], c.rect, c.cropWidth, c.cropHeight, PatternR);
        }
        {
            SCOPED_TRACE("green plane");
            ExpectPlane(planes[1], c.rect, c.cropWidth, c.cropHeight, PatternG);
        }
        {
            SCOPED_TRACE("blue plane");
            ExpectPlane(planes[2], c.rect, c.cropWidth, c.cropHeight, PatternB);
        }
    }
}

TEST(TrackingCrop, CentreLandsOneLessThanHalfTheCropAndTwoEdgesStayBlack)
{
    // A single red object pixel at (100, 80) on a grey frame.
    PackedDib frame = test::MakeFrame(200, 150);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            test::SetPixel(frame, x, y, 20, 20, 20);
    test::SetPixel(frame, 100, 80, 0, 0, 255);
    const CropRect rect{81, 61, 119, 99};
    const std::vector<PackedDib> crops =
        CutCrops(frame.view(), rect, ChannelMode::ColourMode, 40, 40);
    ASSERT_EQ(crops.size(), 1u);
    const PackedDib& crop = crops[0];

    const std::array<uint8_t, 3> red{0, 0, 255}, grey{20, 20, 20}, black{0, 0, 0};
    EXPECT_EQ(test::GetPixel(crop, 19, 19), red);
    EXPECT_EQ(test::GetPixel(crop, 0, 0), grey);    // source (81, 61)
    EXPECT_EQ(test::GetPixel(crop, 37, 37), grey);  // source (118, 98)
    for (int32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        EXPECT_EQ(test::GetPixel(crop, 38, i), black);
        EXPECT_EQ(test::GetPixel(crop, 39, i), black);
        EXPECT_EQ(test::GetPixel(crop, i, 38), black);
        EXPECT_EQ(test::GetPixel(crop, i, 39), black);
    }
}

TEST(TrackingCrop, CopyLeavesTheRestOfTheDestinationAlone)
{
    const PackedDib frame = PatternFrame(641, 60);
    const CropRect rect{600, 20, 641, 50};  // reaches the right edge
    struct Case {
        CopyMode mode;
        int bitCount;
        uint8_t (*channel)(int32_t, int32_t);
    };
    for (const Case& c : {Case{CopyMode::Colour24, 24, nullptr}, Case{CopyMode::RedPlane, 8, PatternR},
                          Case{CopyMode::GreenPlane, 8, PatternG},
                          Case{CopyMode::BluePlane, 8, PatternB}}) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)));
        PackedDib destination = AllocPackedDib(46, 34, uint32_t(c.bitCount));
        ASSERT_FALSE(destination.empty());
        uint8_t* rows = destination.data() + test::RowsOffset(destination);
        const size_t rowBytes = test::RowBytes(46, c.bitCount);
        std::memset(rows, 0x77, rowBytes * 34);

        CopyCropRegion(rect, frame.view(), destination, c.mode);

        int wrong = 0;
        const int bytesPerPixel = c.bitCount / 8;
        for (int32_t dy = 0; dy < 34; ++dy)
            for (size_t i = 0; i < rowBytes; ++i) {
                const int32_t dx = int32_t(i / bytesPerPixel);
                uint8_t expected = 0x77;
                if (dx < 41 && dy < 30) {
                    const int32_t x = 600 + dx, y = 20 + dy;
                    if (c.mode == CopyMode::Colour24)
                        expected = i % 3 == 0 ? PatternB(x, y) : i % 3 == 1 ? PatternG(x, y)
                                                                            : PatternR(x, y);
                    else
                        expected = c.channel(x, y);
                }
                if (rows[dy * rowBytes + i] != expected && ++wrong <= 5)
                    ADD_FAILURE() << "destination row " << dy << " byte " << i;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A run cuts every frame into the blocks of the frame before: whatever the
// earlier rectangle left there, each crop comes out as a new block would.
TEST(TrackingCrop, ReusedBlocksCutAsNewOnes)
{
    const PackedDib frame = PatternFrame(641, 100);
    const CropRect rects[] = {
        {100, 40, 140, 48},  // the whole crop but its black edges
        {620, 40, 641, 48},  // clamped at the right edge: fewer columns
        {100, 0, 140, 5},    // clamped at the bottom: fewer rows
        {100, 40, 140, 48},
        {0, 0, 0, 0},  // nothing to copy
        {100, 95, 140, 100},
    };
    for (ChannelMode mode : {ChannelMode::ColourMode, ChannelMode::PerChannelMode}) {
        std::vector<PackedDib> reused;
        for (const CropRect& rect : rects) {
            SCOPED_TRACE(mode == ChannelMode::ColourMode ? "colour" : "planes");
            SCOPED_TRACE(Describe(rect));
            const uint8_t* before = reused.empty() ? nullptr : reused[0].data();
            CutCropsInto(reused, frame.view(), rect, mode, 42, 10);
            const std::vector<PackedDib> fresh = CutCrops(frame.view(), rect, mode, 42, 10);
            ASSERT_EQ(reused.size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i)
                EXPECT_TRUE(std::equal(fresh[i].data(), fresh[i].data() + fresh[i].size(),
                                       reused[i].data(), reused[i].data() + reused[i].size()))
                    << "crop " << i;
            if (before) {
                EXPECT_EQ(reused[0].data(), before) << "the block was not reused";
            }
        }
    }
}

TEST(TrackingCrop, ReadsASourceInPlaceAtItsOwnStride)
{
    const PackedDib frame = PatternFrame(641, 100);
    const test::WideStrideFrame wide = test::WithWiderStride(frame, 36);
    const CropRect rect{280, 46, 320, 54};
    const std::vector<PackedDib> colour =
        CutCrops(wide.view, rect, ChannelMode::ColourMode, 42, 10);
    ASSERT_EQ(colour.size(), 1u);
    ExpectColourCrop(colour[0], rect, 42, 10);
    const std::vector<PackedDib> planes =
        CutCrops(wide.view, rect, ChannelMode::PerChannelMode, 42, 10);
    ASSERT_EQ(planes.size(), 3u);
    ExpectPlane(planes[0], rect, 42, 10, PatternR);
    ExpectPlane(planes[1], rect, 42, 10, PatternG);
    ExpectPlane(planes[2], rect, 42, 10, PatternB);
}

}  // namespace
}  // namespace tessavo
