#pragma once
/// @file Whole-frame brightness measures. The brightness of a pixel is
/// B + G + R, 0 … 765, for 8-bit colour; for other sample formats see
/// RowKernelSet (the sum of the samples, or the one sample, as stored). A frame with no pixels (zero or negative
/// width or height) is not scanned: both measures are 0.

#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

/// The brightness of the brightest pixel.
int32_t MaxPixelBrightness(const DibView& frame);

/// The summed brightness of every pixel (64-bit: a 4K frame exceeds 2^31).
int64_t TotalBrightness(const DibView& frame);

}  // namespace tessavo
