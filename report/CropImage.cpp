/*
 * Turns crops into the report's 8-bit, top-first RGB, and copies them compactly, both with the
 * same subsampling step. CopyCrop stores raw rows in the crop's own layout so that a copy is cheap
 * to take. ToRgb later walks any DibView, including a CropCopy's view, row by row through
 * RowToRgb. RowToRgb picks a loop by sample depth, samples per pixel and step.
 */
#include "report/CropImage.h"

#include <algorithm>
#include <cstring>

namespace tessavo::report {
namespace {

/// Sample `index` of a row, scaled to 8 bits.
uint8_t Sample8(const uint8_t* row, size_t index, const PixelLayout& layout)
{
    if (layout.bytesPerSample == 1)
        return row[index];
    uint16_t value = 0;
    // The two bytes are copied one by one, because the row need not be aligned for uint16_t.
    std::copy_n(row + index * 2, 2, reinterpret_cast<uint8_t*>(&value));  // native byte order
    // Keeps the top 8 significant bits: with 12 significant bits the shift is 4, so 4095 becomes
    // 255. The min caps values that exceed the declared bits.
    const int shift = std::max(0, static_cast<int>(layout.significantBits) - 8);
    return static_cast<uint8_t>(std::min<uint32_t>(value >> shift, 255));
}

}  // namespace

namespace {

/// One row of `width` pixels from every `step`-th pixel of `row`; 8-bit
/// samples are copied as they are (the usual crop, kept fast), deeper ones
/// scaled.
void RowToRgb(const uint8_t* __restrict row, int32_t width, int32_t step, const PixelLayout& layout,
              uint8_t* __restrict out)
{
    const size_t samples = layout.samplesPerPixel();
    const size_t stride = samples * static_cast<size_t>(step);
    if (layout.bytesPerSample == 1 && samples == 3 && step == 1) {
        // The common crop: BGR to RGB, a shuffle the compiler vectorises.
        for (size_t i = 0; i < static_cast<size_t>(width) * 3; i += 3) {
            out[i] = row[i + 2];
            out[i + 1] = row[i + 1];
            out[i + 2] = row[i];
        }
    } else if (layout.bytesPerSample == 1 && samples == 3) {
        for (int32_t x = 0; x < width; ++x, row += stride, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
    } else if (layout.bytesPerSample == 1) {
        // Any other 8-bit layout takes each pixel's first sample and copies it into all three
        // channels.
        for (int32_t x = 0; x < width; ++x, row += stride, out += 3)
            out[0] = out[1] = out[2] = row[0];
    } else if (samples == 3) {
        // Deeper samples are indexed from the row start rather than by moving the pointer, because
        // Sample8 does the two-byte scaling of the index itself.
        for (int32_t x = 0; x < width; ++x, out += 3) {
            const size_t at = static_cast<size_t>(x) * stride;
            out[0] = Sample8(row, at + 2, layout);
            out[1] = Sample8(row, at + 1, layout);
            out[2] = Sample8(row, at, layout);
        }
    } else {
        for (int32_t x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = Sample8(row, static_cast<size_t>(x) * stride, layout);
    }
}

}  // namespace

RgbImage ToRgb(const DibView& view)
{
    RgbImage image;
    if (!view.pixels || view.width <= 0 || view.height <= 0)
        return image;
    const int32_t longer = std::max(view.width, view.height);
    // This is ceiling division: a 1000 × 600 view gets step 4 and becomes 250 × 150, while a view
    // of up to 320 on its longer side keeps step 1.
    const int32_t step = (longer + kMaxCropSide - 1) / kMaxCropSide;
    image.width = (view.width + step - 1) / step;
    image.height = (view.height + step - 1) / step;
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    // DibView::row counts rows from the bottom; the image's first row is the top.
    for (int32_t y = 0; y < image.height; ++y)
        RowToRgb(view.row(view.height - 1 - y * step), image.width, step, view.layout,
                 image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3);
    return image;
}

void CopyCrop(const DibView& view, CropCopy& copy)
{
    // The size is reset first, so that an empty view leaves an empty copy whose layout is still
    // updated.
    copy.width = copy.height = 0;
    copy.layout = view.layout;
    if (!view.pixels || view.width <= 0 || view.height <= 0) {
        copy.bytes.clear();
        return;
    }
    const int32_t longer = std::max(view.width, view.height);
    const int32_t step = (longer + kMaxCropSide - 1) / kMaxCropSide;
    copy.width = (view.width + step - 1) / step;
    copy.height = (view.height + step - 1) / step;
    const size_t pixel = view.layout.bytesPerPixel();
    // Rows are stored packed, without padding, which matches the stride that CropCopy::view
    // computes.
    const size_t rowBytes = static_cast<size_t>(copy.width) * pixel;
    copy.bytes.resize(rowBytes * static_cast<size_t>(copy.height));
    for (int32_t y = 0; y < copy.height; ++y) {
        const uint8_t* row = view.row(view.height - 1 - y * step);
        uint8_t* out = copy.bytes.data() + static_cast<size_t>(y) * rowBytes;
        // With step 1, whole rows are copied; otherwise one pixel is taken in every step, the same
        // sites that ToRgb samples.
        if (step == 1) {
            std::memcpy(out, row, rowBytes);
            continue;
        }
        for (int32_t x = 0; x < copy.width; ++x)
            std::memcpy(out + static_cast<size_t>(x) * pixel, row + static_cast<size_t>(x) * step * pixel, pixel);
    }
}

}  // namespace tessavo::report
