#include "tracking/Tracker.h"

#include <algorithm>
#include <limits>

#include "tracking/BrightSpot.h"
#include "tracking/Brightness.h"
#include "tracking/ExactProduct.h"

namespace tessavo {
namespace {

void TrackFullFrame(TrackerState& state, const TrackingSettings& settings, const DibView& frame,
                    uint32_t frameIndex)
{
    state.dropFrame = false;
    state.centerX = settings.cropWidth / 2;
    state.centerY = settings.cropHeight / 2;
    if (frameIndex == 0) {
        // The first frame only sets the reference; windowSum keeps its value.
        state.referenceSum = TotalBrightness(frame);
        return;
    }
    state.windowSum = TotalBrightness(frame);
    if (ProductExceeds(state.referenceSum, settings.dropFallFactor, state.windowSum))
        state.dropFrame = true;
    else
        state.referenceSum = state.windowSum;
}

/// Search origin: margin columns left of and below the last centre, never
/// below 0. Beyond the right or top edge nothing is searched, so a value that
/// would not fit in 32 bits can stand at the largest one.
int32_t SearchOrigin(int32_t last, int32_t margin)
{
    const int64_t origin = int64_t{last} - margin;
    return static_cast<int32_t>(std::clamp<int64_t>(origin, 0, std::numeric_limits<int32_t>::max()));
}

void Store(TrackerState& state, const BrightSpot& spot)
{
    state.centerX = spot.centerX;
    state.centerY = spot.centerY;
    state.windowSum = spot.windowSum;
}

}  // namespace

TrackOutcome TrackFrame(TrackerState& state, const TrackingSettings& settings, const DibView& frame,
                        uint32_t frameIndex)
{
    TrackOutcome outcome;
    if (settings.fullFrameMode) {
        TrackFullFrame(state, settings, frame, frameIndex);
        return outcome;
    }

    if (frameIndex == 0) {
        state.threshold = TruncatedProduct(MaxPixelBrightness(frame), settings.brightnessFactor);
        outcome.thresholdSet = true;
    }
    state.dropFrame = false;

    const SpotSearchParams params{state.threshold, settings.cropWidth, settings.cropHeight,
                                  settings.searchWidth, settings.searchHeight};
    if (state.needFullSearch) {
        Store(state, FindBrightSpot(frame, params));
    } else {
        const int32_t x0 = SearchOrigin(state.lastX, settings.marginX);
        const int32_t y0 = SearchOrigin(state.lastY, settings.marginY);
        Store(state, FindBrightSpotInWindow(frame, x0, y0, params));
        if (ProductExceeds(state.lastSum, settings.fallFactor, state.windowSum))
            Store(state, FindBrightSpot(frame, params));  // the window lost the object
    }

    if (ProductExceeds(state.lastSum, settings.dropFallFactor, state.windowSum)) {
        state.dropFrame = true;  // marked: the memory stays with the last accepted frame
    } else {
        state.lastX = state.centerX;
        state.lastY = state.centerY;
        state.lastSum = state.windowSum;
        state.needFullSearch = false;
    }
    return outcome;
}

}  // namespace tessavo
