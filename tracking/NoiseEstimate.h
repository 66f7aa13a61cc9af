#pragma once
/// @file How much white noise a picture carries, from the picture alone.

#include <cstdint>
#include <vector>

#include "tracking/MaskSpans.h"

namespace tessavo {

/// The noise variance σn² over the runs by Immerkaer's estimator: the 3 × 3
/// operator N = [1 −2 1]ᵀ ⊗ [1 −2 1] cancels smooth shading and leaves
/// noise, and for white noise of variance σ² the mean of |N · X| is
/// 6 σ / √(π/2) (N's rows and columns replicate the picture's edges).
/// In the picture's units squared; 0 when the runs are empty. `x` is width ×
/// height values row by row; `scratch` is reused (width + 2 values).
double ImmerkaerNoiseVariance(const float* x, int32_t width, int32_t height, const std::vector<MaskSpan>& spans,
                              std::vector<float>& scratch);

}  // namespace tessavo
