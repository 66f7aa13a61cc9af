#pragma once
#include <cstdint>

namespace tessavo {

/// The tracker's memory from frame to frame and from run to run. A run
/// re-arms only needFullSearch; lastSum, threshold and referenceSum carry
/// over to the next run of the same process on purpose.
///
/// Sums are 64-bit: a 4K frame of bright pixels exceeds 2^31. Coordinates
/// count columns from the left and rows from the bottom of the frame.
struct TrackerState {
    bool needFullSearch = false;  ///< the next frame is searched over the whole frame
    int32_t threshold = 0;        ///< B + G + R a pixel must reach; fixed on a run's first frame
    int32_t centerX = 0;          ///< centre found in the current frame
    int32_t centerY = 0;
    int64_t windowSum = 0;     ///< brightness of the current frame's sum window (or whole frame)
    int32_t lastX = 0;         ///< centre of the last accepted frame
    int32_t lastY = 0;
    int64_t lastSum = 0;       ///< window sum of the last accepted frame
    int64_t referenceSum = 0;  ///< full-frame mode: total of the last frame not marked
    bool dropFrame = false;    ///< the current frame fell too far in brightness
};

}  // namespace tessavo
