#include "tracking/QualityPlane.h"

#include <algorithm>
#include <cstring>

#include "frame/VectorClones.h"

namespace tessavo {
namespace {

/// Sample `i` of a row, as stored: one byte, or two in the machine's order.
template <typename Sample> [[gnu::always_inline]] inline uint32_t SampleAt(const uint8_t* row, size_t i)
{
    Sample value;
    std::memcpy(&value, row + i * sizeof(Sample), sizeof(Sample));
    return value;
}

// The row loops, one per sample type and pixel size, so that each is a plain
// counted loop the compiler vectorises (and compiles for the wider vector
// units too). The samples are added as integers, exactly, and written out
// as the loop's one statement: a loop over a pixel's samples inside would
// stay scalar at -O2.

template <typename Sample, size_t Samples>
[[gnu::always_inline]] inline void PixelRow(const uint8_t* row, float* __restrict out, size_t count, float scale)
{
    static_assert(Samples == 1 || Samples == 3);
    for (size_t x = 0; x < count; ++x) {
        if constexpr (Samples == 1)
            out[x] = static_cast<float>(SampleAt<Sample>(row, x)) * scale;
        else
            out[x] = static_cast<float>(SampleAt<Sample>(row, 3 * x) + SampleAt<Sample>(row, 3 * x + 1) +
                                        SampleAt<Sample>(row, 3 * x + 2)) *
                     scale;
    }
}

/// Blocks side by side (step 2) or overlapping (step 1).
template <typename Sample, size_t Step>
[[gnu::always_inline]] inline void BlockRow(const uint8_t* low, const uint8_t* high, float* __restrict out,
                                            size_t count, float scale)
{
    for (size_t x = 0; x < count; ++x) {
        const size_t left = Step * x;
        out[x] = static_cast<float>(SampleAt<Sample>(low, left) + SampleAt<Sample>(low, left + 1) +
                                    SampleAt<Sample>(high, left) + SampleAt<Sample>(high, left + 1)) *
                 scale;
    }
}

using PixelKernel = void (*)(const uint8_t*, float*, size_t, float);
using BlockKernel = void (*)(const uint8_t*, const uint8_t*, float*, size_t, float);

TESSAVO_VECTOR_CLONES void Mono8(const uint8_t* r, float* o, size_t n, float s)
{
    PixelRow<uint8_t, 1>(r, o, n, s);
}
TESSAVO_VECTOR_CLONES void Mono16(const uint8_t* r, float* o, size_t n, float s)
{
    PixelRow<uint16_t, 1>(r, o, n, s);
}
TESSAVO_VECTOR_CLONES void Colour8(const uint8_t* r, float* o, size_t n, float s)
{
    PixelRow<uint8_t, 3>(r, o, n, s);
}
TESSAVO_VECTOR_CLONES void Colour16(const uint8_t* r, float* o, size_t n, float s)
{
    PixelRow<uint16_t, 3>(r, o, n, s);
}
TESSAVO_VECTOR_CLONES void Binned8(const uint8_t* l, const uint8_t* h, float* o, size_t n, float s)
{
    BlockRow<uint8_t, 2>(l, h, o, n, s);
}
TESSAVO_VECTOR_CLONES void Binned16(const uint8_t* l, const uint8_t* h, float* o, size_t n, float s)
{
    BlockRow<uint16_t, 2>(l, h, o, n, s);
}
TESSAVO_VECTOR_CLONES void Sliding8(const uint8_t* l, const uint8_t* h, float* o, size_t n, float s)
{
    BlockRow<uint8_t, 1>(l, h, o, n, s);
}
TESSAVO_VECTOR_CLONES void Sliding16(const uint8_t* l, const uint8_t* h, float* o, size_t n, float s)
{
    BlockRow<uint16_t, 1>(l, h, o, n, s);
}

float* OutRow(QualityPlane& into, int32_t y)
{
    return &into.values[static_cast<size_t>(y) * static_cast<size_t>(into.width)];
}

void FillPixels(QualityPlane& into, const DibView& frame, int64_t x0, int64_t y0, float scale)
{
    const bool wide = frame.layout.bytesPerSample == 2;
    const bool colour = frame.layout.kind == SampleKind::Colour;
    const PixelKernel kernel = colour ? (wide ? Colour16 : Colour8) : (wide ? Mono16 : Mono8);
    const size_t first = static_cast<size_t>(x0) * frame.layout.bytesPerPixel();
    for (int32_t y = 0; y < into.height; ++y)
        kernel(frame.row(static_cast<int32_t>(y0 + y)) + first, OutRow(into, y), static_cast<size_t>(into.width),
               scale);
}

void FillBinned(QualityPlane& into, const DibView& frame, int64_t x0, int64_t y0, float scale)
{
    const size_t bytes = frame.layout.bytesPerSample;
    const BlockKernel kernel = bytes == 2 ? Binned16 : Binned8;
    const size_t first = static_cast<size_t>(x0) * bytes;
    for (int32_t y = 0; y < into.height; ++y) {
        const uint8_t* low = frame.row(static_cast<int32_t>(y0 + 2 * y)) + first;
        const uint8_t* high = frame.row(static_cast<int32_t>(y0 + 2 * y + 1)) + first;
        kernel(low, high, OutRow(into, y), static_cast<size_t>(into.width), scale);
    }
}

/// Rows y0 + y and the one above, columns from x0 + x and the one right of
/// it, both stopping at the frame's last pair (width and height ≥ 2).
void FillSliding(QualityPlane& into, const DibView& frame, int64_t x0, int64_t y0, float scale)
{
    const size_t bytes = frame.layout.bytesPerSample;
    const BlockKernel kernel = bytes == 2 ? Sliding16 : Sliding8;
    const int64_t lastX = frame.width - 2, lastY = frame.height - 2;
    // Columns before the frame's last pair; the rest repeat the last pair.
    const auto inside = static_cast<size_t>(std::clamp<int64_t>(lastX + 1 - x0, 0, into.width));
    for (int32_t y = 0; y < into.height; ++y) {
        const auto fy = static_cast<int32_t>(std::min(y0 + y, lastY));
        const uint8_t* low = frame.row(fy);
        const uint8_t* high = frame.row(fy + 1);
        float* out = OutRow(into, y);
        kernel(low + static_cast<size_t>(x0) * bytes, high + static_cast<size_t>(x0) * bytes, out, inside, scale);
        for (size_t x = inside; x < static_cast<size_t>(into.width); ++x)
            kernel(low + static_cast<size_t>(lastX) * bytes, high + static_cast<size_t>(lastX) * bytes, out + x, 1,
                   scale);
    }
}

/// The plane's size: the window inside the frame, halved for binned mosaics;
/// 0 × 0 when nothing is left.
void SizePlane(QualityPlane& into, int64_t width, int64_t height, int64_t step)
{
    into.width = width > 0 ? static_cast<int32_t>(width / step) : 0;
    into.height = height > 0 ? static_cast<int32_t>(height / step) : 0;
    if (into.width == 0 || into.height == 0)
        into.width = into.height = 0;
    into.values.resize(static_cast<size_t>(into.width) * static_cast<size_t>(into.height));
}

}  // namespace

void FillQualityPlane(QualityPlane& into, const DibView& frame, const CropWindow& window, MosaicLuminance mosaic)
{
    const int64_t x0 = std::max<int64_t>(window.Left, 0);
    const int64_t y0 = std::max<int64_t>(window.Top, 0);
    const int64_t x1 = std::min<int64_t>(window.Right, frame.width);
    const int64_t y1 = std::min<int64_t>(window.Bottom, frame.height);
    const bool isMosaic = frame.layout.kind == SampleKind::Mosaic;
    const bool binned = isMosaic && mosaic == MosaicLuminance::Binned;
    const bool sliding = isMosaic && mosaic == MosaicLuminance::Sliding;
    const bool tooSmall = sliding && (frame.width < 2 || frame.height < 2);
    SizePlane(into, tooSmall ? 0 : x1 - x0, tooSmall ? 0 : y1 - y0, binned ? 2 : 1);
    if (into.values.empty())
        return;
    // The mean of a pixel's (or a block's) samples over the largest sample.
    const auto largest = static_cast<float>((1u << frame.layout.significantBits) - 1u);
    const auto count = static_cast<float>(isMosaic ? 4u : frame.layout.samplesPerPixel());
    const float scale = 1.0f / (largest * count);
    if (sliding)
        FillSliding(into, frame, x0, y0, scale);
    else if (binned)
        FillBinned(into, frame, x0, y0, scale);
    else
        FillPixels(into, frame, x0, y0, scale);
}

}  // namespace tessavo
