/*
 * Turns rows of 0/1 mask bytes into runs and sums plane values over those runs. Each sum kernel
 * walks the runs in order and adds each run's values into sixteen float lanes through AddRun. It
 * folds the lanes into a double every kRunsPerFold runs and returns the double total. The public
 * functions only convert the width and pass the vector's data and size.
 */
#include "tracking/MaskSpans.h"

#include <algorithm>
#include <cstring>

#include "frame/VectorClones.h"
#include "tracking/LaneSums.h"

namespace tessavo {
namespace {

size_t Offset(const MaskSpan& span, size_t width)
{
    return static_cast<size_t>(span.y) * width + static_cast<size_t>(span.x0);
}

size_t Length(const MaskSpan& span) { return static_cast<size_t>(span.x1 - span.x0); }

TESSAVO_VECTOR_CLONES
double SumKernel(const float* plane, size_t width, const MaskSpan* spans, size_t count)
{
    LaneSum sum;
    for (size_t s = 0; s < count; ++s) {
        // __restrict tells the compiler that the run's values alias nothing else, so AddRun's lane
        // loop can be vectorised.
        const float* __restrict v = plane + Offset(spans[s], width);
        AddRun(sum, Length(spans[s]), [v](size_t i) { return v[i]; });
        // Folds after runs s = 15, 31, …, so each lane sums at most sixteen runs' values before
        // they move into the double.
        if (s % kRunsPerFold == kRunsPerFold - 1)
            sum.Fold();
    }
    return sum.Total();
}

TESSAVO_VECTOR_CLONES
double SquareSumKernel(const float* plane, size_t width, const MaskSpan* spans, size_t count)
{
    LaneSum sum;
    for (size_t s = 0; s < count; ++s) {
        const float* __restrict v = plane + Offset(spans[s], width);
        AddRun(sum, Length(spans[s]), [v](size_t i) { return v[i] * v[i]; });
        if (s % kRunsPerFold == kRunsPerFold - 1)
            sum.Fold();
    }
    return sum.Total();
}

TESSAVO_VECTOR_CLONES
double DifferenceSquareSumKernel(const float* a, const float* b, size_t width, const MaskSpan* spans, size_t count)
{
    LaneSum sum;
    for (size_t s = 0; s < count; ++s) {
        const float* __restrict p = a + Offset(spans[s], width);
        const float* __restrict q = b + Offset(spans[s], width);
        AddRun(sum, Length(spans[s]), [p, q](size_t i) {
            const float d = p[i] - q[i];
            return d * d;
        });
        if (s % kRunsPerFold == kRunsPerFold - 1)
            sum.Fold();
    }
    return sum.Total();
}

}  // namespace

uint64_t SpanPixels(const std::vector<MaskSpan>& spans)
{
    uint64_t count = 0;
    for (const MaskSpan& span : spans)
        count += Length(span);
    return count;
}

double SpanSum(const float* plane, int32_t width, const std::vector<MaskSpan>& spans)
{
    return SumKernel(plane, static_cast<size_t>(width), spans.data(), spans.size());
}

double SpanSquareSum(const float* plane, int32_t width, const std::vector<MaskSpan>& spans)
{
    return SquareSumKernel(plane, static_cast<size_t>(width), spans.data(), spans.size());
}

double SpanDifferenceSquareSum(const float* a, const float* b, int32_t width, const std::vector<MaskSpan>& spans)
{
    return DifferenceSquareSumKernel(a, b, static_cast<size_t>(width), spans.data(), spans.size());
}

void AppendRowSpans(const uint8_t* row, int32_t width, int32_t y, std::vector<MaskSpan>& spans)
{
    // memchr finds the edges of the runs a vector at a time: most rows are
    // sky, without a run, or one run across a disc.
    const uint8_t* end = row + width;
    for (const uint8_t* p = row; p < end;) {
        const auto* start = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
        if (!start)
            return;
        // The run ends at the next 0 byte, or at the row's end when none follows. p moves there,
        // so the next search starts past the run. For the bytes 0 1 1 0 1 the spans are [1, 3) and
        // [4, 5).
        const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(end - start)));
        p = zero ? zero : end;
        spans.push_back(MaskSpan{y, static_cast<int32_t>(start - row), static_cast<int32_t>(p - row)});
    }
}

void ClipSpans(std::vector<MaskSpan>& spans, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    size_t kept = 0;
    // Each run is copied and cut to the column range. It is written back over the front of the
    // vector only when its row lies in [y0, y1) and it is not empty. This keeps the row order in
    // place with no second vector.
    for (MaskSpan span : spans) {
        span.x0 = std::max(span.x0, x0);
        span.x1 = std::min(span.x1, x1);
        if (span.y >= y0 && span.y < y1 && span.x0 < span.x1)
            spans[kept++] = span;
    }
    spans.resize(kept);
}

}  // namespace tessavo
