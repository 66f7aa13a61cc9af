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

constexpr int32_t kSide = 2 * kShiftReach + 1;

/// Correlations already taken, by shift; NaN where not yet.
class ShiftCache {
public:
    ShiftCache(const float* dog, const QualityReference& ref) : dog_(dog), ref_(ref)
    {
        values_.fill(std::numeric_limits<double>::quiet_NaN());
    }
    double operator()(int32_t sx, int32_t sy)
    {
        double& value = values_[static_cast<size_t>((sy + kShiftReach) * kSide + sx + kShiftReach)];
        if (std::isnan(value))
            value = CorrelationAt(dog_, ref_, sx, sy);
        return value;
    }

private:
    const float* dog_;
    const QualityReference& ref_;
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

ReferenceMatch PeakCorrelation(const float* dog, const QualityReference& ref)
{
    if (ref.empty())
        return {};
    ShiftCache c(dog, ref);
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
    return PeakCorrelation(ws.dog.data(), ref);
}

}  // namespace tessavo
