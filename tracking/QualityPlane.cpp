#include "tracking/QualityPlane.h"

#include <algorithm>
#include <cstring>

namespace tessavo {
namespace {

/// Sample `i` of a row, as stored: one byte, or two in the machine's order.
template <typename Sample>
float SampleAt(const uint8_t* row, size_t i)
{
    Sample value;
    std::memcpy(&value, row + i * sizeof(Sample), sizeof(Sample));
    return static_cast<float>(value);
}

template <typename Sample>
void FillPixels(QualityPlane& into, const DibView& frame, int64_t x0, int64_t y0, float scale)
{
    const size_t samples = frame.layout.samplesPerPixel();
    for (int32_t y = 0; y < into.height; ++y) {
        const uint8_t* row = frame.row(static_cast<int32_t>(y0 + y));
        float* out = &into.values[static_cast<size_t>(y) * static_cast<size_t>(into.width)];
        for (int32_t x = 0; x < into.width; ++x) {
            const size_t first = static_cast<size_t>(x0 + x) * samples;
            float sum = 0;
            for (size_t s = 0; s < samples; ++s)
                sum += SampleAt<Sample>(row, first + s);
            out[x] = sum * scale;
        }
    }
}

template <typename Sample>
void FillBinned(QualityPlane& into, const DibView& frame, int64_t x0, int64_t y0, float scale)
{
    for (int32_t y = 0; y < into.height; ++y) {
        const uint8_t* low = frame.row(static_cast<int32_t>(y0 + 2 * y));
        const uint8_t* high = frame.row(static_cast<int32_t>(y0 + 2 * y + 1));
        float* out = &into.values[static_cast<size_t>(y) * static_cast<size_t>(into.width)];
        for (int32_t x = 0; x < into.width; ++x) {
            const size_t left = static_cast<size_t>(x0 + 2 * x);
            out[x] = (SampleAt<Sample>(low, left) + SampleAt<Sample>(low, left + 1) + SampleAt<Sample>(high, left) +
                      SampleAt<Sample>(high, left + 1)) *
                     scale;
        }
    }
}

}  // namespace

void FillQualityPlane(QualityPlane& into, const DibView& frame, const CropWindow& window)
{
    const int64_t x0 = std::max<int64_t>(window.Left, 0);
    const int64_t y0 = std::max<int64_t>(window.Top, 0);
    const int64_t x1 = std::min<int64_t>(window.Right, frame.width);
    const int64_t y1 = std::min<int64_t>(window.Bottom, frame.height);
    const bool binned = frame.layout.kind == SampleKind::Mosaic;
    const int64_t step = binned ? 2 : 1;
    into.width = x1 > x0 ? static_cast<int32_t>((x1 - x0) / step) : 0;
    into.height = y1 > y0 ? static_cast<int32_t>((y1 - y0) / step) : 0;
    if (into.width == 0 || into.height == 0)
        into.width = into.height = 0;
    into.values.resize(static_cast<size_t>(into.width) * static_cast<size_t>(into.height));
    if (into.values.empty())
        return;
    // The mean of a pixel's (or a block's) samples over the largest sample.
    const auto largest = static_cast<float>((1u << frame.layout.significantBits) - 1u);
    const auto count = static_cast<float>(binned ? 4u : frame.layout.samplesPerPixel());
    const float scale = 1.0f / (largest * count);
    const bool wide = frame.layout.bytesPerSample == 2;
    if (binned)
        wide ? FillBinned<uint16_t>(into, frame, x0, y0, scale) : FillBinned<uint8_t>(into, frame, x0, y0, scale);
    else
        wide ? FillPixels<uint16_t>(into, frame, x0, y0, scale) : FillPixels<uint8_t>(into, frame, x0, y0, scale);
}

}  // namespace tessavo
