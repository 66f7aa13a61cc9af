#pragma once
/// @file Reading the numbers of the window's fields.

#include <cstdint>
#include <string>

#include "run/RunControls.h"

namespace tessavo {

/// A 32-bit signed decimal integer: optional spaces, an optional sign, digits.
/// Throws RunError naming the field and the text when it is not one.
int32_t ReadIntegerField(Edit edit, const std::string& text);

/// A decimal number stored as the nearest 32-bit float. The decimal separator
/// may be a comma or a point (there is no grouping, so either reads one way);
/// an exponent is allowed. Throws RunError naming the field and the text when
/// it is not a finite number a float can hold.
float ReadDecimalField(Edit edit, const std::string& text);

/// An odd value made even by adding one (41 → 42, −3 → −2). Throws RunError
/// naming the field when the result leaves the int32 range.
int32_t MakeEven(Edit edit, int32_t value);

}  // namespace tessavo
