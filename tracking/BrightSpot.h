#pragma once
/// @file The bright-spot search: the mean position of the pixels that reach
/// the threshold, and the brightness summed over the sum window at it.
///
/// Coordinates are frame-buffer coordinates: columns from the left, rows from
/// the bottom row. A pixel reaches the threshold when B + G + R ≥ threshold
/// (so every pixel does when the threshold is 0 or less). Means truncate
/// toward zero; no pixel reaching the threshold gives the centre (0, 0).
///
/// The sum window starts AT the centre (its lower left corner), cropWidth ×
/// cropHeight pixels to the right and above, clipped at the right and top
/// edges only; it adds the brightness of the pixels in it that reach the
/// threshold.

#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

struct SpotSearchParams {
    int32_t threshold = 0;
    int32_t cropWidth = 0;     ///< sum window size
    int32_t cropHeight = 0;
    int32_t searchWidth = 0;   ///< search window size (windowed search only)
    int32_t searchHeight = 0;
};

struct BrightSpot {
    int32_t centerX = 0;
    int32_t centerY = 0;
    int64_t windowSum = 0;
};

/// Centre over the whole frame, then the sum window there.
BrightSpot FindBrightSpot(const DibView& frame, const SpotSearchParams& params);

/// Centre over the search window whose lower left corner is (x0, y0)
/// (clipped at the right and top edges; x0, y0 ≥ 0), then the sum window
/// there, which is not limited to the search window.
BrightSpot FindBrightSpotInWindow(const DibView& frame, int32_t x0, int32_t y0,
                                  const SpotSearchParams& params);

}  // namespace tessavo
