// The bright-spot search: the mean position of the pixels that reach the
// threshold, over the whole frame or over a search window, the brightness
// summed over the crop window around that position, and whether the search
// window enclosed the object.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Frames.h"
#include "tracking/BrightSpot.h"

namespace tessavo {
namespace {

// One pixel a case lights, at frame column x and row y, with the brightness SetBrightness gives
// it; pixels not listed keep brightness 0, as the threshold-0 cases with a sum of 0 show.
struct Lit {
    int32_t x, y, brightness;
};

// Origin of the search window in frame coordinates, passed as x0 and y0 to FindBrightSpotInWindow.
struct Origin {
    int32_t x0, y0;
};

// One table row: a width × height frame, the pixels lit in it, the search parameters, and the
// centre, window sum and enclosed flag the search must return.
struct SpotCase {
    const char* name;
    int32_t width, height;
    std::vector<Lit> pixels;
    SpotSearchParams params;       ///< threshold, crop (sum window), search window
    std::optional<Origin> window;  ///< set: FindBrightSpotInWindow from this origin
    // Expected centre: the mean column and row of the pixels that reach the threshold, truncated,
    // and unweighted by brightness; (0, 0) when none reaches it. For example, lit columns 10 and
    // 13 give 23 / 2 = 11.5, truncated to 11, and threshold 0 over 8 × 6 gives (3, 2).
    int32_t centerX, centerY;
    // Expected sum of the brightness of the pixels that reach the threshold inside the crop window
    // around the centre, clipped to the frame; dim pixels inside it add nothing unless the
    // threshold admits them. It is 64-bit because sums reach 4 590 000 000.
    int64_t windowSum;
    // Stays true for every whole-frame case; window cases set it false when a lit pixel lies on
    // the search window's first or last column or row, unless that edge is also the frame's own
    // edge.
    bool enclosed = true;
};

// Fields go threshold, crop width, crop height, search width, search height; this helper makes
// both windows square, and the whole-frame cases leave the search size at 0.
SpotSearchParams Params(int32_t threshold, int32_t crop, int32_t search = 0)
{
    return SpotSearchParams{threshold, crop, crop, search, search};
}

// A vertical line lit on rows 0 … height − 1, whose mean row is (height − 1) / 2: 4 for the 9-row
// cases, where a crop of 40 takes all 9 pixels, 9 × 500 = 4500.
std::vector<Lit> Column(int32_t x, int32_t height, int32_t brightness)
{
    std::vector<Lit> lit;
    for (int32_t y = 0; y < height; ++y)
        lit.push_back({x, y, brightness});
    return lit;
}

const std::vector<SpotCase>& Cases()
{
    // Built once and shared by both table tests. Window example, "search window edges": origin
    // (40, 40) with search 30 covers columns and rows 40 … 69; pixels at 40 and 69 give (40 + 69)
    // / 2 = 54.5, so 54; a crop of 30 around 54 spans 54 − 14 … 54 + 15 = 40 … 69, so the 700
    // pixels at 39 and 70 lie outside both windows, the sum is 600, and the edge pixels clear
    // enclosed.
    static const std::vector<SpotCase> cases = {
        // Whole-frame search.
        {"no pixel reaches the threshold", 20, 20, {{5, 5, 100}, {7, 9, 199}}, Params(200, 40), {}, 0, 0, 0},
        {"threshold above 765", 20, 20, {{5, 5, 765}}, Params(766, 40), {}, 0, 0, 0},
        {"threshold 0: every pixel reaches, centre in the middle", 8, 6, {}, Params(0, 4), {}, 3, 2, 0},
        {"negative threshold: middle, truncated", 7, 5, {}, Params(-5, 4), {}, 3, 2, 0},
        {"threshold 0: dim pixels in the sum window count",
         8,
         6,
         {{4, 3, 50}, {0, 0, 60}},
         Params(0, 4),
         {},
         3,
         2,
         50},
        {"single pixel", 50, 40, {{17, 23, 300}}, Params(100, 40), {}, 17, 23, 300},
        {"a pixel equal to the threshold reaches it",
         50,
         40,
         {{5, 5, 100}, {6, 6, 99}},
         Params(100, 40),
         {},
         5,
         5,
         100},
        {"columns 10 and 13: centre 11, the window around it holds both",
         30,
         10,
         {{10, 4, 400}, {13, 4, 400}},
         Params(100, 40),
         {},
         11,
         4,
         800},
        {"mean truncated in both directions",
         20,
         20,
         {{4, 2, 300}, {5, 2, 300}, {5, 3, 300}},
         Params(100, 4),
         {},
         4,
         2,
         900},
        {"pixels below the threshold add nothing to the sum",
         50,
         50,
         {{20, 20, 500}, {22, 22, 50}},
         Params(100, 40),
         {},
         20,
         20,
         500},
        // Centre (20, 20): a crop of 4 covers columns and rows 19 … 22, one of
        // 5 columns and rows 18 … 22.
        {"even crop: one more column and row after the centre than before",
         50,
         50,
         {{20, 20, 300}, {18, 20, 200}, {22, 20, 200}, {20, 18, 200}, {20, 22, 200}},
         Params(100, 4),
         {},
         20,
         20,
         700},
        {"odd crop: as many on each side",
         50,
         50,
         {{20, 20, 300}, {18, 20, 200}, {22, 20, 200}, {20, 18, 200}, {20, 22, 200}},
         SpotSearchParams{100, 5, 5, 0, 0},
         {},
         20,
         20,
         1100},
        {"crop 4 leaves out what lies beyond",
         50,
         50,
         {{20, 20, 300}, {17, 20, 200}, {23, 20, 200}, {20, 17, 200}, {20, 23, 200}},
         Params(100, 4),
         {},
         20,
         20,
         300},
        {"window clipped at the right and bottom edges",
         30,
         3,
         {{25, 0, 400}, {29, 0, 400}},
         Params(100, 40),
         {},
         27,
         0,
         800},
        {"window clipped at the top edge", 10, 10, {{5, 8, 300}, {5, 9, 300}}, Params(100, 40), {}, 5, 8, 600},
        {"window clipped at the left edge", 10, 10, {{0, 5, 300}, {1, 5, 300}}, Params(100, 40), {}, 0, 5, 600},
        {"crop width 0: empty sum window",
         30,
         10,
         {{10, 4, 400}, {13, 4, 400}},
         SpotSearchParams{100, 0, 40, 0, 0},
         {},
         11,
         4,
         0},
        {"negative crop height: empty sum window",
         30,
         10,
         {{10, 4, 400}, {13, 4, 400}},
         SpotSearchParams{100, 40, -2, 0, 0},
         {},
         11,
         4,
         0},
        {"vertical line, 641 wide", 641, 9, Column(320, 9, 500), Params(100, 40), {}, 320, 4, 4500},
        {"vertical line, 642 wide", 642, 9, Column(321, 9, 500), Params(100, 40), {}, 321, 4, 4500},
        {"vertical line in the last column, 641 wide",
         641,
         9,
         Column(640, 9, 500),
         Params(100, 40),
         {},
         640,
         4,
         4500},
        {"vertical line, 1 wide", 1, 9, Column(0, 9, 500), Params(100, 40), {}, 0, 4, 4500},
        {"bright pixels on both sides of every 256-column step",
         1000,
         3,
         {{255, 1, 400}, {256, 1, 400}, {511, 1, 400}, {512, 1, 400}, {767, 1, 400}, {768, 1, 400}, {999, 1, 400}},
         Params(400, 300),
         {},
         581,
         1,
         800},
        {"a lone pixel at the end of a long dark row", 1000, 3, {{999, 2, 400}}, Params(100, 40), {}, 999, 2, 400},

        // Search window (frame coordinates; clipped at the right and top).
        {"only the search window is searched",
         100,
         80,
         {{45, 45, 300}, {10, 10, 300}},
         Params(100, 20, 30),
         Origin{40, 40},
         45,
         45,
         300},
        {"centre in frame coordinates",
         100,
         80,
         {{60, 50, 300}, {62, 52, 300}},
         Params(100, 20, 30),
         Origin{40, 40},
         61,
         51,
         600},
        // Pixels on the window's first and last column and row: searched, and
        // the window does not enclose the object.
        {"search window edges: first and last column and row",
         100,
         80,
         {{40, 40, 300}, {69, 69, 300}, {39, 55, 700}, {70, 55, 700}, {55, 39, 700}, {55, 70, 700}},
         Params(100, 30, 30),
         Origin{40, 40},
         54,
         54,
         600,
         false},
        {"a pixel on the first column only",
         100,
         80,
         {{40, 55, 300}, {50, 55, 300}},
         Params(100, 20, 30),
         Origin{40, 40},
         45,
         55,
         600,
         false},
        {"a pixel on the last row only",
         100,
         80,
         {{55, 69, 300}, {55, 60, 300}},
         Params(100, 20, 30),
         Origin{40, 40},
         55,
         64,
         600,
         false},
        {"one column inside every edge: enclosed",
         100,
         80,
         {{41, 41, 300}, {68, 68, 300}, {41, 68, 300}, {68, 41, 300}},
         Params(100, 40, 30),
         Origin{40, 40},
         54,
         54,
         1200},
        {"the frame's own left and bottom edges do not count",
         100,
         80,
         {{0, 0, 300}, {4, 4, 300}},
         Params(100, 20, 30),
         Origin{0, 0},
         2,
         2,
         600},
        {"the frame's own right and top edges do not count",
         101,
         80,
         {{100, 79, 300}, {90, 70, 300}},
         Params(100, 20, 30),
         Origin{80, 60},
         95,
         74,
         600},
        {"empty search window: centre (0, 0), sum over the window around it",
         100,
         80,
         {{5, 5, 300}, {10, 10, 200}, {11, 0, 400}, {0, 11, 400}},
         Params(100, 20, 30),
         Origin{40, 40},
         0,
         0,
         500},
        {"origin at the right edge searches nothing",
         100,
         80,
         {{99, 45, 300}, {3, 3, 200}},
         Params(100, 20, 30),
         Origin{100, 40},
         0,
         0,
         200},
        {"origin beyond the right edge searches nothing",
         100,
         80,
         {{99, 45, 300}, {3, 3, 200}},
         Params(100, 20, 30),
         Origin{150, 40},
         0,
         0,
         200},
        {"origin at the top edge searches nothing",
         100,
         80,
         {{45, 79, 300}, {3, 3, 200}},
         Params(100, 20, 30),
         Origin{40, 80},
         0,
         0,
         200},
        {"search window clipped at the right and top edges",
         101,
         80,
         {{100, 79, 300}, {86, 65, 300}},
         Params(100, 20, 30),
         Origin{86, 65},
         93,
         72,
         600,
         false},
        {"window sum reaches beyond the search window",
         100,
         80,
         {{45, 45, 300}, {60, 60, 400}},
         Params(100, 40, 10),
         Origin{40, 40},
         45,
         45,
         700},
        {"search width 0 searches nothing",
         100,
         80,
         {{45, 45, 300}, {3, 3, 200}},
         SpotSearchParams{100, 20, 20, 0, 30},
         Origin{40, 40},
         0,
         0,
         200},
        {"threshold 0: middle of the search window",
         100,
         80,
         {},
         Params(0, 20, 30),
         Origin{40, 40},
         54,
         54,
         0,
         false},
        {"threshold 0: middle of the search window clipped at the top",
         100,
         80,
         {},
         Params(0, 20, 30),
         Origin{40, 60},
         54,
         69,
         0,
         false},
        {"threshold 0: a search window that is the whole frame",
         30,
         20,
         {},
         Params(0, 20, 30),
         Origin{0, 0},
         14,
         9,
         0},
        {"search window across 256-column steps from an odd origin",
         1000,
         3,
         {{100, 0, 400}, {355, 0, 400}, {356, 0, 400}, {611, 0, 400}, {612, 0, 400}},
         SpotSearchParams{400, 300, 3, 513, 3},
         Origin{100, 0},
         406,
         0,
         800,
         false},
        {"a pixel on the last column past 256-column steps",
         1000,
         3,
         {{300, 1, 400}, {612, 1, 400}},
         SpotSearchParams{400, 400, 3, 513, 3},
         Origin{100, 0},
         456,
         1,
         800,
         false},
        {"vertical line in a search window, 642 wide", 642, 40, Column(333, 40, 500), Params(100, 20, 60),
         Origin{300, 5}, 333, 22, 10000, false},
    };
    // When the search finds nothing (empty window, origin at or past the right or top edge, search
    // width 0) the centre is (0, 0) and the sum is still taken around it: in "empty search window"
    // a crop of 20 spans −9 … 10, taking (5, 5) and (10, 10) for 500 but neither (11, 0) nor (0,
    // 11).
    return cases;
}

// Lights the listed pixels and then poisons the row filler bytes, so any search that read past a
// row's last pixel would see bytes that are not part of the picture and change its result.
PackedDib Build(const SpotCase& c)
{
    PackedDib frame = test::MakeFrame(c.width, c.height);
    for (const Lit& p : c.pixels)
        test::SetBrightness(frame, p.x, p.y, p.brightness);
    test::PoisonPadding(frame);
    return frame;
}

// Dispatches on whether the case has an origin, so both table tests run each case through the same
// search.
BrightSpot Search(const SpotCase& c, const DibView& view)
{
    return c.window ? FindBrightSpotInWindow(view, c.window->x0, c.window->y0, c.params)
                    : FindBrightSpot(view, c.params);
}

TEST(TrackingBrightSpot, FindsCentreAndWindowSum)
{
    for (const SpotCase& c : Cases()) {
        // Labels any failure below with the case name.
        SCOPED_TRACE(c.name);
        const PackedDib frame = Build(c);
        const BrightSpot spot = Search(c, frame.view());
        EXPECT_EQ(spot.centerX, c.centerX);
        EXPECT_EQ(spot.centerY, c.centerY);
        EXPECT_EQ(spot.windowSum, c.windowSum);
        EXPECT_EQ(spot.enclosed, c.enclosed);
    }
}

// Repeats every case on a copy whose rows are longer than the packed rows, read in place through
// its view, so the searches must step rows by the view's stride rather than by a length worked out
// from the width.
TEST(TrackingBrightSpot, ReadsAFrameInPlaceAtItsOwnStride)
{
    for (const SpotCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const PackedDib frame = Build(c);
        const test::WideStrideFrame wide = test::WithWiderStride(frame, 20);
        const BrightSpot spot = Search(c, wide.view);
        EXPECT_EQ(spot.centerX, c.centerX);
        EXPECT_EQ(spot.centerY, c.centerY);
        EXPECT_EQ(spot.windowSum, c.windowSum);
        EXPECT_EQ(spot.enclosed, c.enclosed);
    }
}

// Views with zero width, zero height or negative height over a real frame holding a bright pixel
// must give centre (0, 0) and sum 0 from both searches; enclosed is not checked here.
TEST(TrackingBrightSpot, FramesWithoutPixelsAreNotScanned)
{
    PackedDib frame = test::MakeFrame(10, 10);
    test::SetBrightness(frame, 3, 3, 700);
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{10, -10}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Borrows the frame's pixels and stride but overrides the sizes with the ones under test.
        const DibView view{DibPixels(frame), w, h, frame.stride()};
        for (const BrightSpot& spot :
             {FindBrightSpot(view, Params(0, 4)), FindBrightSpotInWindow(view, 0, 0, Params(0, 4, 6))}) {
            EXPECT_EQ(spot.centerX, 0);
            EXPECT_EQ(spot.centerY, 0);
            EXPECT_EQ(spot.windowSum, 0);
        }
    }
}

TEST(TrackingBrightSpot, CoordinateSumsBeyond32Bits)
{
    // Threshold 0 over 100000 x 2: the column sum of one row is 4 999 950 000.
    PackedDib wide = test::MakeFrame(100000, 2);
    BrightSpot spot = FindBrightSpot(wide.view(), Params(0, 4));
    // The mean of columns 0 … 99 999 is 4 999 950 000 / 100 000 = 49 999.5, truncated to 49 999;
    // rows 0 and 1 give 0.5, so 0.
    EXPECT_EQ(spot.centerX, 49999);
    EXPECT_EQ(spot.centerY, 0);

    // 4000 x 1000: the column sums add up to 7 998 000 000.
    PackedDib big = test::MakeFrame(4000, 1000);
    spot = FindBrightSpot(big.view(), Params(0, 4));
    // 7 998 000 000 over 4 000 000 pixels is 1999.5, so 1999; rows 0 … 999 give 499.5, so 499.
    EXPECT_EQ(spot.centerX, 1999);
    EXPECT_EQ(spot.centerY, 499);
}

TEST(TrackingBrightSpot, SumsOfOneLongRowBeyond32Bits)
{
    // One row of 6 000 000 pixels of 765: the row's sum is 4 590 000 000 and
    // its column sum 17 999 997 000 000.
    const int32_t width = 6'000'000;
    PackedDib frame = test::MakeFrame(width, 1);
    std::memset(DibPixels(frame), 0xFF, size_t(width) * 3);
    // Threshold 100 lets every 765 pixel count; the crop and search windows both span the whole
    // row and one row.
    const SpotSearchParams params{100, width, 1, width, 1};
    // Nothing searched: the window around column 0 keeps its columns from 0 to
    // (width − 1) / 2 + 1 … 3 000 001 of them.
    BrightSpot spot = FindBrightSpotInWindow(frame.view(), width, 0, params);
    EXPECT_EQ(spot.centerX, 0);
    // 6 000 000 − 2 999 999 = 3 000 001 columns of 765, 2 295 000 765 in all.
    EXPECT_EQ(spot.windowSum, int64_t{width - (width - 1) / 2} * 765);

    spot = FindBrightSpot(frame.view(), params);
    // The mean of 0 … 5 999 999 is 2 999 999.5, so 2 999 999; its crop spans 2 999 999 − 2 999 999
    // = 0 … 2 999 999 + 3 000 000 = 5 999 999, the whole row, 4 590 000 000.
    EXPECT_EQ(spot.centerX, (width - 1) / 2);
    EXPECT_EQ(spot.windowSum, int64_t{width} * 765);
}

TEST(TrackingBrightSpot, WindowSumBeyond32Bits)
{
    // Every pixel 765; the search window is empty, so the window sum is taken
    // around the corner, where a crop twice the frame's size covers all of
    // it: 2000 x 1500 x 765 = 2 295 000 000.
    PackedDib frame = test::MakeFrame(2000, 1500);
    std::memset(DibPixels(frame), 0xFF, size_t(frame.stride()) * 1500);
    const SpotSearchParams params{100, 4000, 3000, 60, 60};
    // Origin column 2000 equals the width, so nothing is searched; the 4000 × 3000 crop around (0,
    // 0) spans columns −1999 … 2000 and rows −1499 … 1500, clipped to the whole frame.
    const BrightSpot spot = FindBrightSpotInWindow(frame.view(), 2000, 0, params);
    EXPECT_EQ(spot.centerX, 0);
    EXPECT_EQ(spot.centerY, 0);
    EXPECT_EQ(spot.windowSum, int64_t{2000} * 1500 * 765);
}

}  // namespace
}  // namespace tessavo
