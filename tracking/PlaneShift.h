#pragma once
/// @file Moving a picture by a fraction of a pixel, to stack frames on one
/// another.

#include <cstdint>

#include "tracking/PlaneFilters.h"

namespace tessavo {

/// out(x, y) = in(x + dx, y + dy) for every pixel of a width × height picture
/// stored row by row, in the picture's own coordinates (x along a row, y from
/// its first row). Between pixels the value is the bicubic (Catmull-Rom,
/// a = −0.5) interpolation of the 4 × 4 neighbours, done as one pass along
/// the rows and one down the columns: it keeps fine detail better than a
/// bilinear blend, which at half a pixel is a [½ ½] blur, and reproduces
/// the picture exactly at a whole-pixel shift. Beyond the edges the edge
/// values repeat. `in` and `out` must not overlap; width, height ≥ 1;
/// dx and dy finite.
void ShiftPlane(const float* in, float* out, int32_t width, int32_t height, double dx, double dy,
                FilterScratch& scratch);

}  // namespace tessavo
