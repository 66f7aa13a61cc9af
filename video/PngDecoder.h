#pragma once
/// @file PNG files to 24-bit bottom-up frames, through libpng's simplified API.

#include <cstddef>
#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

/// Decodes the PNG in `data` (grey, palette, 16-bit, with alpha, interlaced)
/// into `frame` as 24-bit bottom-up BGR at its own size, replacing `frame`
/// with AllocPackedDib(width, height, 24) unless it already has that size.
/// Transparent pixels are laid over black. Throws RunError with libpng's
/// message (the caller adds the file).
void DecodePng(const uint8_t* data, size_t size, PackedDib& frame);

}  // namespace tessavo
