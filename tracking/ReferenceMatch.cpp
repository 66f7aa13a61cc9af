#include "tracking/ReferenceMatch.h"

#include <algorithm>
#include <cstddef>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "frame/VectorClones.h"
#include "tracking/FrameSharpness.h"
#include "tracking/LaneSums.h"

namespace tessavo {
namespace {

struct ShiftSums {
    double a = 0, aa = 0, ar = 0;
};

/// Σa, Σa² and Σar over the runs, a = dog at the run's pixels moved by
/// `shift` values, r = ref at the run's pixels.
TESSAVO_VECTOR_CLONES
ShiftSums CorrelationSums(const float* dog, const float* ref, size_t width, ptrdiff_t shift, const MaskSpan* spans,
                          size_t count)
{
    LaneSum a, aa, ar;
    for (size_t s = 0; s < count; ++s) {
        const size_t at = static_cast<size_t>(spans[s].y) * width + static_cast<size_t>(spans[s].x0);
        const float* __restrict p = dog + at + shift;
        const float* __restrict r = ref + at;
        const auto n = static_cast<size_t>(spans[s].x1 - spans[s].x0);
        AddRun(a, n, [p](size_t i) { return p[i]; });
        AddRun(aa, n, [p](size_t i) { return p[i] * p[i]; });
        AddRun(ar, n, [p, r](size_t i) { return p[i] * r[i]; });
        if (s % kRunsPerFold == kRunsPerFold - 1) {
            a.Fold();
            aa.Fold();
            ar.Fold();
        }
    }
    return ShiftSums{a.Total(), aa.Total(), ar.Total()};
}

/// Σar over the runs, a = dog at the run's pixels moved by `shift` values.
TESSAVO_VECTOR_CLONES
double ProductSum(const float* dog, const float* ref, size_t width, ptrdiff_t shift, const MaskSpan* spans,
                  size_t count)
{
    LaneSum ar;
    for (size_t s = 0; s < count; ++s) {
        const size_t at = static_cast<size_t>(spans[s].y) * width + static_cast<size_t>(spans[s].x0);
        const float* __restrict p = dog + at + shift;
        const float* __restrict r = ref + at;
        AddRun(ar, static_cast<size_t>(spans[s].x1 - spans[s].x0), [p, r](size_t i) { return p[i] * r[i]; });
        if (s % kRunsPerFold == kRunsPerFold - 1)
            ar.Fold();
    }
    return ar.Total();
}

/// Running sums of D and D² along every row: (width + 1) values a row,
/// sums[y (width + 1) + x] = Σ over the row's first x values.
void RowRunningSums(const float* dog, int32_t width, int32_t height, std::vector<double>& sums,
                    std::vector<double>& squares)
{
    const auto stride = static_cast<size_t>(width) + 1;
    sums.resize(stride * static_cast<size_t>(height));
    squares.resize(sums.size());
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const float* row = dog + y * static_cast<size_t>(width);
        double* sum = &sums[y * stride];
        double* square = &squares[y * stride];
        sum[0] = square[0] = 0;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const double v = row[x];
            sum[x + 1] = sum[x] + v;
            square[x + 1] = square[x] + v * v;
        }
    }
}

/// CorrelationAt from ProductSum and the running sums.
double FastCorrelationAt(const float* dog, const QualityReference& ref, const QualityWorkspace& ws, int32_t sx,
                         int32_t sy)
{
    const auto stride = static_cast<size_t>(ref.width) + 1;
    double a = 0, aa = 0;
    for (const MaskSpan& span : ref.mask) {
        const size_t row = static_cast<size_t>(span.y + sy) * stride;
        const size_t from = row + static_cast<size_t>(span.x0 + sx), to = row + static_cast<size_t>(span.x1 + sx);
        a += ws.rowSums[to] - ws.rowSums[from];
        aa += ws.rowSquareSums[to] - ws.rowSquareSums[from];
    }
    const double ar = ProductSum(dog, ref.dog.data(), static_cast<size_t>(ref.width),
                                 static_cast<ptrdiff_t>(sy) * ref.width + sx, ref.mask.data(), ref.mask.size());
    const double n = ref.pixels;
    const double varA = aa - a * a / n, varR = ref.squareSum - ref.sum * ref.sum / n;
    if (!(varA > 0) || !(varR > 0))
        return 0;
    return (ar - a * ref.sum / n) / std::sqrt(varA * varR);
}

