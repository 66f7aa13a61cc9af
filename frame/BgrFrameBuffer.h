#pragma once
/// @file The 24-bit frame buffer a decoder fills, made to a picture's size.

#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

/// Makes `frame` a 24-bit bottom-up buffer of width × height, keeping it when
/// it already is one. Throws RunError (reason only, the caller adds the file)
/// when a frame of that size cannot exist, being over 4 GiB or of a side
/// beyond 2^31 − 1, and when the memory cannot be had.
void FitBgrFrame(PackedDib& frame, int64_t width, int64_t height);

}  // namespace tessavo
