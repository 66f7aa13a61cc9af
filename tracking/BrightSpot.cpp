#include "tracking/BrightSpot.h"

#include <algorithm>

namespace tessavo {
namespace {

/// The threshold as a 16-bit bound that every brightness compares against
/// the same way: ≤ 0 lets every pixel through, > 765 none.
uint16_t ClampThreshold(int32_t threshold)
{
    return static_cast<uint16_t>(std::clamp(threshold, 0, 766));
}

/// Columns [x0, x1) and rows [y0, y1), already clipped to the frame.
struct Area {
    int32_t x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Area ClipAt(const DibView& frame, int64_t x0, int64_t y0, int64_t width, int64_t height)
{
    const auto x1 = std::min<int64_t>(frame.width, x0 + std::max<int64_t>(width, 0));
    const auto y1 = std::min<int64_t>(frame.height, y0 + std::max<int64_t>(height, 0));
    return Area{static_cast<int32_t>(x0), static_cast<int32_t>(std::max(x0, x1)),
                static_cast<int32_t>(y0), static_cast<int32_t>(std::max(y0, y1))};
}

/// Mean position of the pixels of `area` that reach the threshold.
void FindCentre(const DibView& frame, Area area, uint16_t threshold, BrightSpot& spot)
{
    int64_t n = 0, sx = 0, sy = 0;
    for (int32_t y = area.y0; y < area.y1; ++y) {
        const uint8_t* p = frame.row(y);
        // Per-row counts in 32 bits keep the loop vectorisable; a row sum of
        // column numbers fits in 32 unsigned bits for any width up to 65536.
        uint32_t rowCount = 0;
        uint64_t rowSumX = 0;
        if (area.x1 <= 65536) {
            uint32_t rowSum32 = 0;
            for (uint32_t x = uint32_t(area.x0); x < uint32_t(area.x1); ++x) {
                const uint8_t* px = p + 3 * size_t{x};
                const bool reaches = uint16_t(px[0] + px[1] + px[2]) >= threshold;
                rowCount += reaches;
                rowSum32 += reaches ? x : 0;
            }
            rowSumX = rowSum32;
        } else {
            for (uint32_t x = uint32_t(area.x0); x < uint32_t(area.x1); ++x) {
                const uint8_t* px = p + 3 * size_t{x};
                const bool reaches = uint16_t(px[0] + px[1] + px[2]) >= threshold;
                rowCount += reaches;
                rowSumX += reaches ? x : 0;
            }
        }
        n += rowCount;
        sx += static_cast<int64_t>(rowSumX);
        sy += int64_t{rowCount} * y;
    }
    spot.centerX = n ? static_cast<int32_t>(sx / n) : 0;
    spot.centerY = n ? static_cast<int32_t>(sy / n) : 0;
}

/// Brightness of the pixels of the sum window at the centre that reach the
/// threshold.
void SumWindow(const DibView& frame, const SpotSearchParams& params, uint16_t threshold,
               BrightSpot& spot)
{
    const Area area = ClipAt(frame, spot.centerX, spot.centerY, params.cropWidth, params.cropHeight);
    int64_t sum = 0;
    if (!area.empty()) {
        for (int32_t y = area.y0; y < area.y1; ++y) {
            const uint8_t* p = frame.row(y) + 3 * size_t(area.x0);
            for (int32_t x = area.x0; x < area.x1; ++x, p += 3) {
                const auto v = uint16_t(p[0] + p[1] + p[2]);
                sum += v >= threshold ? v : 0;
            }
        }
    }
    spot.windowSum = sum;
}

}  // namespace

BrightSpot FindBrightSpot(const DibView& frame, const SpotSearchParams& params)
{
    BrightSpot spot;
    if (frame.width <= 0 || frame.height <= 0)
        return spot;
    const uint16_t threshold = ClampThreshold(params.threshold);
    FindCentre(frame, Area{0, frame.width, 0, frame.height}, threshold, spot);
    SumWindow(frame, params, threshold, spot);
    return spot;
}

BrightSpot FindBrightSpotInWindow(const DibView& frame, int32_t x0, int32_t y0,
                                  const SpotSearchParams& params)
{
    BrightSpot spot;
    if (frame.width <= 0 || frame.height <= 0)
        return spot;
    const uint16_t threshold = ClampThreshold(params.threshold);
    const Area search = ClipAt(frame, x0, y0, params.searchWidth, params.searchHeight);
    if (!search.empty())
        FindCentre(frame, search, threshold, spot);
    SumWindow(frame, params, threshold, spot);
    return spot;
}

}  // namespace tessavo
