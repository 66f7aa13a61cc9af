#include "tracking/Brightness.h"

#include <algorithm>

#include "tracking/RowKernels.h"

namespace tessavo {

int32_t MaxPixelBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    if (!frame.layout.isBgr24()) {
        const RowKernelSet& kernels = RowKernelsFor(frame.layout);
        uint32_t best = 0;
        for (int32_t y = 0; y < frame.height; ++y)
            best = std::max(best, kernels.maxBrightness(frame.row(y), 0, uint32_t(frame.width)));
        return static_cast<int32_t>(best);
    }
    uint16_t best = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        best = std::max(best, RowMaxBrightness(frame.row(y), size_t(frame.width)));
    return best;
}

int64_t TotalBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    // The total is the sum of every pixel byte, so the three channels need
    // not be told apart: one plain byte sum per row.
    uint64_t total = 0;
    if (!frame.layout.isBgr24()) {
        const RowKernelSet& kernels = RowKernelsFor(frame.layout);
        for (int32_t y = 0; y < frame.height; ++y)
            total += kernels.brightness(frame.row(y), 0, uint32_t(frame.width));
        return static_cast<int64_t>(total);
    }
    for (int32_t y = 0; y < frame.height; ++y)
        total += RowByteSum(frame.row(y), size_t(frame.width) * 3);
    return static_cast<int64_t>(total);
}

}  // namespace tessavo
