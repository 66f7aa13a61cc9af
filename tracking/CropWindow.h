#pragma once
/// @file The crop window: the one block of cropWidth × cropHeight pixels
/// around a centre that the window sum measures, the search window widens,
/// the crop cuts and the preview frames.
///
/// Frame-buffer coordinates: columns from the left, rows from the bottom row.
/// For centre (cx, cy) the window covers columns cx − (cropWidth − 1) / 2 …
/// that + cropWidth − 1 and rows cy − (cropHeight − 1) / 2 … that +
/// cropHeight − 1 (divisions truncate toward zero). With an even size the
/// centre pixel is the crop's (cropWidth / 2 − 1, cropHeight / 2 − 1): the
/// floored mean lies half a pixel below the true centre on average, which so
/// comes to the crop's middle. With an odd size the centre pixel is the
/// crop's middle pixel.

#include <cstdint>

namespace tessavo {

/// Left and Top are the first column and row inside; Right and Bottom are
/// exclusive (Right − Left = cropWidth). 64-bit, so that any 32-bit centre
/// and size fit.
struct CropWindow {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;
    bool operator==(const CropWindow&) const = default;
};

/// The crop window of centre (centerX, centerY). A size of 0 or less gives an
/// empty (or inverted) window.
constexpr CropWindow CropWindowAround(int32_t centerX, int32_t centerY, int32_t cropWidth, int32_t cropHeight)
{
    const int64_t left = int64_t{centerX} - (int64_t{cropWidth} - 1) / 2;
    const int64_t top = int64_t{centerY} - (int64_t{cropHeight} - 1) / 2;
    return CropWindow{left, top, left + cropWidth, top + cropHeight};
}

/// True when the window reaches outside a width × height frame: Left < 0,
/// Top < 0, Right > width or Bottom > height. A window that ends exactly at
/// the frame's edge (Right = width, Bottom = height) is inside.
constexpr bool LeavesFrame(const CropWindow& window, int64_t width, int64_t height)
{
    return window.Left < 0 || window.Top < 0 || window.Right > width || window.Bottom > height;
}

}  // namespace tessavo
