/*
 * Scans a frame row by row with the layout's row kernels, keeping the largest per-row maximum or
 * adding up the per-row brightness sums. Neither result depends on row order.
 */
#include "tracking/Brightness.h"

#include <algorithm>

#include "tracking/RowKernels.h"

namespace tessavo {

int32_t MaxPixelBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    const RowKernelSet& kernels = RowKernelsFor(frame.layout);
    // Starts at 0, the least brightness, so an all-black frame gives 0.
    uint32_t best = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        best = std::max(best, kernels.maxBrightness(frame.row(y), 0, uint32_t(frame.width)));
    return static_cast<int32_t>(best);
}

int64_t TotalBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    const RowKernelSet& kernels = RowKernelsFor(frame.layout);
    uint64_t total = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        total += kernels.brightness(frame.row(y), 0, uint32_t(frame.width));
    return static_cast<int64_t>(total);
}

}  // namespace tessavo
