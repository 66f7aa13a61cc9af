// The crop: its window around the centre, the two drop tests, windows that
// reach outside the frame, and the cut-outs (one colour crop or three grey channel planes).

#include <gtest/gtest.h>

#include <climits>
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

// One placement case: the centre and its marked flag, the crop size, the two drop switches, the
// frame size, and what PlaceCrop must return.
struct PlaceCase {
    const char* name;
    int32_t centerX, centerY;
    // Matters only with dropOnFall on: a marked centre is then dropped wherever it lies, as the
    // "marked" cases show.
    bool marked;
    int32_t cropWidth, cropHeight;
    // dropOutOfBounds drops a window with Left or Top below 0, or Right or Bottom beyond the frame
    // width or height; either switch alone is enough to drop.
    bool dropOutOfBounds, dropOnFall;
    int32_t frameWidth, frameHeight;
    // Right and Bottom are exclusive, so Right − Left is the crop width: 121 − 81 = 40.
    std::optional<CropWindow> expected;  ///< nullopt: dropped
};

// Comparing this text lets EXPECT_EQ print both windows on a mismatch without CropWindow needing
// operator== or a printer.
std::string Describe(const std::optional<CropWindow>& r)
{
    if (!r)
        return "dropped";
    std::ostringstream text;
    text << "(" << r->Left << ", " << r->Top << ", " << r->Right << ", " << r->Bottom << ")";
    return text.str();
}

