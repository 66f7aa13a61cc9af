#pragma once
/// @file The bright-spot search: the mean position of the pixels that reach
/// the threshold, and the brightness summed over the crop window at it.
///
/// Coordinates are frame-buffer coordinates: columns from the left, rows from
/// the bottom row. A pixel reaches the threshold when its brightness (B + G + R
/// for 8-bit colour; see RowKernelSet for the other sample formats) ≥ threshold
/// (so every pixel does when the threshold is 0 or less). Means truncate
/// toward zero; no pixel reaching the threshold gives the centre (0, 0) and
/// `found` false.
///
/// The window sum adds the brightness of the pixels that reach the threshold
/// inside the crop window of the centre (CropWindow.h), clipped to the frame:
/// the brightness of the part of the object the crop would hold.

#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

struct SpotSearchParams {
    int32_t threshold = 0;
    int32_t cropWidth = 0;  ///< crop window size: what the window sum covers
    int32_t cropHeight = 0;
    int32_t searchWidth = 0;  ///< search window size (windowed search only)
    int32_t searchHeight = 0;
};

struct BrightSpot {
    int32_t centerX = 0;
    int32_t centerY = 0;
    int64_t windowSum = 0;
    bool found = false;  ///< a pixel of the searched area reached the threshold
    /// Windowed search: false when a pixel that reaches the threshold lies on
    /// an outermost column or row of the (clipped) search window that is not
    /// also the frame's own edge, so the object may reach beyond the window
    /// and the centre is biased toward the window. Always true for the
    /// whole-frame search.
    bool enclosed = true;
};

/// Centre over the whole frame, then the window sum there.
BrightSpot FindBrightSpot(const DibView& frame, const SpotSearchParams& params);

/// Centre over the search window whose lower left corner is (x0, y0):
/// searchWidth × searchHeight pixels from there, clipped at the right and top
/// edges (the caller passes x0, y0 ≥ 0; a negative one is clipped at 0 as
/// well). Then the window sum at that centre, which is not limited to the
/// search window.
BrightSpot FindBrightSpotInWindow(const DibView& frame, int32_t x0, int32_t y0, const SpotSearchParams& params);

}  // namespace tessavo
