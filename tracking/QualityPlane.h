#pragma once
/// @file The picture a frame's quality is measured on: one brightness value
/// per position of the crop window, whatever the frame's sample format.

#include <cstdint>
#include <vector>

#include "frame/PackedDib.h"
#include "tracking/CropWindow.h"

namespace tessavo {

/// A grey picture, row by row from the window's first row (the frame's rows
/// from the bottom, as everywhere in tracking/), width × height values.
struct QualityPlane {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> values;

    float at(int32_t x, int32_t y) const { return values[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

/// The part of `window` that lies inside `frame` as one grey picture, at the
/// frame's native depth, scaled so that the largest sample of the layout
/// (2^significantBits − 1) is 1, whatever the depth: a 16-bit frame whose
/// samples are an 8-bit frame's × 257 gives the same plane, to float rounding.
///   - colour: the mean of B, G and R;
///   - mono: the sample;
///   - mosaic: the mean of each 2 × 2 block of the pattern, at half the
///     width and height (a trailing odd column or row left out), so that
///     the filter's pattern is never seen as detail (every 2 × 2 block
///     holds one sample of each of the pattern's four places, wherever it
///     starts).
/// `into` is reused from frame to frame. An empty intersection gives a 0 × 0
/// plane.
void FillQualityPlane(QualityPlane& into, const DibView& frame, const CropWindow& window);

}  // namespace tessavo
