#pragma once
#include <cstdint>

namespace tessavo {

/// The tracker's memory from frame to frame within one run. Nothing carries
/// over from one run to the next: every run starts from TrackerForNewRun(),
/// so a run gives the same result whatever ran before it in the process.
///
/// Sums are 64-bit: a 4K frame of bright pixels exceeds 2^31. Coordinates
/// count columns from the left and rows from the bottom of the frame.
struct TrackerState {
    bool needFullSearch = false;  ///< the next frame is searched over the whole frame
    int32_t threshold = 0;        ///< B + G + R a pixel must reach; fixed on a run's first frame
    int32_t centerX = 0;          ///< centre found in the current frame
    int32_t centerY = 0;
    int64_t windowSum = 0;  ///< brightness of the current frame's sum window (or whole frame)
    int32_t lastX = 0;      ///< centre of the last accepted frame
    int32_t lastY = 0;
    int64_t lastSum = 0;       ///< window sum of the last accepted frame
    int64_t referenceSum = 0;  ///< full-frame mode: total of the last frame not marked
    bool dropFrame = false;    ///< the current frame fell too far in brightness
    /// No pixel of the current frame reached the threshold (thick cloud):
    /// its centre is held at the last accepted frame's.
    bool centerHeld = false;
};

/// The state a run starts from: nothing remembered, and the first frame
/// searched over the whole frame (with lastSum 0 it is always accepted).
inline TrackerState TrackerForNewRun()
{
    TrackerState state;
    state.needFullSearch = true;
    return state;
}

}  // namespace tessavo
