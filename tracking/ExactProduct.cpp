#include "tracking/ExactProduct.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tessavo {
namespace {

using Int128 = __int128;

/// Far beyond any int64, yet with room to add one without overflow.
constexpr Int128 kSaturated = Int128{1} << 120;

/// An exact product, split into its part truncated toward zero and whether a
/// fraction was cut off. Magnitudes beyond kSaturated are held as ±kSaturated,
/// which every caller treats alike.
struct ScaledProduct {
    Int128 truncated = 0;
    bool hasFraction = false;
};

int BitLength(Int128 v)
{
    const auto magnitude = static_cast<unsigned __int128>(v < 0 ? -v : v);
    const auto high = static_cast<uint64_t>(magnitude >> 64);
    return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(magnitude));
}

/// n × factor for a finite factor.
ScaledProduct Scale(int64_t n, float factor)
{
    const auto bits = std::bit_cast<uint32_t>(factor);
    const bool negative = bits >> 31;
    const uint32_t exponentBits = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    // factor = mantissa × 2^exponent, mantissa an integer below 2^24.
    const int64_t mantissa = exponentBits ? (fraction | 0x800000) : fraction;
    const int exponent = exponentBits ? static_cast<int>(exponentBits) - 150 : -149;

    Int128 product = Int128{n} * (negative ? -mantissa : mantissa);
    ScaledProduct result;
    if (product == 0)
        return result;
    if (exponent >= 0) {
        if (BitLength(product) + exponent > 119)
            result.truncated = product > 0 ? kSaturated : -kSaturated;
        else
            result.truncated = product * (Int128{1} << exponent);
        return result;
    }
    const int shift = -exponent;
    if (shift >= 127) {  // |product| < 2^88: nothing of it is left above the point
        result.hasFraction = true;
        return result;
    }
    const Int128 divisor = Int128{1} << shift;
    result.truncated = product / divisor;  // truncates toward zero
    result.hasFraction = product % divisor != 0;
    return result;
}

}  // namespace

int32_t TruncatedProduct(int64_t n, float factor)
{
    if (std::isnan(factor))
        return 0;
    Int128 value;
    if (std::isinf(factor))
        value = n == 0 ? 0 : ((n > 0) == (factor > 0) ? kSaturated : -kSaturated);
    else
        value = Scale(n, factor).truncated;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool ProductExceeds(int64_t ref, float factor, int64_t sum)
{
    if (std::isnan(factor))
        return false;
    if (std::isinf(factor)) {
        if (ref == 0)
            return false;  // 0 × ∞ is no number
        return (ref > 0) == (factor > 0);
    }
    // For an integer sum, x > sum exactly when ceil(x) > sum.
    const ScaledProduct x = Scale(ref, factor);
    const bool positive = (ref > 0) == (factor > 0);  // only read when a fraction was cut off
    const Int128 ceiling = x.truncated + (x.hasFraction && positive ? 1 : 0);
    return ceiling > Int128{sum};
}

}  // namespace tessavo
