#pragma once
/// @file Two percentiles of many values at once, from a histogram.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessavo {

struct PercentilePair {
    double low = 0;
    double high = 0;
};

/// The `qLow` and `qHigh` quantiles (0 … 1, qLow ≤ qHigh) of `count` values
/// (count ≥ 1, all finite) as numpy's percentile gives them (linear between
/// the order statistics around q (count − 1)), each order statistic
/// estimated from a histogram of 4096 bins between the smallest and the
/// largest value, the values of a bin taken as spread evenly over it: within
/// 1/4096 of the values' range of the true one, and scaled with the values
/// when every value is scaled by the same factor (up to float rounding).
/// All values equal: both are that value. `histogram` is scratch, reused.
PercentilePair EstimatePercentiles(const float* values, size_t count, double qLow, double qHigh,
                                   std::vector<uint32_t>& histogram);

}  // namespace tessavo
