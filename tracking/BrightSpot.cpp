#include "tracking/BrightSpot.h"

#include <algorithm>

#include "tracking/CropWindow.h"
#include "tracking/Prefetch.h"
#include "tracking/RowKernels.h"

namespace tessavo {
namespace {

/// The threshold as a bound that every brightness compares against the same
/// way: ≤ 0 lets every pixel through, above the brightest a pixel can be
/// (765 for 8-bit colour) none.
uint32_t ClampThreshold(int32_t threshold, const PixelLayout& layout)
{
    return static_cast<uint32_t>(std::clamp(threshold, 0, layout.maxBrightness() + 1));
}

/// Columns [x0, x1) and rows [y0, y1), already clipped to the frame.
struct Area {
    int32_t x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

/// Columns [left, right) and rows [top, bottom) clipped to the frame on every
/// side; what lies wholly outside comes out empty.
Area Clip(const DibView& frame, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const auto x0 = std::clamp<int64_t>(left, 0, frame.width);
    const auto y0 = std::clamp<int64_t>(top, 0, frame.height);
    const auto x1 = std::clamp<int64_t>(right, x0, frame.width);
    const auto y1 = std::clamp<int64_t>(bottom, y0, frame.height);
    return Area{static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0),
                static_cast<int32_t>(y1)};
}

/// Rows a scan asks for before it reads them (see Prefetch.h): enough for
/// their lines to arrive while the rows between are read, few enough that
/// the requests do not wait for each other.
constexpr int32_t kRowsAhead = 8;

/// Mean position of the pixels of `area` that reach the threshold.
void FindCentre(const DibView& frame, Area area, uint32_t threshold, BrightSpot& spot)
{
    const RowKernelSet& kernels = RowKernelsFor(frame.layout);
    const size_t pixelBytes = frame.layout.bytesPerPixel();
    const size_t first = size_t(area.x0) * pixelBytes;
    const size_t bytes = size_t(area.x1 - area.x0) * pixelBytes;
    // The rows are read in the order they lie in memory (a capture read in
    // place lies top row first), which the hardware's prefetchers follow;
    // the sums do not depend on the order.
    const int32_t rows = area.y1 - area.y0;
    const auto rowAt = [&](int32_t i) { return frame.topDown ? area.y1 - 1 - i : area.y0 + i; };
    for (int32_t i = 0; i < std::min(rows, kRowsAhead); ++i)
        PrefetchBytes(frame.row(rowAt(i)) + first, bytes);
    int64_t n = 0, sx = 0, sy = 0;
    for (int32_t i = 0; i < rows; ++i) {
        if (i + kRowsAhead < rows)
            PrefetchBytes(frame.row(rowAt(i + kRowsAhead)) + first, bytes);
        const int32_t y = rowAt(i);
        const RowMoments moments =
            kernels.brightStretchMoments(frame.row(y), uint32_t(area.x0), uint32_t(area.x1), threshold);
        n += moments.count;
        sx += static_cast<int64_t>(moments.sumX);
        sy += int64_t{moments.count} * y;
    }
    spot.found = n > 0;
    spot.centerX = n ? static_cast<int32_t>(sx / n) : 0;
    spot.centerY = n ? static_cast<int32_t>(sy / n) : 0;
}

/// Brightness of the pixels of the crop window at the centre that reach the
/// threshold.
void SumWindow(const DibView& frame, const SpotSearchParams& params, uint32_t threshold, BrightSpot& spot)
{
    const RowKernelSet& kernels = RowKernelsFor(frame.layout);
    const CropWindow window = CropWindowAround(spot.centerX, spot.centerY, params.cropWidth, params.cropHeight);
    const Area area = Clip(frame, window.Left, window.Top, window.Right, window.Bottom);
    uint64_t sum = 0;
    for (int32_t y = area.y0; y < area.y1 && area.x0 < area.x1; ++y)
        sum += kernels.sumAtThreshold(frame.row(y), uint32_t(area.x0), uint32_t(area.x1), threshold);
    spot.windowSum = static_cast<int64_t>(sum);
}

bool Reaches(const DibView& frame, int32_t x, int32_t y, uint32_t threshold)
{
    const auto column = uint32_t(x);
    return RowKernelsFor(frame.layout).maxBrightness(frame.row(y), column, column + 1) >= threshold;
}

bool RowReaches(const DibView& frame, const Area& area, int32_t y, uint32_t threshold)
{
    return RowKernelsFor(frame.layout).maxBrightness(frame.row(y), uint32_t(area.x0), uint32_t(area.x1)) >=
           threshold;
}

bool ColumnReaches(const DibView& frame, const Area& area, int32_t x, uint32_t threshold)
{
    for (int32_t y = area.y0; y < area.y1; ++y)
        if (Reaches(frame, x, y, threshold))
            return true;
    return false;
}

/// No pixel that reaches the threshold on a side of the search area that is
/// not the frame's own edge.
bool Encloses(const DibView& frame, const Area& area, uint32_t threshold)
{
    if (area.empty())
        return true;
    if (area.x0 > 0 && ColumnReaches(frame, area, area.x0, threshold))
        return false;
    if (area.x1 < frame.width && ColumnReaches(frame, area, area.x1 - 1, threshold))
        return false;
    if (area.y0 > 0 && RowReaches(frame, area, area.y0, threshold))
        return false;
    if (area.y1 < frame.height && RowReaches(frame, area, area.y1 - 1, threshold))
        return false;
    return true;
}

}  // namespace

BrightSpot FindBrightSpot(const DibView& frame, const SpotSearchParams& params)
{
    BrightSpot spot;
    if (frame.width <= 0 || frame.height <= 0)
        return spot;
    const uint32_t threshold = ClampThreshold(params.threshold, frame.layout);
    FindCentre(frame, Area{0, frame.width, 0, frame.height}, threshold, spot);
    SumWindow(frame, params, threshold, spot);
    return spot;
}

BrightSpot FindBrightSpotInWindow(const DibView& frame, int32_t x0, int32_t y0, const SpotSearchParams& params)
{
    BrightSpot spot;
    if (frame.width <= 0 || frame.height <= 0)
        return spot;
    const uint32_t threshold = ClampThreshold(params.threshold, frame.layout);
    const Area search = Clip(frame, x0, y0, int64_t{x0} + std::max(params.searchWidth, 0),
                             int64_t{y0} + std::max(params.searchHeight, 0));
    if (!search.empty())
        FindCentre(frame, search, threshold, spot);
    spot.enclosed = Encloses(frame, search, threshold);
    SumWindow(frame, params, threshold, spot);
    return spot;
}

}  // namespace tessavo
