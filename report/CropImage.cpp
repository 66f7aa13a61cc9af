#include "report/CropImage.h"

#include <algorithm>

namespace tessavo::report {
namespace {

/// Sample `index` of a row, scaled to 8 bits.
uint8_t Sample8(const uint8_t* row, size_t index, const PixelLayout& layout)
{
    if (layout.bytesPerSample == 1)
        return row[index];
    uint16_t value = 0;
    std::copy_n(row + index * 2, 2, reinterpret_cast<uint8_t*>(&value));  // native byte order
    const int shift = std::max(0, static_cast<int>(layout.significantBits) - 8);
    return static_cast<uint8_t>(std::min<uint32_t>(value >> shift, 255));
}

}  // namespace

RgbImage ToRgb(const DibView& view)
{
    RgbImage image;
    if (!view.pixels || view.width <= 0 || view.height <= 0)
        return image;
    const int32_t longer = std::max(view.width, view.height);
    const int32_t step = (longer + kMaxCropSide - 1) / kMaxCropSide;
    image.width = (view.width + step - 1) / step;
    image.height = (view.height + step - 1) / step;
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    const bool colour = view.layout.kind == SampleKind::Colour;
    uint8_t* out = image.rgb.data();
    // DibView::row counts rows from the bottom; the image's first row is the top.
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = view.row(view.height - 1 - y * step);
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t pixel = static_cast<size_t>(x) * static_cast<size_t>(step);
            if (colour) {
                *out++ = Sample8(row, pixel * 3 + 2, view.layout);
                *out++ = Sample8(row, pixel * 3 + 1, view.layout);
                *out++ = Sample8(row, pixel * 3, view.layout);
            } else {
                const uint8_t grey = Sample8(row, pixel, view.layout);
                out = std::fill_n(out, 3, grey);
            }
        }
    }
    return image;
}

}  // namespace tessavo::report
