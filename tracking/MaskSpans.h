#pragma once
/// @file A mask over a picture as runs of pixels along its rows, and the sums
/// the quality measure takes over it. Runs let every sum walk contiguous
/// values, with no test per pixel, and skip the sky.

#include <cstdint>
#include <vector>

namespace tessavo {

/// Pixels x0 … x1 − 1 of row y (x0 < x1), in a picture's own coordinates.
struct MaskSpan {
    int32_t y = 0;
    int32_t x0 = 0;
    int32_t x1 = 0;
};

/// How many pixels the runs hold.
uint64_t SpanPixels(const std::vector<MaskSpan>& spans);

/// Σ v over the runs, of a picture `width` values wide stored row by row.
/// Summed in float lanes over a few runs at a time and in double beyond
/// (LaneSums.h).
double SpanSum(const float* plane, int32_t width, const std::vector<MaskSpan>& spans);

/// Σ v² over the runs, likewise.
double SpanSquareSum(const float* plane, int32_t width, const std::vector<MaskSpan>& spans);

/// Σ (a − b)² over the runs: the energy of D = a − b without forming D.
double SpanDifferenceSquareSum(const float* a, const float* b, int32_t width, const std::vector<MaskSpan>& spans);

/// Appends the runs of the bytes of `row` (width bytes, each 0 or 1) that
/// are 1, as row y.
void AppendRowSpans(const uint8_t* row, int32_t width, int32_t y, std::vector<MaskSpan>& spans);

/// The runs cut to columns [x0, x1) and rows [y0, y1); runs left empty go.
void ClipSpans(std::vector<MaskSpan>& spans, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace tessavo
