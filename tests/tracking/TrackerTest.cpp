// The tracker: threshold on a run's first frame, whole-frame and windowed
// search with its two fall-backs (object lost, object not enclosed), the drop
// mark and full-frame mode.

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>
#include <string>
#include <vector>

#include "Frames.h"
#include "tracking/Tracker.h"

namespace tessavo {
namespace {

struct Lit {
    int32_t x, y, brightness;
};

PackedDib Frame(int32_t width, int32_t height, const std::vector<Lit>& pixels)
{
    PackedDib frame = test::MakeFrame(width, height);
    for (const Lit& p : pixels)
        test::SetBrightness(frame, p.x, p.y, p.brightness);
    test::PoisonPadding(frame);
    return frame;
}

/// A frame whose B + G + R summed over all pixels is `total`.
PackedDib FrameWithTotal(int32_t width, int32_t height, int64_t total)
{
    PackedDib frame = test::MakeFrame(width, height);
    for (int32_t y = 0; y < height && total > 0; ++y)
        for (int32_t x = 0; x < width && total > 0; ++x) {
            const int v = int(std::min<int64_t>(total, 765));
            test::SetBrightness(frame, x, y, v);
            total -= v;
        }
    EXPECT_EQ(total, 0) << "frame too small";
    test::PoisonPadding(frame);
    return frame;
}

/// The window's initial values: crop 40 x 40, search factor 1,5 (search
/// window 60 x 60, margins 10), brightness factor 0,5, fall and drop
/// factors 0,6.
TrackingSettings Defaults()
{
    TrackingSettings s;
    s.cropWidth = 40;
    s.cropHeight = 40;
    s.fallFactor = 0.6f;
    s.brightnessFactor = 0.5f;
    s.dropFallFactor = 0.6f;
    s.searchWidth = 60;
    s.searchHeight = 60;
    s.marginX = 10;
    s.marginY = 10;
    return s;
}

TrackerState NewRun() { return TrackerForNewRun(); }

// Decision table. Every row starts from a frame in the middle of a run:
// threshold 100, last accepted centre (50, 50) with window sum 1000, so the
// search window covers columns and rows 21 … 80 (the crop window 31 … 70
// and 10 more on every side). Fall factor 0,3 (fallen below 300.00001), drop
// factor 0,6 (marked below 600.0000238). The frames hold a pixel W at
// (60, 60) inside the search window and pixels F outside it; the whole-frame
// centre of W and F together is their mean, whose crop window misses both.
struct DecisionRow {
    const char* name;
    bool needFullSearch;
    float fallFactor;
    float dropFallFactor;
    std::vector<Lit> pixels;
    int32_t centerX, centerY;
    int64_t windowSum;
    bool marked;
};

TEST(TrackingTracker, DecisionTable)
{
    const Lit w400{60, 60, 400}, w500{60, 60, 500}, w600{60, 60, 600}, w601{60, 60, 601}, w700{60, 60, 700};
    const Lit f500{150, 150, 500}, f700{150, 150, 700}, f700b{152, 152, 700};
    const std::vector<DecisionRow> rows = {
        {"searching, whole frame below the drop line: marked", true, 0.3f, 0.6f, {w400, f500}, 105, 105, 0, true},
        {"searching, whole frame above the drop line: accepted",
         true,
         0.3f,
         0.6f,
         {f700, f700b},
         151,
         151,
         1400,
         false},
        {"following, window not fallen, below the drop line: marked",
         false,
         0.3f,
         0.6f,
         {w500, f700},
         60,
         60,
         500,
         true},
        {"following, window not fallen, above the drop line: accepted",
         false,
         0.3f,
         0.6f,
         {w700, f700},
         60,
         60,
         700,
         false},
        {"following, window fallen, whole frame below the drop line: marked",
         false,
         0.3f,
         0.6f,
         {f500},
         150,
         150,
         500,
         true},
        {"following, window fallen, whole frame above the drop line: accepted",
         false,
         0.3f,
         0.6f,
         {f700},
         150,
         150,
         700,
         false},
        {"following, window fallen, whole-frame result replaces it entirely",
         false,
         0.3f,
         0.6f,
         {{60, 60, 200}, f700},
         105,
         105,
         0,
         true},
        // The window's result (25, 60) with sum 1400 would stand; a pixel on
        // its first column sends the search to the whole frame.
        {"following, a pixel on the window's edge: the whole frame's result",
         false,
         0.3f,
         0.6f,
         {{21, 60, 700}, {30, 60, 700}, f700},
         67,
         90,
         0,
         true},
        {"following, one column inside the edge: the window's result",
         false,
         0.3f,
         0.6f,
         {{22, 60, 700}, {30, 60, 700}, f700},
         26,
         60,
         1400,
         false},
        {"window sum 600 against 1000 x 0,6: marked", false, 0.3f, 0.6f, {w600, f700}, 60, 60, 600, true},
        {"window sum 601 against 1000 x 0,6: accepted", false, 0.3f, 0.6f, {w601, f700}, 60, 60, 601, false},
        // Thick cloud: nothing reaches the threshold anywhere. The frame has
        // no centre of its own and keeps the last accepted one, so its crop
        // stays on the object's place; its sum of 0 marks it.
        {"following, nothing anywhere: the last accepted centre, marked", false, 0.3f, 0.6f, {}, 50, 50, 0, true},
        {"following, only pixels below the threshold: the last accepted centre",
         false,
         0.3f,
         0.6f,
         {{60, 60, 99}, {150, 150, 99}},
         50,
         50,
         0,
         true},
        {"searching, nothing anywhere: the last accepted centre, marked", true, 0.3f, 0.6f, {}, 50, 50, 0, true},
        {"window sum exactly 1000 x 0,5: not fallen and not marked",
         false,
         0.5f,
         0.5f,
         {w500, f700},
         60,
         60,
         500,
         false},
    };
    for (const DecisionRow& row : rows) {
        SCOPED_TRACE(row.name);
        TrackingSettings settings = Defaults();
        settings.fallFactor = row.fallFactor;
        settings.dropFallFactor = row.dropFallFactor;
        TrackerState state;
        state.needFullSearch = row.needFullSearch;
        state.threshold = 100;
        state.lastX = 50;
        state.lastY = 50;
        state.lastSum = 1000;
        state.referenceSum = 4242;
        state.dropFrame = !row.marked;  // must be overwritten

        const PackedDib frame = Frame(200, 200, row.pixels);
        const TrackOutcome outcome = TrackFrame(state, settings, frame.view(), 1);

        EXPECT_EQ(state.centerX, row.centerX);
        EXPECT_EQ(state.centerY, row.centerY);
        EXPECT_EQ(state.windowSum, row.windowSum);
        EXPECT_EQ(state.dropFrame, row.marked);
        const bool nothingReaches =
            std::all_of(row.pixels.begin(), row.pixels.end(), [](const Lit& p) { return p.brightness < 100; });
        EXPECT_EQ(state.centerHeld, nothingReaches);
        if (row.marked) {
            // The memory stays with the last accepted frame.
            EXPECT_EQ(state.lastX, 50);
            EXPECT_EQ(state.lastY, 50);
            EXPECT_EQ(state.lastSum, 1000);
            EXPECT_EQ(state.needFullSearch, row.needFullSearch);
        } else {
            EXPECT_EQ(state.lastX, row.centerX);
            EXPECT_EQ(state.lastY, row.centerY);
            EXPECT_EQ(state.lastSum, row.windowSum);
            EXPECT_FALSE(state.needFullSearch);
        }
        EXPECT_EQ(state.threshold, 100);
        EXPECT_EQ(state.referenceSum, 4242);
        EXPECT_FALSE(outcome.thresholdSet);
    }
}

// Where the search window lies, seen through a probe pixel P and a pixel F at
// (400, 0) outside every window, with the fall and drop factors at 0 so
// that only the enclosure test can send the search to the whole frame:
// - P inside the window, off its outer columns and rows, or on an outer one
//   that is the frame's own edge: the window's result, P itself;
// - P on an outer column or row: the whole frame's result, the mean of P
//   and F;
// - P outside the window: nothing found, the last centre held.
enum class Seen {
    Inside,
    OnEdge,
    Outside
};

struct WindowProbe {
    const char* name;
    int32_t lastX, lastY;
    int32_t searchSize, margin;  ///< crop 40
    int32_t probeX, probeY;
    Seen seen;
};

TEST(TrackingTracker, SearchWindowWidensTheCropWindowOfTheLastCentre)
{
    const std::vector<WindowProbe> probes = {
        // Defaults, last centre (200, 150): its crop window is columns
        // 181 … 220 and rows 131 … 170; the search covers 171 … 230 and
        // 121 … 180.
        {"the last centre", 200, 150, 60, 10, 200, 150, Seen::Inside},
        {"first column", 200, 150, 60, 10, 171, 150, Seen::OnEdge},
        {"second column", 200, 150, 60, 10, 172, 150, Seen::Inside},
        {"column before", 200, 150, 60, 10, 170, 150, Seen::Outside},
        {"last column", 200, 150, 60, 10, 230, 150, Seen::OnEdge},
        {"column before the last", 200, 150, 60, 10, 229, 150, Seen::Inside},
        {"column after", 200, 150, 60, 10, 231, 150, Seen::Outside},
        {"first row", 200, 150, 60, 10, 200, 121, Seen::OnEdge},
        {"second row", 200, 150, 60, 10, 200, 122, Seen::Inside},
        {"row below", 200, 150, 60, 10, 200, 120, Seen::Outside},
        {"last row", 200, 150, 60, 10, 200, 180, Seen::OnEdge},
        {"row before the last", 200, 150, 60, 10, 200, 179, Seen::Inside},
        {"row above", 200, 150, 60, 10, 200, 181, Seen::Outside},
        // Origin below 0 becomes 0: columns 0 … 59, column 0 being the
        // frame's edge.
        {"origin column 0: column 0", 3, 150, 60, 10, 0, 150, Seen::Inside},
        {"origin column 0: column 59", 3, 150, 60, 10, 59, 150, Seen::OnEdge},
        {"origin column 0: column 60", 3, 150, 60, 10, 60, 150, Seen::Outside},
        {"origin row 0: row 0", 200, 4, 60, 10, 200, 0, Seen::Inside},
        {"origin row 0: row 59", 200, 4, 60, 10, 200, 59, Seen::OnEdge},
        {"origin row 0: row 60", 200, 4, 60, 10, 200, 60, Seen::Outside},
        // Search factor 0,5: window 20, margins -10; from (100, 100) the
        // search covers 91 … 110, inside the crop window 81 … 120.
        {"negative margin: the last centre", 100, 100, 20, -10, 100, 100, Seen::Inside},
        {"negative margin: first column", 100, 100, 20, -10, 91, 100, Seen::OnEdge},
        {"negative margin: column before", 100, 100, 20, -10, 90, 100, Seen::Outside},
        {"negative margin: last row", 100, 100, 20, -10, 100, 110, Seen::OnEdge},
        {"negative margin: row above", 100, 100, 20, -10, 100, 111, Seen::Outside},
        // Clipped at the right and top edges of the 401 x 300 frame, whose
        // own edges do not count.
        {"window past the right edge", 390, 150, 60, 10, 400, 150, Seen::Inside},
        {"window past the top edge", 200, 290, 60, 10, 200, 299, Seen::Inside},
    };
    for (const WindowProbe& p : probes) {
        SCOPED_TRACE(p.name);
        TrackingSettings settings = Defaults();
        settings.searchWidth = settings.searchHeight = p.searchSize;
        settings.marginX = settings.marginY = p.margin;
        settings.fallFactor = 0.0f;
        settings.dropFallFactor = 0.0f;
        TrackerState state;
        state.threshold = 100;
        state.lastX = p.lastX;
        state.lastY = p.lastY;
        state.lastSum = 1000;

        const PackedDib frame = Frame(401, 300, {{p.probeX, p.probeY, 300}, {400, 0, 300}});
        TrackFrame(state, settings, frame.view(), 5);

        const int32_t x = p.seen == Seen::Inside   ? p.probeX
                          : p.seen == Seen::OnEdge ? (p.probeX + 400) / 2
                                                   : p.lastX;
        const int32_t y = p.seen == Seen::Inside ? p.probeY : p.seen == Seen::OnEdge ? p.probeY / 2 : p.lastY;
        EXPECT_EQ(state.centerX, x);
        EXPECT_EQ(state.centerY, y);
        EXPECT_EQ(state.centerHeld, p.seen == Seen::Outside);
        EXPECT_FALSE(state.dropFrame);
    }
}

struct ThresholdCase {
    int brightest;
    float brightnessFactor;
    int32_t threshold;
};

TEST(TrackingTracker, ThresholdIsTheBrightestPixelTimesTheFactorOnFrameZeroOnly)
{
    const ThresholdCase cases[] = {
        {765, 0.5f, 382},
        {765, 0.0f, 0},
        {600, 1.3f, 779},  // 779.99997
        {765, 2.0f, 1530},
        {0, 0.5f, 0},
        {765, 1e10f, std::numeric_limits<int32_t>::max()},
        {765, -1e10f, std::numeric_limits<int32_t>::min()},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brightest << " x " << c.brightnessFactor);
        TrackingSettings settings = Defaults();
        settings.brightnessFactor = c.brightnessFactor;
        TrackerState state = NewRun();
        state.threshold = 12345;  // left by an earlier run
        const PackedDib first = Frame(100, 100, {{30, 40, c.brightest}, {70, 70, c.brightest / 3}});
        EXPECT_TRUE(TrackFrame(state, settings, first.view(), 0).thresholdSet);
        EXPECT_EQ(state.threshold, c.threshold);

        const PackedDib second = Frame(100, 100, {{30, 40, 765}});
        EXPECT_FALSE(TrackFrame(state, settings, second.view(), 1).thresholdSet);
        EXPECT_EQ(state.threshold, c.threshold);
    }
}

TEST(TrackingTracker, FirstFrameOfTheFirstRunIsAcceptedWhateverItsBrightness)
{
    struct Case {
        const char* name;
        std::vector<Lit> pixels;
        int32_t centerX, centerY;
        int64_t windowSum;
    };
    const Case cases[] = {
        {"bright object: threshold 382", {{30, 40, 765}, {80, 80, 300}}, 30, 40, 765},
        {"black frame: threshold 0, centre in the middle", {}, 49, 49, 0},
        {"faint object", {{30, 40, 3}}, 30, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerState state = NewRun();
        const PackedDib frame = Frame(100, 100, c.pixels);
        TrackFrame(state, Defaults(), frame.view(), 0);
        EXPECT_EQ(state.centerX, c.centerX);
        EXPECT_EQ(state.centerY, c.centerY);
        EXPECT_EQ(state.windowSum, c.windowSum);
        EXPECT_FALSE(state.dropFrame);
        EXPECT_FALSE(state.needFullSearch);
        EXPECT_EQ(state.lastX, c.centerX);
        EXPECT_EQ(state.lastY, c.centerY);
        EXPECT_EQ(state.lastSum, c.windowSum);
    }
}

TEST(TrackingTracker, BrightnessFactorZeroCentresOnTheMiddleOfTheFrame)
{
    TrackingSettings settings = Defaults();
    settings.brightnessFactor = 0.0f;
    TrackerState state = NewRun();
    const PackedDib frame = Frame(101, 81, {});

    TrackFrame(state, settings, frame.view(), 0);
    EXPECT_EQ(state.threshold, 0);
    EXPECT_EQ(state.centerX, 50);
    EXPECT_EQ(state.centerY, 40);

    // Every pixel reaches threshold 0, so no search window inside the frame
    // encloses the object: every frame is searched whole.
    TrackFrame(state, settings, frame.view(), 1);
    EXPECT_EQ(state.centerX, 50);
    EXPECT_EQ(state.centerY, 40);
    EXPECT_FALSE(state.dropFrame);
}

TEST(TrackingTracker, ThresholdAboveEveryPixelGivesCornerAndNoMarks)
{
    TrackingSettings settings = Defaults();
    settings.brightnessFactor = 2.0f;
    TrackerState state = NewRun();
    const std::vector<std::vector<Lit>> frames = {{{50, 50, 765}}, {{60, 55, 765}}, {{5, 5, 765}}, {}};
    for (uint32_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const PackedDib frame = Frame(100, 100, frames[i]);
        TrackFrame(state, settings, frame.view(), i);
        EXPECT_EQ(state.centerX, 0);
        EXPECT_EQ(state.centerY, 0);
        EXPECT_EQ(state.windowSum, 0);
        EXPECT_FALSE(state.dropFrame);
        EXPECT_EQ(state.lastSum, 0);
    }
}

TEST(TrackingTracker, DropFactorAtOrBelowZeroNeverMarks)
{
    for (float dropFallFactor : {0.0f, -0.0f, -0.6f}) {
        SCOPED_TRACE(testing::Message() << "drop factor " << dropFallFactor);
        TrackingSettings settings = Defaults();
        settings.dropFallFactor = dropFallFactor;
        TrackerState state = NewRun();
        const std::vector<std::vector<Lit>> frames = {{{100, 100, 700}},
                                                      {{102, 101, 400}},
                                                      {{104, 102, 350}},
                                                      {},
                                                      {{150, 20, 360}}};
        for (uint32_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const PackedDib frame = Frame(200, 200, frames[i]);
            TrackFrame(state, settings, frame.view(), i);
            EXPECT_FALSE(state.dropFrame);
            EXPECT_EQ(state.lastSum, state.windowSum);
        }
    }
}

TEST(TrackingTracker, FallFactorAtOrBelowZeroKeepsTheWindowedResult)
{
    for (float fallFactor : {0.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "fall factor " << fallFactor);
        TrackingSettings settings = Defaults();
        settings.fallFactor = fallFactor;
        TrackerState state = NewRun();

        const PackedDib first = Frame(200, 200, {{50, 50, 700}});
        TrackFrame(state, settings, first.view(), 0);
        EXPECT_EQ(state.lastX, 50);
        EXPECT_EQ(state.lastSum, 700);

        // The object leaves the search window: the empty window encloses
        // nothing, its result stands (no centre of its own: the last
        // accepted one) and is marked; the whole frame is not searched.
        for (uint32_t i = 1; i <= 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const PackedDib moved = Frame(200, 200, {{150, 150, 700}});
            TrackFrame(state, settings, moved.view(), i);
            EXPECT_EQ(state.centerX, 50);
            EXPECT_EQ(state.centerY, 50);
            EXPECT_TRUE(state.centerHeld);
            EXPECT_EQ(state.windowSum, 0);
            EXPECT_TRUE(state.dropFrame);
            EXPECT_FALSE(state.needFullSearch);
            EXPECT_EQ(state.lastX, 50);
            EXPECT_EQ(state.lastY, 50);
        }
    }
}

TEST(TrackingTracker, FallBackToTheWholeFrameFollowsAJump)
{
    TrackerState state = NewRun();
    const TrackingSettings settings = Defaults();
    struct Step {
        Lit object;
        int32_t centerX, centerY;
    };
    // Search windows: from (21, 21), then (23, 21), then from (141, 0).
    const Step steps[] = {
        {{50, 50, 700}, 50, 50},
        {{52, 50, 700}, 52, 50},
        {{170, 20, 700}, 170, 20},  // out of the window: found over the whole frame
        {{175, 25, 700}, 175, 25},
    };
    for (uint32_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const PackedDib frame = Frame(200, 200, {steps[i].object});
        TrackFrame(state, settings, frame.view(), i);
        EXPECT_EQ(state.centerX, steps[i].centerX);
        EXPECT_EQ(state.centerY, steps[i].centerY);
        EXPECT_EQ(state.windowSum, 700);
        EXPECT_FALSE(state.dropFrame);
    }
}

TEST(TrackingTracker, FullFrameModeComparesTotalsWithTheLastFrameNotMarked)
{
    TrackingSettings settings = Defaults();
    settings.fullFrameMode = true;
    settings.cropWidth = 41;  // an odd frame size, as a full-frame AVI run takes it
    settings.cropHeight = 31;

    TrackerState state = NewRun();
    // Left by an earlier run; full-frame mode touches none of these but the
    // reference.
    state.threshold = 77;
    state.lastX = 5;
    state.lastY = 6;
    state.lastSum = 888;
    state.referenceSum = 999999;
    state.windowSum = 12345;

    struct Step {
        int64_t total;
        bool marked;
        int64_t referenceSum;
        int64_t windowSum;
    };
    const Step steps[] = {
        {1000, false, 1000, 12345},                          // frame 0: only the reference is set
        {500, true, 1000, 500},     {590, true, 1000, 590},  // compared with 1000, not with the marked 500
        {600, true, 1000, 600},                              // 1000 x 0,6 = 600.0000238
        {601, false, 601, 601},     {360, true, 601, 360},   // 601 x 0,6 = 360.6000143
        {361, false, 361, 361},
    };
    for (uint32_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const PackedDib frame = FrameWithTotal(41, 31, steps[i].total);
        const TrackOutcome outcome = TrackFrame(state, settings, frame.view(), i);
        EXPECT_FALSE(outcome.thresholdSet);
        EXPECT_EQ(state.centerX, 20);
        EXPECT_EQ(state.centerY, 15);
        EXPECT_EQ(state.dropFrame, steps[i].marked);
        EXPECT_EQ(state.referenceSum, steps[i].referenceSum);
        EXPECT_EQ(state.windowSum, steps[i].windowSum);
        EXPECT_EQ(state.threshold, 77);
        EXPECT_EQ(state.lastX, 5);
        EXPECT_EQ(state.lastY, 6);
        EXPECT_EQ(state.lastSum, 888);
        EXPECT_TRUE(state.needFullSearch);
    }
}

TEST(TrackingTracker, FullFrameModeFirstFrameIsNeverMarked)
{
    TrackingSettings settings = Defaults();
    settings.fullFrameMode = true;
    TrackerState state = NewRun();
    state.referenceSum = 1'000'000;  // a much brighter earlier run
    state.dropFrame = true;
    const PackedDib frame = FrameWithTotal(20, 20, 10);
    TrackFrame(state, settings, frame.view(), 0);
    EXPECT_FALSE(state.dropFrame);
    EXPECT_EQ(state.referenceSum, 10);
    EXPECT_EQ(state.centerX, 19);  // (40 - 1) / 2: the crop window's
    EXPECT_EQ(state.centerY, 19);
}

TEST(TrackingTracker, FullFrameModeTotalsBeyond32Bits)
{
    TrackingSettings settings = Defaults();
    settings.fullFrameMode = true;
    settings.cropWidth = 2000;
    settings.cropHeight = 1500;
    TrackerState state = NewRun();
    PackedDib frame = test::MakeFrame(2000, 1500);
    std::memset(DibPixels(frame), 0xFF, size_t(frame.stride()) * 1500);
    const int64_t total = int64_t{2000} * 1500 * 765;

    TrackFrame(state, settings, frame.view(), 0);
    EXPECT_EQ(state.referenceSum, total);
    TrackFrame(state, settings, frame.view(), 1);
    EXPECT_EQ(state.windowSum, total);
    EXPECT_FALSE(state.dropFrame);
    EXPECT_EQ(state.centerX, 999);
    EXPECT_EQ(state.centerY, 749);
}

}  // namespace
}  // namespace tessavo
