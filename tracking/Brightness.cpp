#include "tracking/Brightness.h"

#include <algorithm>

namespace tessavo {

int32_t MaxPixelBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    const size_t rowBytes = size_t(frame.width) * 3;
    int32_t best = 0;
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* p = frame.row(y);
        // Plain counted loop over 16-bit lanes: the compiler vectorises it.
        uint16_t rowBest = 0;
        for (size_t i = 0; i < rowBytes; i += 3) {
            const auto v = static_cast<uint16_t>(p[i] + p[i + 1] + p[i + 2]);
            rowBest = std::max(rowBest, v);
        }
        best = std::max<int32_t>(best, rowBest);
    }
    return best;
}

int64_t TotalBrightness(const DibView& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    // The total is the sum of every pixel byte, so the three channels need
    // not be told apart: one plain byte sum per row.
    const size_t rowBytes = size_t(frame.width) * 3;
    int64_t total = 0;
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* p = frame.row(y);
        uint64_t rowSum = 0;
        for (size_t i = 0; i < rowBytes; ++i)
            rowSum += p[i];
        total += static_cast<int64_t>(rowSum);
    }
    return total;
}

}  // namespace tessavo
