// The rows a tracking run asks its source for: the tracker's next search
// window, widened, or the whole frame before a whole-frame search.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "run/ReadAhead.h"

namespace tessavo {
namespace {

constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

TrackingSettings Crop300()
{
    TrackingSettings settings;
    settings.cropWidth = settings.cropHeight = 300;
    settings.searchWidth = settings.searchHeight = 450;
    settings.marginX = settings.marginY = 75;
    return settings;
}

struct HintCase {
    const char* what;
    bool fullFrameMode;
    bool needFullSearch;
    int32_t lastY;
    std::optional<ReadHint> expected;
};

TEST(ReadAhead, RowsFollowTheTrackersNextSearch)
{
    // Crop 300, search 450, margin 75: the window starts at lastY − 149 − 75
    // and the hint reaches 37 rows further on either side.
    const HintCase cases[] = {
        {"full-frame mode reads every byte in order", true, false, 540, std::nullopt},
        {"a whole-frame search needs the whole frame", false, true, 540, ReadHint{7, kReadAheadFrames, 0, kWhole}},
        {"the search window, widened", false, false, 540, ReadHint{7, kReadAheadFrames, 279, 803}},
        {"the window held at the bottom row", false, false, 100, ReadHint{7, kReadAheadFrames, 0, 487}},
        {"a centre far up stays in 32 bits", false, false, kWhole,
         ReadHint{7, kReadAheadFrames, kWhole - 261, kWhole}},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingSettings settings = Crop300();
        settings.fullFrameMode = c.fullFrameMode;
        TrackerState tracker = TrackerForNewRun();
        tracker.needFullSearch = c.needFullSearch;
        tracker.lastY = c.lastY;
        const std::optional<ReadHint> hint = NextReadHint(tracker, settings, 7);
        ASSERT_EQ(hint.has_value(), c.expected.has_value());
        if (!hint)
            continue;
        EXPECT_EQ(hint->firstFrame, c.expected->firstFrame);
        EXPECT_EQ(hint->frames, c.expected->frames);
        EXPECT_EQ(hint->firstRow, c.expected->firstRow);
        EXPECT_EQ(hint->endRow, c.expected->endRow);
    }
}

}  // namespace
}  // namespace tessavo
