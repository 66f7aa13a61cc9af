#pragma once
/// @file Where the object is in a crop, for the quality measure: the pixels
/// of the smoothed picture G3 · X well above the sky, eroded so that the
/// limb's own contrast stays out of the detail the measure sums.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracking/MaskSpans.h"

namespace tessavo {

/// The sky (5th percentile) and the top (99.5th percentile) of a picture's
/// values. The crop is at least about 1.3 times the object, so the 5 %
/// darkest values are sky.
struct ObjectLevels {
    float sky = 0;
    float top = 0;
};

/// Buffers the mask reuses from call to call.
struct MaskScratch {
    std::vector<uint32_t> histogram;
    std::vector<uint8_t> above;   ///< one row: the value is over the threshold
    std::vector<uint8_t> across;  ///< one row: the whole run along the row is
    std::vector<uint8_t> down;    ///< per column: rows the run down it has lasted
    std::vector<uint8_t> eroded;  ///< one row of the result
};

/// The 5th and 99.5th percentiles of `count` values (count ≥ 1), by
/// EstimatePercentiles: within 1/4096 of the values' range of numpy's.
ObjectLevels SkyAndTop(const float* values, size_t count, MaskScratch& scratch);

/// The runs of the pixels of `g3` (width × height, row by row) whose value
/// exceeds `level`, eroded by a square of radius `radius` (0 … 127): a pixel
/// stays when every pixel within `radius` of it along both axes is over the
/// level, the outside of the picture counting as under it (so nothing within
/// `radius` of an edge stays). Replaces `spans`; runs in row order.
void ThresholdAndErode(const float* g3, int32_t width, int32_t height, float level, int32_t radius,
                       MaskScratch& scratch, std::vector<MaskSpan>& spans);

/// The object mask of the quality measure: pixels of `g3` over
/// sky + 0.25 (top − sky), eroded by `radius`; when that leaves fewer than
/// 16 pixels (an object smaller than the erosion), the pixels over
/// sky + 0.5 (top − sky) without erosion. Returns the levels it used. Spans
/// may be empty (a blank picture: top = sky).
ObjectLevels FindObject(const float* g3, int32_t width, int32_t height, int32_t radius, MaskScratch& scratch,
                        std::vector<MaskSpan>& spans);

}  // namespace tessavo
