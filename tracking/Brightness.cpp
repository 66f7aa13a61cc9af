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
    // With 8-bit samples the total is the sum of every sample byte (a
    // colour pixel's brightness is the sum of its three): one plain byte
    // sum per row, whatever the layout.
    uint64_t total = 0;
    if (frame.layout.bytesPerSample != 1) {
        const RowKernelSet& kernels = RowKernelsFor(frame.layout);
        for (int32_t y = 0; y < frame.height; ++y)
            total += kernels.brightness(frame.row(y), 0, uint32_t(frame.width));
        return static_cast<int64_t>(total);
    }
    const size_t rowBytes = size_t(frame.width) * frame.layout.bytesPerPixel();
    for (int32_t y = 0; y < frame.height; ++y)
        total += RowByteSum(frame.row(y), rowBytes);
    return static_cast<int64_t>(total);
}

}  // namespace tessavo
