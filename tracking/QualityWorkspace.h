#pragma once
/// @file The buffers of the quality measure, kept by the caller from frame to
/// frame so that measuring a frame allocates nothing once they have grown to
/// the crop's size.

#include <vector>

#include "tracking/MaskSpans.h"
#include "tracking/ObjectMask.h"
#include "tracking/PlaneFilters.h"

namespace tessavo {

/// Scratch space only: what a call leaves in it means nothing to the next
/// call, and one workspace serves one thread at a time.
struct QualityWorkspace {
    std::vector<float> g1;     ///< G1 · X
    std::vector<float> g3;     ///< G3 · X
    std::vector<float> dog;    ///< D = G1 · X − G3 · X, where a step keeps it
    std::vector<float> plane;  ///< a shifted or averaged picture
    std::vector<float> row;    ///< one row, for the noise estimate
    std::vector<MaskSpan> spans;
    FilterScratch filter;
    MaskScratch mask;
};

}  // namespace tessavo
