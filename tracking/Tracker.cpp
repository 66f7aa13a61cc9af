#include "tracking/Tracker.h"

#include <algorithm>
#include <limits>

#include "tracking/BrightSpot.h"
#include "tracking/Brightness.h"
#include "tracking/ExactProduct.h"

namespace tessavo {
namespace {

void TrackFullFrame(TrackerState& state, const TrackingSettings& settings, const DibView& frame,
                    uint32_t frameIndex, std::optional<int64_t> frameTotal)
{
    state.dropFrame = false;
    // The crop window of this centre is the frame itself when the crop takes
    // the frame's size: every kept frame is written whole.
    state.centerX = (settings.cropWidth - 1) / 2;
    state.centerY = (settings.cropHeight - 1) / 2;
    if (frameIndex == 0) {
        // The first frame only sets the reference; windowSum keeps its value.
        state.referenceSum = frameTotal ? *frameTotal : TotalBrightness(frame);
        return;
    }
    state.windowSum = frameTotal ? *frameTotal : TotalBrightness(frame);
    if (ProductExceeds(state.referenceSum, settings.dropFallFactor, state.windowSum))
        state.dropFrame = true;
    else
        state.referenceSum = state.windowSum;
}

/// Search origin: the first column (row) of the last centre's crop window,
/// less the margin, never below 0. Beyond the right or top edge nothing is
/// searched, so a value that would not fit in 32 bits can stand at the
/// largest one.
int32_t SearchOrigin(int32_t last, int32_t cropSize, int32_t margin)
{
    const int64_t origin = int64_t{last} - (int64_t{cropSize} - 1) / 2 - margin;
    return static_cast<int32_t>(std::clamp<int64_t>(origin, 0, std::numeric_limits<int32_t>::max()));
}

void Store(TrackerState& state, const BrightSpot& spot)
{
    // A frame with nothing over the threshold has no mean position; the
    // last accepted centre is the best guess of where the object is.
    state.centerHeld = !spot.found;
    state.centerX = spot.found ? spot.centerX : state.lastX;
    state.centerY = spot.found ? spot.centerY : state.lastY;
    state.windowSum = spot.windowSum;
}

}  // namespace

TrackOutcome TrackFrame(TrackerState& state, const TrackingSettings& settings, const DibView& frame,
                        uint32_t frameIndex, std::optional<int64_t> frameTotal)
{
    TrackOutcome outcome;
    if (settings.fullFrameMode) {
        TrackFullFrame(state, settings, frame, frameIndex, frameTotal);
        return outcome;
    }

    if (frameIndex == 0) {
        state.threshold = TruncatedProduct(MaxPixelBrightness(frame), settings.brightnessFactor);
        outcome.thresholdSet = true;
    }
    state.dropFrame = false;

    const SpotSearchParams params{state.threshold, settings.cropWidth, settings.cropHeight, settings.searchWidth,
                                  settings.searchHeight};
    if (state.needFullSearch) {
        Store(state, FindBrightSpot(frame, params));
    } else {
        const int32_t x0 = SearchOrigin(state.lastX, settings.cropWidth, settings.marginX);
        const int32_t y0 = SearchOrigin(state.lastY, settings.cropHeight, settings.marginY);
        const BrightSpot spot = FindBrightSpotInWindow(frame, x0, y0, params);
        // An object that reaches the window's edge pulls the mean toward the
        // window, and a window that has lost the object finds noise or
        // nothing: either way the whole frame tells where the object is.
        if (!spot.enclosed || ProductExceeds(state.lastSum, settings.fallFactor, spot.windowSum))
            Store(state, FindBrightSpot(frame, params));
        else
            Store(state, spot);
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