constexpr int32_t kSide = 2 * kShiftReach + 1;

/// Correlations already taken, by shift; NaN where not yet.
class ShiftCache {
public:
    ShiftCache(const float* dog, const QualityReference& ref, const QualityWorkspace& ws)
        : dog_(dog), ref_(ref), ws_(ws)
    {
        values_.fill(std::numeric_limits<double>::quiet_NaN());
    }
    double operator()(int32_t sx, int32_t sy)
    {
        double& value = values_[static_cast<size_t>((sy + kShiftReach) * kSide + sx + kShiftReach)];
        if (std::isnan(value))
            value = FastCorrelationAt(dog_, ref_, ws_, sx, sy);
        return value;
    }

private:
    const float* dog_;
    const QualityReference& ref_;
    const QualityWorkspace& ws_;
    std::array<double, kSide * kSide> values_;
};

/// Where a parabola's top lies from its middle value, and how much higher.
struct Vertex {
    double offset = 0;
    double rise = 0;
};

/// The parabola through c(−1), c(0), c(+1): how far its top lies from 0 and
/// how much higher than c(0) it is; nothing where it does not curve down.
/// A top more than a pixel away (the climb stopped before the peak) is
/// taken a pixel away, on the parabola: one pixel past the values it rests
/// on is as far as it says anything.
Vertex ParabolaTop(double minus, double centre, double plus)
{
    const double curvature = minus - 2 * centre + plus;
    if (!(curvature < 0))
        return {};
    const double t = std::clamp(0.5 * (minus - plus) / curvature, -1.0, 1.0);
    return Vertex{t, t * (plus - minus) / 2 + t * t * curvature / 2};
}

}  // namespace

double CorrelationAt(const float* dog, const QualityReference& ref, int32_t sx, int32_t sy)
{
    const ptrdiff_t shift = static_cast<ptrdiff_t>(sy) * ref.width + sx;
    const ShiftSums s = CorrelationSums(dog, ref.dog.data(), static_cast<size_t>(ref.width), shift,
                                        ref.mask.data(), ref.mask.size());
    const double n = ref.pixels;
    const double varA = s.aa - s.a * s.a / n, varR = ref.squareSum - ref.sum * ref.sum / n;
    if (!(varA > 0) || !(varR > 0))
        return 0;
    return (s.ar - s.a * ref.sum / n) / std::sqrt(varA * varR);
}

ReferenceMatch PeakCorrelation(const float* dog, const QualityReference& ref, QualityWorkspace& ws)
{
    if (ref.empty())
        return {};
    RowRunningSums(dog, ref.width, ref.height, ws.rowSums, ws.rowSquareSums);
    ShiftCache c(dog, ref, ws);
    int32_t cx = 0, cy = 0;
    for (int moves = 0; moves < 3; ++moves) {
        int32_t bx = cx, by = cy;
        double best = c(cx, cy);
        for (int32_t j = -1; j <= 1; ++j)
            for (int32_t i = -1; i <= 1; ++i)
                if (c(cx + i, cy + j) > best) {
                    best = c(cx + i, cy + j);
                    bx = cx + i;
                    by = cy + j;
                }
        if (bx == cx && by == cy)
            break;
        cx = bx;
        cy = by;
    }
    const double centre = c(cx, cy);
    const Vertex alongX = ParabolaTop(c(cx - 1, cy), centre, c(cx + 1, cy));
    const Vertex alongY = ParabolaTop(c(cx, cy - 1), centre, c(cx, cy + 1));
    return ReferenceMatch{centre + alongX.rise + alongY.rise, cx + alongX.offset, cy + alongY.offset, true};
}

void DetailFromSmoothed(QualityWorkspace& ws)
{
    ws.dog.resize(ws.g1.size());
    std::transform(ws.g1.begin(), ws.g1.end(), ws.g3.begin(), ws.dog.begin(), std::minus<>());
}

ReferenceMatch MatchReference(const QualityPlane& plane, const QualityReference& ref, QualityWorkspace& ws)
{
    if (ref.empty() || plane.width != ref.width || plane.height != ref.height)
        return {};
    SmoothPlane(plane, ws);
    DetailFromSmoothed(ws);
    return PeakCorrelation(ws.dog.data(), ref, ws);
}

}  // namespace tessavo
