/*
 * Estimates white-noise variance over mask runs by Immerkaer's method. For each run,
 * DownDifferences fills a scratch row with vertical second differences, one extra column on each
 * side. AbsImmerkaerSum takes horizontal second differences of those and sums their absolute
 * values in float lanes. ImmerkaerNoiseVariance turns the mean into σ and squares it.
 */
#include "tracking/NoiseEstimate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/VectorClones.h"
#include "tracking/LaneSums.h"

namespace tessavo {
namespace {

const float* Row(const float* x, size_t width, int32_t height, int32_t y)
{
    // Clamping the row replicates the top and bottom rows for runs on those edges.
    return x + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width;
}

/// column[k] = the second difference down the column span.x0 − 1 + k, the
/// columns clamped to the picture: x1 − x0 + 2 values.
[[gnu::always_inline]] inline void DownDifferences(const float* x, int32_t width, int32_t height,
                                                   const MaskSpan& span, float* __restrict column)
{
    const auto w = static_cast<size_t>(width);
    const int32_t first = std::max(span.x0 - 1, 0);
    const int32_t last = std::min(span.x1, width - 1);
    const float* __restrict up = Row(x, w, height, span.y - 1) + first;
    const float* __restrict mid = Row(x, w, height, span.y) + first;
    const float* __restrict low = Row(x, w, height, span.y + 1) + first;
    float* __restrict inside = column + (first - (span.x0 - 1));
    for (int32_t i = 0; i <= last - first; ++i)
        inside[i] = up[i] - 2.0f * mid[i] + low[i];
    // Column −1 does not exist, so column 0's value is copied in its place. This replicates the
    // left edge; the right edge is handled likewise below.
    if (span.x0 == 0)
        column[0] = column[1];
    if (span.x1 == width)
        column[span.x1 - span.x0 + 1] = column[span.x1 - span.x0];
}

/// Σ |N · X| over the runs.
TESSAVO_VECTOR_CLONES
double AbsImmerkaerSum(const float* x, int32_t width, int32_t height, const MaskSpan* spans, size_t count,
                       float* column)
{
    LaneSum sum;
    for (size_t s = 0; s < count; ++s) {
        DownDifferences(x, width, height, spans[s], column);
        const float* __restrict v = column;
        AddRun(sum, static_cast<size_t>(spans[s].x1 - spans[s].x0),
               [v](size_t i) { return std::fabs(v[i] - 2.0f * v[i + 1] + v[i + 2]); });
        if (s % kRunsPerFold == kRunsPerFold - 1)
            sum.Fold();
    }
    return sum.Total();
}

}  // namespace

double ImmerkaerNoiseVariance(const float* x, int32_t width, int32_t height, const std::vector<MaskSpan>& spans,
                              std::vector<float>& scratch)
{
    // Room for x1 − x0 + 2 values of the widest possible run.
    scratch.resize(static_cast<size_t>(width) + 2);
    const double sum = AbsImmerkaerSum(x, width, height, spans.data(), spans.size(), scratch.data());
    const uint64_t pixels = SpanPixels(spans);
    if (pixels == 0)
        return 0;
    // Inverts mean |N · X| = 6σ / √(π/2), so σ = √(π/2) / 6 × the mean.
    const double sigma = std::sqrt(std::numbers::pi / 2) / 6 * sum / static_cast<double>(pixels);
    return sigma * sigma;
}

}  // namespace tessavo
