#pragma once
/// @file What pass two of the quality measure compares every frame with: the
/// detail band D of a reference picture over its object mask.

#include <cstdint>
#include <vector>

#include "tracking/MaskSpans.h"
#include "tracking/QualityWorkspace.h"

namespace tessavo {

/// The erosion of the reference's mask for pass two, px. Less than the
/// single-frame erosion: the correlation compares limb with limb rather than
/// rewarding a blurred limb as energy, and a small disc needs the pixels.
inline constexpr int32_t kReferenceErosion = 6;

/// How far the shift search of pass two reaches from (0, 0), px along each
/// axis: three moves and one more pixel for the sub-pixel parabola. The mask
/// stays this far inside every edge, so a shifted pixel never leaves the
/// picture.
inline constexpr int32_t kShiftReach = 4;

/// D of a picture, its mask, and the mask's pixel count, Σr and Σr² (r = D
/// over the mask), which do not change with the shift.
struct QualityReference {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> dog;      ///< D, width × height values row by row
    std::vector<MaskSpan> mask;  ///< at least kShiftReach px inside every edge
    double pixels = 0;           ///< the mask's pixel count
    double sum = 0;              ///< Σr
    double squareSum = 0;        ///< Σr²

    /// No mask: nothing to compare with (a blank picture, or one smaller
    /// than 2 kShiftReach + 1 px).
    bool empty() const { return mask.empty(); }
};

/// The reference data of `picture` (width × height values row by row, any
/// scale): G1 and G3, D = G1 − G3, the object mask (FindObject) eroded by
/// `erosion` px, cut to kShiftReach px inside the edges.
QualityReference MakeReference(const float* picture, int32_t width, int32_t height, int32_t erosion,
                               QualityWorkspace& workspace);

}  // namespace tessavo
