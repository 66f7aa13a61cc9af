/*
 * Shifts a picture by a fraction of a pixel in two passes. TapsOf splits each axis's shift into
 * whole pixels and four Catmull-Rom weights. ShiftRows blends along an edge-padded copy of each
 * row into scratch.plane, and ShiftColumns blends that plane down the columns into out, clamping
 * row indices instead of padding.
 */
#include "tracking/PlaneShift.h"

#include <algorithm>
#include <cmath>

#include "frame/VectorClones.h"

namespace tessavo {
namespace {

/// A shift split into whole pixels and the weights of the samples at
/// whole − 1 … whole + 2.
struct Taps {
    int32_t whole = 0;
    float weight[4] = {};
};

/// Beyond a whole shift of `limit` every sample is an edge value already.
Taps TapsOf(double shift, int32_t limit)
{
    // floor keeps f in [0, 1) for negative shifts too: −1.25 gives whole −2, f 0.75.
    const double whole = std::floor(shift);
    const double f = shift - whole;
    Taps taps;
    // Clamping bounds the padding and the int cast; past ±(width + 1), all four taps already read
    // padding.
    taps.whole = static_cast<int32_t>(std::clamp(whole, -static_cast<double>(limit), static_cast<double>(limit)));
    // The weights sum to 1: f = 0 gives 0, 1, 0, 0 (an exact copy), and f = 0.5 gives −0.0625,
    // 0.5625, 0.5625, −0.0625.
    taps.weight[0] = static_cast<float>((-f * f * f + 2 * f * f - f) / 2);
    taps.weight[1] = static_cast<float>((3 * f * f * f - 5 * f * f + 2) / 2);
    taps.weight[2] = static_cast<float>((-3 * f * f * f + 4 * f * f + f) / 2);
    taps.weight[3] = static_cast<float>((f * f * f - f * f) / 2);
    return taps;
}

TESSAVO_VECTOR_CLONES
void Blend4(const float* __restrict a, const float* __restrict b, const float* __restrict c,
            const float* __restrict d, const float* w, float* __restrict out, size_t count)
{
    const float w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (size_t x = 0; x < count; ++x)
        out[x] = w0 * a[x] + w1 * b[x] + w2 * c[x] + w3 * d[x];
}

void ShiftRows(const float* in, float* out, int32_t width, int32_t height, const Taps& taps,
               std::vector<float>& row)
{
    const auto count = static_cast<size_t>(width);
    // The two extra values on each side cover taps whole − 1 and whole + 2.
    const auto pad = static_cast<size_t>(std::abs(taps.whole) + 2);
    row.resize(count + 2 * pad);
    for (int32_t y = 0; y < height; ++y) {
        const float* source = in + static_cast<size_t>(y) * count;
        float* padded = row.data();
        std::copy(source, source + count, padded + pad);
        std::fill(padded, padded + pad, source[0]);
        std::fill(padded + pad + count, padded + count + 2 * pad, source[count - 1]);
        // out[x] takes padded samples x + whole − 1 … x + whole + 2, all inside the row since
        // |whole| = pad − 2 at most.
        const float* first = padded + pad + taps.whole - 1;
        Blend4(first, first + 1, first + 2, first + 3, taps.weight, out + static_cast<size_t>(y) * count, count);
    }
}

void ShiftColumns(const float* in, float* out, int32_t width, int32_t height, const Taps& taps)
{
    const auto count = static_cast<size_t>(width);
    // Clamping the row index repeats the edge rows, as the padding does along rows.
    const auto row = [&](int32_t y) { return in + static_cast<size_t>(std::clamp(y, 0, height - 1)) * count; };
    for (int32_t y = 0; y < height; ++y) {
        const int32_t first = y + taps.whole - 1;
        Blend4(row(first), row(first + 1), row(first + 2), row(first + 3), taps.weight,
               out + static_cast<size_t>(y) * count, count);
    }
}

}  // namespace

void ShiftPlane(const float* in, float* out, int32_t width, int32_t height, double dx, double dy,
                FilterScratch& scratch)
{
    scratch.plane.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    ShiftRows(in, scratch.plane.data(), width, height, TapsOf(dx, width + 1), scratch.row);
    ShiftColumns(scratch.plane.data(), out, width, height, TapsOf(dy, height + 1));
}

}  // namespace tessavo
