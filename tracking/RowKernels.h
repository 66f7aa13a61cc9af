#pragma once
/// @file The inner loops of the brightness measures, one pixel row at a time.
/// Written as plain counted loops for the compiler to vectorise; on x86-64
/// an AVX2 copy of each is chosen at load time where the processor has it.
/// Pixels are 24-bit B, G, R; brightness is B + G + R.

#include <cstddef>
#include <cstdint>

namespace tessavo {

/// The largest brightness of the row's first `width` pixels.
uint16_t RowMaxBrightness(const uint8_t* row, size_t width);

/// The sum of `bytes` bytes: the row's brightness, all channels together.
uint64_t RowByteSum(const uint8_t* row, size_t bytes);

/// The largest of `bytes` bytes. A pixel whose brightness reaches T has a
/// channel of at least ⌈T / 3⌉: where no byte is that bright, no pixel
/// reaches T, and the brightness of each need not be formed.
uint8_t RowByteMax(const uint8_t* row, size_t bytes);

struct RowMoments {
    uint32_t count = 0;  ///< pixels that reach the threshold
    uint64_t sumX = 0;   ///< their column numbers, summed
};

/// Pixels of columns [x0, x1) that reach `threshold` (brightness ≥ it).
RowMoments RowCentreMoments(const uint8_t* row, uint32_t x0, uint32_t x1, uint16_t threshold);

/// Summed brightness of the pixels of columns [x0, x1) that reach `threshold`.
uint64_t RowSumAtThreshold(const uint8_t* row, uint32_t x0, uint32_t x1, uint16_t threshold);

}  // namespace tessavo

#include "frame/PixelLayout.h"

namespace tessavo {

/// Pixels a stretch holds for brightStretchMoments.
inline constexpr uint32_t kBrightStretch = 64;

/// The same measures for a frame of any sample format, over columns
/// [x0, x1) of a row. A pixel's brightness is the sum of its samples for
/// colour and its one sample for mono and for a mosaic (read as it is, not
/// interpolated); 16-bit samples count as they are.
struct RowKernelSet {
    uint32_t (*maxBrightness)(const uint8_t* row, uint32_t x0, uint32_t x1);
    uint64_t (*brightness)(const uint8_t* row, uint32_t x0, uint32_t x1);
    RowMoments (*centreMoments)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
    uint64_t (*sumAtThreshold)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
    /// centreMoments, with the same counts, of a row taken in stretches of
    /// kBrightStretch pixels from x0 (the last one shorter): a stretch whose
    /// brightest pixel stays below the threshold adds nothing and is only
    /// searched for its maximum, which costs less. A planet covers a small
    /// part of a frame, so most stretches are such. Columns x0 … x1 − 1;
    /// nothing when x1 ≤ x0.
    RowMoments (*brightStretchMoments)(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t threshold);
};

/// The kernels for frames of `layout`; for 8-bit colour, those above.
const RowKernelSet& RowKernelsFor(const PixelLayout& layout);

}  // namespace tessavo
