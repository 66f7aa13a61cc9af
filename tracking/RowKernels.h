#pragma once
/// @file The inner loops of the brightness measures, one pixel row at a time,
/// for a frame of any sample format. Written as plain counted loops for the
/// compiler to vectorise; on x86-64 an AVX-512 or AVX2 copy of each
/// (frame/VectorClones.h) is chosen at load time where the processor has it.

#include <cstdint>

#include "frame/PixelLayout.h"

namespace tessavo {

struct RowMoments {
    uint32_t count = 0;  ///< pixels that reach the threshold
    uint64_t sumX = 0;   ///< their column numbers, summed
};

/// Pixels a stretch holds for brightStretchMoments.
inline constexpr uint32_t kBrightStretch = 64;

/// The measures over columns [x0, x1) of a row (nothing when x1 ≤ x0). A
/// pixel's brightness is the sum of its samples for colour (B + G + R,
/// 0 … 765, for 8-bit colour) and its one sample for mono and for a mosaic
/// (read as it is, not interpolated); 16-bit samples count as they are. A
/// pixel reaches `threshold` when its brightness is ≥ it.
struct RowKernelSet {
    /// The largest brightness.
    uint32_t (*maxBrightness)(const uint8_t* row, uint32_t x0, uint32_t x1);
    /// The summed brightness of every pixel.
    uint64_t (*brightness)(const uint8_t* row, uint32_t x0, uint32_t x1);
    /// The pixels that reach the threshold: their count and columns.
    RowMoments (*centreMoments)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
    /// The summed brightness of the pixels that reach the threshold.
    uint64_t (*sumAtThreshold)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
    /// centreMoments, with the same counts, of a row taken in stretches of
    /// kBrightStretch pixels from x0 (the last one shorter): a stretch whose
    /// brightest pixel stays below the threshold adds nothing and is only
    /// searched for its maximum, which costs less. A planet covers a small
    /// part of a frame, so most stretches are such.
    RowMoments (*brightStretchMoments)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
};

/// The kernels for frames of `layout`.
const RowKernelSet& RowKernelsFor(const PixelLayout& layout);

}  // namespace tessavo
