#include "tracking/PlaneFilters.h"

#include <algorithm>

#include "frame/VectorClones.h"

namespace tessavo {
namespace {

constexpr float kSixteenth = 1.0f / 16.0f;
constexpr float kSeventh = 1.0f / 7.0f;

/// Row y of a plane, y clamped to the plane: the edge row repeats beyond it.
const float* ClampedRow(const float* plane, int32_t width, int32_t height, int32_t y)
{
    y = std::clamp(y, 0, height - 1);
    return plane + static_cast<size_t>(y) * static_cast<size_t>(width);
}

/// `row` holds `pad` free values, `count` values, `pad` free values: the
/// free ones take the first and the last value.
void ReplicateEnds(float* row, size_t pad, size_t count)
{
    std::fill(row, row + pad, row[pad]);
    std::fill(row + pad + count, row + pad + count + pad, row[pad + count - 1]);
}

/// The binomial across five rows, value by value.
TESSAVO_VECTOR_CLONES
void BinomialAcross(const float* const* rows, float* __restrict out, size_t count)
{
    const float* __restrict a = rows[0];
    const float* __restrict b = rows[1];
    const float* __restrict c = rows[2];
    const float* __restrict d = rows[3];
    const float* __restrict e = rows[4];
    for (size_t x = 0; x < count; ++x)
        out[x] = (a[x] + e[x] + 4.0f * (b[x] + d[x]) + 6.0f * c[x]) * kSixteenth;
}

/// The binomial along a row of count + 4 values.
TESSAVO_VECTOR_CLONES
void BinomialAlong(const float* __restrict in, float* __restrict out, size_t count)
{
    for (size_t x = 0; x < count; ++x)
        out[x] = (in[x] + in[x + 4] + 4.0f * (in[x + 1] + in[x + 3]) + 6.0f * in[x + 2]) * kSixteenth;
}

/// sum += add − drop, out = sum / 7, value by value: one step of a running
/// box sum down the columns.
TESSAVO_VECTOR_CLONES
void BoxStep(const float* __restrict add, const float* __restrict drop, float* __restrict sum,
             float* __restrict out, size_t count)
{
    for (size_t x = 0; x < count; ++x) {
        sum[x] += add[x] - drop[x];
        out[x] = sum[x] * kSeventh;
    }
}

/// The box sum across seven rows, value by value, unscaled.
TESSAVO_VECTOR_CLONES
void BoxSumAcross(const float* const* rows, float* __restrict out, size_t count)
{
    const float* __restrict r0 = rows[0];
    const float* __restrict r1 = rows[1];
    const float* __restrict r2 = rows[2];
    const float* __restrict r3 = rows[3];
    const float* __restrict r4 = rows[4];
    const float* __restrict r5 = rows[5];
    const float* __restrict r6 = rows[6];
    for (size_t x = 0; x < count; ++x)
        out[x] = ((r0[x] + r1[x]) + (r2[x] + r3[x])) + ((r4[x] + r5[x]) + r6[x]);
}

/// The box mean along a row of count + 6 values.
TESSAVO_VECTOR_CLONES
void BoxAlong(const float* __restrict in, float* __restrict out, size_t count)
{
    for (size_t x = 0; x < count; ++x)
        out[x] =
            (((in[x] + in[x + 1]) + (in[x + 2] + in[x + 3])) + ((in[x + 4] + in[x + 5]) + in[x + 6])) * kSeventh;
}

/// `rows[k]` = row y − reach + k of `plane`, clamped.
void GatherRows(const float** rows, const float* plane, int32_t width, int32_t height, int32_t y, int32_t reach)
{
    for (int32_t k = 0; k <= 2 * reach; ++k)
        rows[k] = ClampedRow(plane, width, height, y - reach + k);
}

/// One box-7 pass down the columns of `in` into `out` (whole planes). The
/// sum runs down the columns, adding the row entering the box and taking
/// the row leaving it, and starts afresh from seven rows every kRestart
/// rows so that float rounding cannot build up down a tall picture.
void BoxDown(const float* in, float* out, int32_t width, int32_t height, std::vector<float>& sum)
{
    constexpr int32_t kRestart = 32;
    const auto count = static_cast<size_t>(width);
    sum.resize(count);
    const float* rows[7];
    for (int32_t y = 0; y < height; ++y) {
        float* target = out + static_cast<size_t>(y) * count;
        if (y % kRestart == 0) {
            GatherRows(rows, in, width, height, y, 3);
            BoxSumAcross(rows, sum.data(), count);
            std::transform(sum.begin(), sum.end(), target, [](float v) { return v * kSeventh; });
        } else {
            BoxStep(ClampedRow(in, width, height, y + 3), ClampedRow(in, width, height, y - 4), sum.data(), target,
                    count);
        }
    }
}

}  // namespace

void SmoothBinomial(const float* in, float* out, int32_t width, int32_t height, FilterScratch& scratch)
{
    const auto count = static_cast<size_t>(width);
    scratch.row.resize(count + 4);
    const float* rows[5];
    for (int32_t y = 0; y < height; ++y) {
        GatherRows(rows, in, width, height, y, 2);
        BinomialAcross(rows, scratch.row.data() + 2, count);
        ReplicateEnds(scratch.row.data(), 2, count);
        BinomialAlong(scratch.row.data(), out + static_cast<size_t>(y) * count, count);
    }
}

void SmoothWide(const float* g1, float* out, int32_t width, int32_t height, FilterScratch& scratch)
{
    const auto count = static_cast<size_t>(width);
    scratch.plane.resize(count * static_cast<size_t>(height));
    scratch.row.resize(count + 6);
    scratch.row2.resize(count + 6);
    // Both passes down the columns, whole planes (the second into `out`),
    // then both along the rows, a row at a time in place.
    BoxDown(g1, scratch.plane.data(), width, height, scratch.sum);
    BoxDown(scratch.plane.data(), out, width, height, scratch.sum);
    for (int32_t y = 0; y < height; ++y) {
        float* row = out + static_cast<size_t>(y) * count;
        std::copy(row, row + count, scratch.row.data() + 3);
        ReplicateEnds(scratch.row.data(), 3, count);
        BoxAlong(scratch.row.data(), scratch.row2.data() + 3, count);
        ReplicateEnds(scratch.row2.data(), 3, count);
        BoxAlong(scratch.row2.data(), row, count);
    }
}

}  // namespace tessavo
