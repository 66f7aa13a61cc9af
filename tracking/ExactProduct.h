#pragma once
/// @file Products of an integer and a 32-bit float factor, formed exactly.
///
/// The factor counts with the value the float stores, not the decimal text it
/// was read from: "0,6" is 0.60000002384185791015625 and "1,3" is
/// 1.2999999523162841796875. The product of a 64-bit integer and a float needs
/// up to 88 significant bits, more than a double or the x87 extended type
/// holds, so it is formed in 128-bit integers from the float's integer
/// mantissa and power of two.

#include <cstdint>

namespace tessavo {

/// n × factor, truncated toward zero, clamped to the int32 range. A NaN
/// factor gives 0.
int32_t TruncatedProduct(int64_t n, float factor);

/// ref × factor > sum, compared exactly. Equality is not "greater": a sum
/// that equals the product has not fallen. False for a NaN factor.
bool ProductExceeds(int64_t ref, float factor, int64_t sum);

}  // namespace tessavo
