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

    float at(int32_t x, int32_t y) const
    {
        return values[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
};

/// How a mosaic becomes grey. Every 2 × 2 block of the pattern holds one
/// sample of each of its four places, wherever it starts, so the mean of a
/// block never shows the filter's pattern as detail.
enum class MosaicLuminance : uint8_t {
    /// The mean of each 2 × 2 block, blocks side by side: half the width and
    /// height, the noise of neighbouring values independent. For the
    /// single-frame sharpness, whose noise estimate needs that.
    Binned,
    /// The mean of the 2 × 2 block whose lower left sample is each pixel:
    /// full size, neighbouring values share samples. For the comparison with
    /// a reference, which a half-size picture would make depend on where the
    /// crop starts to the sub-pixel.
    Sliding,
};

/// The part of `window` that lies inside `frame` as one grey picture, at the
/// frame's native depth, scaled so that the largest sample of the layout
/// (2^significantBits − 1) is 1, whatever the depth: a 16-bit frame whose
/// samples are an 8-bit frame's × 257 gives the same plane, to float rounding.
///   - colour: the mean of B, G and R;
///   - mono: the sample;
///   - mosaic, Binned: the mean of each 2 × 2 block from the window's first
///     column and row, at half the width and height (a trailing odd column
///     or row left out);
///   - mosaic, Sliding: value (x, y) is the mean of the frame's samples at
///     columns X, X + 1 and rows Y, Y + 1, where X is the window's column x
///     and Y its row y, except that X stops at the frame's width − 2 and Y at
///     its height − 2: a block may take the column or row just past the
///     window, and where the window holds the frame's last column (row) the
///     plane's last column (row) repeats the one before.
///     A frame narrower or lower than 2 gives a 0 × 0 plane.
/// `into` is reused from frame to frame (no allocation once it is large
/// enough). An empty intersection gives a 0 × 0 plane.
void FillQualityPlane(QualityPlane& into, const DibView& frame, const CropWindow& window,
                      MosaicLuminance mosaic = MosaicLuminance::Binned);

}  // namespace tessavo
