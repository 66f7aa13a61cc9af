#pragma once
/// @file The smoothing filters of the quality measure, on float pictures
/// stored row by row (width × height values, no gap between rows):
///   G1 = the binomial [1 4 6 4 1] / 16 along rows and along columns
///        (variance 1 px² each way);
///   G3 = G1 followed by two box-7 passes ([1 … 1] / 7) along rows and two
///        along columns (variance 1 + 4 + 4 = 9 px², σ = 3 px);
///   D  = G1 − G3, a band of detail from about 1 to 3 px that the planet's
///        slow shading and the sky leave out. Its kernel reaches 8 px.
/// Every pass replicates the edge value of its own input beyond the edge, as
/// the numpy model of the measure does ("nearest"), pass after pass.

#include <cstdint>
#include <vector>

namespace tessavo {

/// Row buffers and one plane the filters reuse from call to call; they grow
/// to the largest picture seen and never shrink.
struct FilterScratch {
    std::vector<float> plane;
    std::vector<float> row;
    std::vector<float> row2;
    std::vector<float> sum;
};

/// out = G1 · in. `in` and `out` hold width × height values each and must
/// not overlap; width, height ≥ 1.
void SmoothBinomial(const float* in, float* out, int32_t width, int32_t height, FilterScratch& scratch);

/// out = the two box-7 passes each way applied to `g1` (so G3 · X when `g1`
/// is G1 · X). Same sizes and rules as SmoothBinomial. Down the columns the
/// box sums run (a row in, a row out), restarted every 32 rows so that float
/// rounding stays far below the detail D measures; along the rows they are
/// direct sums of seven values, which vectorise where a running sum along
/// the row could not.
void SmoothWide(const float* g1, float* out, int32_t width, int32_t height, FilterScratch& scratch);

namespace detail {
/// ΣD² over the 2-D kernel, from the 1-D kernels g1 and g3 (17 taps, both
/// centred on tap 8): D = g1 ⊗ g1 − g3 ⊗ g3, so ΣD² = (Σg1²)² − 2 (Σg1·g3)²
/// + (Σg3²)².
constexpr double DogKernelEnergy()
{
    constexpr double binomial[5] = {1.0 / 16, 4.0 / 16, 6.0 / 16, 4.0 / 16, 1.0 / 16};
    double g1[17] = {}, once[11] = {}, g3[17] = {};
    for (int i = 0; i < 5; ++i) {
        g1[6 + i] = binomial[i];
        for (int j = 0; j < 7; ++j)
            once[i + j] += binomial[i] / 7;
    }
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 7; ++j)
            g3[i + j] += once[i] / 7;
    double g1g1 = 0, g1g3 = 0, g3g3 = 0;
    for (int i = 0; i < 17; ++i) {
        g1g1 += g1[i] * g1[i];
        g1g3 += g1[i] * g3[i];
        g3g3 += g3[i] * g3[i];
    }
    return g1g1 * g1g1 - 2 * g1g3 * g1g3 + g3g3 * g3g3;
}
}  // namespace detail

/// The sum of the squares of D's 2-D kernel (0.0540027): white noise of
/// variance σ² adds σ² × this to the mean of D².
inline constexpr double kDogKernelEnergy = detail::DogKernelEnergy();
static_assert(kDogKernelEnergy > 0.0540026 && kDogKernelEnergy < 0.0540028);

}  // namespace tessavo