// The windows follow Left = cx − (width − 1) / 2 and Right = Left + width, rows alike: crop 40 at
// 100 gives 81 … 121, crop 41 gives 100 − 20 = 80 … 121, crop 2 at 5 gives 5 … 7, crop 800 at 400
// gives 1 … 801.
TEST(TrackingCrop, PlacesTheRectangleAndDecidesTheDrop)
{
    constexpr auto kDropped = std::nullopt;
    // Last case: centre and size INT32_MAX give Left = 2 147 483 647 − 1 073 741 823 = 1 073 741
    // 824 and Right = 3 221 225 471, and row INT32_MIN gives Top = −3 221 225 471, so the sides
    // must be worked out and held beyond 32 bits.
    const std::vector<PlaceCase> cases = {
        // The crop window: columns cx - 19 … cx + 20 and rows cy - 19 … cy + 20.
        {"centre (100, 80), crop 40", 100, 80, false, 40, 40, true, false, 640, 480, CropWindow{81, 61, 121, 101}},
        {"same without the bounds test", 100, 80, false, 40, 40, false, false, 640, 480,
         CropWindow{81, 61, 121, 101}},
        {"odd crop 41: as many columns on each side", 100, 80, false, 41, 41, true, false, 640, 480,
         CropWindow{80, 60, 121, 101}},
        // 640 x 480, crop 40: centres 19 … 619 and 19 … 459 stay inside.
        {"centre column 19: Left 0", 19, 80, false, 40, 40, true, false, 640, 480, CropWindow{0, 61, 40, 101}},
        {"centre column 619: Right = W", 619, 80, false, 40, 40, true, false, 640, 480,
         CropWindow{600, 61, 640, 101}},
        {"centre column 18: Left -1", 18, 80, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre column 620: Right 641", 620, 80, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre row 19: Top 0", 100, 19, false, 40, 40, true, false, 640, 480, CropWindow{81, 0, 121, 40}},
        {"centre row 459: Bottom = H", 100, 459, false, 40, 40, true, false, 640, 480,
         CropWindow{81, 440, 121, 480}},
        {"centre row 18: Top -1", 100, 18, false, 40, 40, true, false, 640, 480, kDropped},
        {"centre row 460: Bottom 481", 100, 460, false, 40, 40, true, false, 640, 480, kDropped},
        // Kept whole when the bounds test is off: the copy leaves black what
        // lies outside the frame.
        {"centre column 10 past the left edge", 10, 80, false, 40, 40, false, false, 640, 480,
         CropWindow{-9, 61, 31, 101}},
        {"past the right edge", 630, 80, false, 40, 40, false, false, 640, 480, CropWindow{611, 61, 651, 101}},
        {"past the bottom row", 100, 5, false, 40, 40, false, false, 640, 480, CropWindow{81, -14, 121, 26}},
        {"past the top row", 100, 470, false, 40, 40, false, false, 640, 480, CropWindow{81, 451, 121, 491}},
        {"centre (0, 0)", 0, 0, false, 40, 40, false, false, 640, 480, CropWindow{-19, -19, 21, 21}},
        // The brightness test.
        {"marked, dropOnFall on", 100, 80, true, 40, 40, false, true, 640, 480, kDropped},
        {"marked, dropOnFall off: kept", 100, 80, true, 40, 40, false, false, 640, 480,
         CropWindow{81, 61, 121, 101}},
        {"not marked, dropOnFall on: kept", 100, 80, false, 40, 40, false, true, 640, 480,
         CropWindow{81, 61, 121, 101}},
        {"both tests, outside and marked", 10, 80, true, 40, 40, true, true, 640, 480, kDropped},
        {"both tests, inside and marked", 100, 80, true, 40, 40, true, true, 640, 480, kDropped},
        {"both tests, outside, not marked", 10, 80, false, 40, 40, true, true, 640, 480, kDropped},
        // Full frame: the crop takes the frame's size and the centre
        // ((W - 1) / 2, (H - 1) / 2), whose window is the frame.
        {"crop = frame 640 x 480", 319, 239, false, 640, 480, true, true, 640, 480, CropWindow{0, 0, 640, 480}},
        {"crop = odd frame 641 x 481", 320, 240, false, 641, 481, true, false, 641, 481,
         CropWindow{0, 0, 641, 481}},
        {"crop larger than the frame: dropped", 400, 300, false, 800, 600, true, false, 640, 480, kDropped},
        {"crop larger than the frame: kept whole", 400, 300, false, 800, 600, false, false, 640, 480,
         CropWindow{1, 1, 801, 601}},
        {"crop 2: the centre and the pixel after it", 5, 5, false, 2, 2, true, false, 640, 480,
         CropWindow{5, 5, 7, 7}},
        {"sides beyond 32 bits", INT32_MAX, INT32_MIN, false, INT32_MAX, INT32_MAX, false, false, 640, 480,
         CropWindow{1073741824, -3221225471, 3221225471, -1073741824}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields go in PlaceCase's order: centre, marked, crop size, the two drop switches, frame
        // size.
        const CropRequest request{c.centerX,         c.centerY,    c.marked,     c.cropWidth,  c.cropHeight,
                                  c.dropOutOfBounds, c.dropOnFall, c.frameWidth, c.frameHeight};
        const std::optional<CropWindow> got = PlaceCrop(request);
        EXPECT_EQ(Describe(got), Describe(c.expected));
    }
}

// Cutting: a frame whose every pixel's bytes tell its position apart, with
// 0xFF in the row filler bytes; the crop must hold source (Left + dx, Top + dy)
// at (dx, dy) wherever that lies inside the frame and black everywhere else,
// filler bytes included.

struct CutCase {
    // One cut case: a frame, a centre and crop size, and the rectangle PlaceCrop gives for them;
    // the colour test rebuilds it through PlaceCrop, the plane test uses it directly.
    const char* name;
    int32_t frameWidth, frameHeight;
    int32_t centerX, centerY;
    int32_t cropWidth, cropHeight;
    CropWindow rect;  ///< what PlaceCrop gives with the bounds test off
};

const std::vector<CutCase>& CutCases()
{
    // Widths 641, 642 and 42 give colour rows of 1923, 1926 and 126 bytes and grey rows of 42,
    // none a multiple of 4, so rows end in filler. "Past the right and top edges": 201 × 150,
    // rectangle 176 … 216 by 126 … 166, so frame columns 176 … 200 and rows 126 … 149 fill crop
    // columns 0 … 24 and rows 0 … 23, the rest black.
    static const std::vector<CutCase> cases = {
        {"centre (100, 80), crop 40", 200, 150, 100, 80, 40, 40, {81, 61, 121, 101}},
        {"past the left edge: centre column 10", 200, 150, 10, 80, 40, 40, {-9, 61, 31, 101}},
        // Frame columns 0 … 30 and rows 0 … 35 land at crop columns 9 … 39
        // and rows 4 … 39.
        {"past the bottom-left corner: centre (10, 15)", 200, 150, 10, 15, 40, 40, {-9, -4, 31, 36}},
        {"past the right and top edges", 201, 150, 195, 145, 40, 40, {176, 126, 216, 166}},
        {"wholly outside the frame: black", 200, 150, -100, 50, 40, 40, {-119, 31, -79, 71}},
        {"crop 42 wide from a 641-wide frame", 641, 100, 300, 50, 42, 10, {280, 46, 322, 56}},
        {"crop 42 x 42 past the right edge of a 641-wide frame", 641, 100, 630, 50, 42, 42, {610, 30, 652, 72}},
        {"crop 42 x 42 from a 642-wide frame", 642, 60, 600, 30, 42, 42, {580, 10, 622, 52}},
        {"full frame 64 x 48", 64, 48, 31, 23, 64, 48, {0, 0, 64, 48}},
        {"full frame, odd 41 x 31", 41, 31, 20, 15, 41, 31, {0, 0, 41, 31}},
        {"crop 2", 50, 50, 25, 25, 2, 2, {25, 25, 27, 27}},
    };
    return cases;
}

// A frame in which every pixel's bytes tell its position apart, with filler poisoned after the
// pattern.
PackedDib PatternFrame(int32_t width, int32_t height)
{
    PackedDib frame = test::MakeFrame(width, height);
    test::FillPattern(frame);
    test::PoisonPadding(frame);
    return frame;
}

/// Whether crop pixel (dx, dy) receives source pixel (Left + dx, Top + dy):
/// when that lies inside the rectangle and inside the frame.
bool Copied(const CropWindow& r, const DibView& frame, int32_t dx, int32_t dy)
{
    // Worked in 64 bits so windows beyond the int32 range still compare; the x < Right and y <
    // Bottom tests matter when the destination is larger than the rectangle.
    const int64_t x = int64_t{r.Left} + dx, y = int64_t{r.Top} + dy;
    return x < r.Right && y < r.Bottom && x >= 0 && y >= 0 && x < frame.width && y < frame.height;
}

/// Counts crop bytes that differ from what the rectangle prescribes.
void ExpectColourCrop(const PackedDib& crop, const DibView& frame, const CropWindow& r, int32_t cropWidth,
                      int32_t cropHeight)
{
    // Stops this helper, not the test, if the crop came back empty.
    ASSERT_FALSE(crop.empty());
    EXPECT_EQ(crop.width(), cropWidth);
    EXPECT_EQ(crop.height(), cropHeight);
    EXPECT_EQ(crop.bitCount(), 24u);
    // A 24-bit crop has no colour table, so its pixels start right after the 40-byte header.
    EXPECT_EQ(crop.header().biClrUsed, 0u);
    EXPECT_EQ(DibPixels(crop) - crop.data(), 40);
    int wrong = 0;
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (int32_t dx = 0; dx < cropWidth; ++dx) {
            // Black wherever the frame supplies no pixel.
            std::array<uint8_t, 3> expected{0, 0, 0};
            if (Copied(r, frame, dx, dy)) {
                const int32_t x = r.Left + dx, y = r.Top + dy;
                // Each pixel's bytes run blue, green, red.
                expected = {PatternB(x, y), PatternG(x, y), PatternR(x, y)};
            }
            // Every mismatch is counted, but only the first five are reported.
            if (test::GetPixel(crop, dx, dy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "crop pixel (" << dx << ", " << dy << ")";
        }
    EXPECT_EQ(wrong, 0);
    // Filler of each crop row, from width × 3 up to the row length, must be 0 even though the
    // source filler holds 0xFF: for 42 columns, bytes 126 and 127.
    const size_t used = size_t(cropWidth) * 3, stride = test::RowBytes(cropWidth, 24);
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (size_t i = used; i < stride; ++i)
            EXPECT_EQ(test::PixelAddress(crop, 0, dy)[i], 0) << "filler of row " << dy;
}

// A plane is 8-bit with a 256-entry table, so its pixels start at 40 + 256 × 4 = 1064.
void ExpectPlane(const PackedDib& plane, const DibView& frame, const CropWindow& r, int32_t cropWidth,
                 int32_t cropHeight, uint8_t (*channel)(int32_t, int32_t))
{
    ASSERT_FALSE(plane.empty());
    EXPECT_EQ(plane.width(), cropWidth);
    EXPECT_EQ(plane.height(), cropHeight);
    EXPECT_EQ(plane.bitCount(), 8u);
    EXPECT_EQ(plane.header().biClrUsed, 256u);
    EXPECT_EQ(DibPixels(plane) - plane.data(), 1064);
    // The table follows the 40-byte header; entry i must read i, i, i and a zero fourth byte, a
    // grey ramp.
    const uint8_t* table = plane.data() + 40;
    for (int i = 0; i < 256; ++i) {
        const uint8_t entry[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        ASSERT_EQ(std::memcmp(table + 4 * i, entry, 4), 0) << "grey entry " << i;
    }
    int wrong = 0;
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (int32_t dx = 0; dx < cropWidth; ++dx) {
            // Each plane byte is the chosen channel of the source pixel, or 0 outside the frame or
            // the rectangle.
            const uint8_t expected = Copied(r, frame, dx, dy) ? channel(r.Left + dx, r.Top + dy) : uint8_t{0};
            if (*test::PixelAddress(plane, dx, dy) != expected && ++wrong <= 5)
                ADD_FAILURE() << "plane pixel (" << dx << ", " << dy << "): expected " << int(expected) << ", got "
                              << int(*test::PixelAddress(plane, dx, dy));
        }
    EXPECT_EQ(wrong, 0);
    // Grey rows round 42 columns to 44 bytes, so bytes 42 and 43 must be 0.
    const size_t stride = test::RowBytes(cropWidth, 8);
    for (int32_t dy = 0; dy < cropHeight; ++dy)
        for (size_t i = size_t(cropWidth); i < stride; ++i)
            EXPECT_EQ(test::PixelAddress(plane, 0, dy)[i], 0) << "filler of row " << dy;
}

// PlaceCrop with both drop switches off must rebuild c.rect, which is then cut as one 24-bit crop.
TEST(TrackingCrop, ColourCropHoldsEachFramePixelAtItsOwnPlace)
{
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        const PackedDib frame = PatternFrame(c.frameWidth, c.frameHeight);
        const std::optional<CropWindow> rect =
            PlaceCrop(CropRequest{c.centerX, c.centerY, false, c.cropWidth, c.cropHeight, false, false,
                                  c.frameWidth, c.frameHeight});
        // Asserted before *rect is dereferenced, since a dropped result would be nullopt.
        ASSERT_EQ(Describe(rect), Describe(c.rect));

        const std::vector<PackedDib> crops =
            CutCrops(frame.view(), *rect, ChannelMode::ColourMode, c.cropWidth, c.cropHeight);
        ASSERT_EQ(crops.size(), 1u);
        ExpectColourCrop(crops[0], frame.view(), c.rect, c.cropWidth, c.cropHeight);
    }
}

TEST(TrackingCrop, ChannelPlanesHoldRedGreenBlueWithGreyTables)
{
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        const PackedDib frame = PatternFrame(c.frameWidth, c.frameHeight);
        const std::vector<PackedDib> planes =
            CutCrops(frame.view(), c.rect, ChannelMode::PerChannelMode, c.cropWidth, c.cropHeight);
        // Per-channel mode yields three planes, red, green, blue, in that order.
        ASSERT_EQ(planes.size(), 3u);
        {
            SCOPED_TRACE("red plane");
            ExpectPlane(planes[0], frame.view(), c.rect, c.cropWidth, c.cropHeight, PatternR);
        }
        {
            SCOPED_TRACE("green plane");
            ExpectPlane(planes[1], frame.view(), c.rect, c.cropWidth, c.cropHeight, PatternG);
        }
        {
            SCOPED_TRACE("blue plane");
            ExpectPlane(planes[2], frame.view(), c.rect, c.cropWidth, c.cropHeight, PatternB);
        }
    }
}

TEST(TrackingCrop, CentreLandsJustBeforeTheMiddleAndNoEdgeIsBlack)
{
    // A single red object pixel at (100, 80) on a grey frame.
    PackedDib frame = test::MakeFrame(200, 150);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            test::SetPixel(frame, x, y, 20, 20, 20);
    test::SetPixel(frame, 100, 80, 0, 0, 255);
    // The bounds test is on, and the window 81 … 121 by 61 … 101 lies inside 200 × 150, so it is
    // kept.
    const std::optional<CropWindow> rect = PlaceCrop(CropRequest{100, 80, false, 40, 40, true, false, 200, 150});
    ASSERT_TRUE(rect);
    const std::vector<PackedDib> crops = CutCrops(frame.view(), *rect, ChannelMode::ColourMode, 40, 40);
    ASSERT_EQ(crops.size(), 1u);
    const PackedDib& crop = crops[0];

    // The floored mean lies half a pixel before the true centre on average:
    // at (19, 19) it puts that on the middle of the 40 x 40 crop.
    const std::array<uint8_t, 3> red{0, 0, 255}, grey{20, 20, 20};
    int greyPixels = 0;
    for (int32_t dy = 0; dy < 40; ++dy)
        for (int32_t dx = 0; dx < 40; ++dx)
            greyPixels += test::GetPixel(crop, dx, dy) == grey;
    EXPECT_EQ(test::GetPixel(crop, 19, 19), red);
    // All other pixels grey means no crop column or row came from outside the frame, where it
    // would be black.
    EXPECT_EQ(greyPixels, 40 * 40 - 1);
}

TEST(TrackingCrop, CopyLeavesTheRestOfTheDestinationAlone)
{
    const PackedDib frame = PatternFrame(641, 60);
    struct Case {
        CopyMode mode;
        int bitCount;
        uint8_t (*channel)(int32_t, int32_t);
    };
    // The first rectangle is 41 × 30 in a 46 × 34 destination, so columns 41 … 45 and rows 30 … 33
    // must keep 0x77.
    const CropWindow rects[] = {
        {600, 20, 641, 50},  // reaches the right edge
        {620, -5, 666, 29},  // past the right and bottom edges: lands at (0, 5)
        {-10, 40, 36, 74},   // past the left and top edges: lands at (10, 0)
    };
    for (const CropWindow& rect : rects) {
        for (const Case& c : {Case{CopyMode::Colour24, 24, nullptr}, Case{CopyMode::RedPlane, 8, PatternR},
                              Case{CopyMode::GreenPlane, 8, PatternG}, Case{CopyMode::BluePlane, 8, PatternB}}) {
            SCOPED_TRACE(Describe(rect) + " mode " + std::to_string(int(c.mode)));
            // Rows, filler included, are filled with 0x77 first, so any byte CopyCropRegion writes
            // beyond the copied pixels shows up.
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
                    // The byte's pixel column; filler bytes give 46 or more, so CopyCropRegion
                    // must leave them at 0x77, unlike CutCrops, whose crops have zero filler.
                    const int32_t dx = int32_t(i / bytesPerPixel);
                    uint8_t expected = 0x77;
                    if (Copied(rect, frame.view(), dx, dy) && dx < 46) {
                        const int32_t x = rect.Left + dx, y = rect.Top + dy;
                        if (c.mode == CopyMode::Colour24)
                            expected = i % 3 == 0 ? PatternB(x, y) : i % 3 == 1 ? PatternG(x, y) : PatternR(x, y);
                        else
                            expected = c.channel(x, y);
                    }
                    if (rows[dy * rowBytes + i] != expected && ++wrong <= 5)
                        ADD_FAILURE() << "destination row " << dy << " byte " << i;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A run cuts every frame into the blocks of the frame before: whatever the
// earlier rectangle left there, each crop comes out as a new block would.
TEST(TrackingCrop, ReusedBlocksCutAsNewOnes)
{
    const PackedDib frame = PatternFrame(641, 100);
    // Smaller copies follow the whole one, so bytes a previous rectangle left behind would show;
    // the rectangle at −100 copies nothing, so the whole reused block must come out black, and the
    // last one passes row 99 of the 100-row frame.
    const CropWindow rects[] = {
        {100, 40, 142, 50},                          // the whole crop
        {620, 40, 662, 50},                          // past the right edge: fewer columns
        {100, -5, 142, 5},                           // past the bottom: fewer rows, landing higher
        {-20, 40, 22, 50},                           // past the left edge: landing further right
        {100, 40, 142, 50},  {-100, -90, -58, -80},  // nothing to copy
        {100, 95, 142, 105},
    };
    for (ChannelMode mode : {ChannelMode::ColourMode, ChannelMode::PerChannelMode}) {
        // Kept across the rectangles of one mode and started empty for each mode.
        std::vector<PackedDib> reused;
        for (const CropWindow& rect : rects) {
            SCOPED_TRACE(mode == ChannelMode::ColourMode ? "colour" : "planes");
            SCOPED_TRACE(Describe(rect));
            // Address of the first block before the call; null on the first pass, when there is
            // nothing to reuse.
            const uint8_t* before = reused.empty() ? nullptr : reused[0].data();
            CutCropsInto(reused, frame.view(), rect, mode, 42, 10);
            const std::vector<PackedDib> fresh = CutCrops(frame.view(), rect, mode, 42, 10);
            ASSERT_EQ(reused.size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i)
                EXPECT_TRUE(std::equal(fresh[i].data(), fresh[i].data() + fresh[i].size(), reused[i].data(),
                                       reused[i].data() + reused[i].size()))
                    << "crop " << i;
            if (before) {
                // An unchanged address shows the call refilled the block instead of allocating
                // another.
                EXPECT_EQ(reused[0].data(), before) << "the block was not reused";
            }
        }
    }
}

TEST(TrackingCrop, ReadsASourceInPlaceAtItsOwnStride)
{
    const PackedDib frame = PatternFrame(641, 100);
    // The second rectangle also passes the right and top edges of the 641 × 100 frame, so the
    // clipping must step source rows by the wider stride as well.
    const test::WideStrideFrame wide = test::WithWiderStride(frame, 36);
    for (const CropWindow& rect : {CropWindow{280, 46, 322, 56}, CropWindow{620, 95, 662, 105}}) {
        SCOPED_TRACE(Describe(rect));
        const std::vector<PackedDib> colour = CutCrops(wide.view, rect, ChannelMode::ColourMode, 42, 10);
        ASSERT_EQ(colour.size(), 1u);
        ExpectColourCrop(colour[0], wide.view, rect, 42, 10);
        const std::vector<PackedDib> planes = CutCrops(wide.view, rect, ChannelMode::PerChannelMode, 42, 10);
        ASSERT_EQ(planes.size(), 3u);
        ExpectPlane(planes[0], wide.view, rect, 42, 10, PatternR);
        ExpectPlane(planes[1], wide.view, rect, 42, 10, PatternG);
        ExpectPlane(planes[2], wide.view, rect, 42, 10, PatternB);
    }
}

}  // namespace
}  // namespace tessavo
