#pragma once
/// @file A fast conversion of 8-bit 4:4:4 YUV pictures (what MJPEG captures
/// made from RGB cameras decode to) to BGR24 that gives exactly the bytes of
/// swscale's exact conversion, which for these formats is a per-pixel
/// formula that swscale evaluates one pixel at a time.

#include <cstdint>
#include <optional>

#include "video/FfmpegHandles.h"

namespace tessavo {

/// The fixed-point factors of swscale's YUV to RGB formula, as it derives
/// them from a context's colour space, range, brightness, contrast and
/// saturation.
struct YuvToBgrFactors {
    int32_t yOffset = 0;
    int32_t yCoeff = 0;
    int32_t v2r = 0;
    int32_t v2g = 0;
    int32_t u2g = 0;
    int32_t u2b = 0;
};

/// The factors swscale uses to convert `format` to BGR24 with `swsFlags`,
/// provided a probe picture holding every (Y, U) and every (Y, V) pair
/// converts to the same bytes both ways; nullopt when it does not (a swscale
/// that computes otherwise), or when `format` is not 8-bit 4:4:4.
std::optional<YuvToBgrFactors> VerifiedYuvFactors(AVPixelFormat format, int swsFlags);

/// Converts one row: `width` samples each of Y, U and V to `width` BGR
/// triples.
void ConvertYuvRow(const YuvToBgrFactors& factors, const uint8_t* y, const uint8_t* u,
                   const uint8_t* v, uint8_t* bgr, int width);

/// True for the formats ConvertYuvRow serves: planar 8-bit 4:4:4, limited
/// or full range.
bool IsYuv444(AVPixelFormat format);

}  // namespace tessavo
