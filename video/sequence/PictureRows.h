#pragma once
/// @file A frame's rows as picture files store them.

#include <cstdint>
#include <vector>

#include "frame/PackedDib.h"

namespace tessavo {

/// The frame's samples top row first, rows unpadded, colour in the order
/// R, G, B, 16-bit samples in the machine's order, each shifted left by
/// `shift` bits.
std::vector<uint8_t> RgbRowsTopFirst(const PackedDib& frame, int shift = 0);

}  // namespace tessavo
