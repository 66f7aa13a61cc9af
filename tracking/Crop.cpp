#include "tracking/Crop.h"

#include <algorithm>
#include <cstring>

namespace tessavo {

std::optional<CropRect> PlaceCrop(const CropPlacement& p)
{
    const int32_t hw = p.cropWidth / 2;
    const int32_t hh = p.cropHeight / 2;
    // 64-bit: a centre near the int32 limits must not wrap.
    const int64_t left = int64_t{p.centerX} - hw + 1;
    const int64_t top = int64_t{p.centerY} - hh + 1;
    const int64_t right = int64_t{p.centerX} + hw - 1;
    const int64_t bottom = int64_t{p.centerY} + hh - 1;

    if (p.dropOutOfBounds &&
        (left < 0 || top < 0 || right > p.frameWidth || bottom > p.frameHeight))
        return std::nullopt;
    if (p.dropOnFall && p.dropFrame)
        return std::nullopt;

    CropRect rect;
    rect.Left = static_cast<int32_t>(std::max<int64_t>(left, 0));
    rect.Top = static_cast<int32_t>(std::max<int64_t>(top, 0));
    rect.Right = static_cast<int32_t>(std::min<int64_t>(right, p.frameWidth));
    rect.Bottom = static_cast<int32_t>(std::min<int64_t>(bottom, p.frameHeight));
    return rect;
}

void CopyCropRegion(const CropRect& rect, const DibView& source, PackedDib& destination,
                    CopyMode mode)
{
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    const size_t columns = size_t(rect.Right - rect.Left);
    const size_t destinationStride = destination.stride();
    uint8_t* out = destination.pixels();
    for (int32_t y = rect.Top; y < rect.Bottom; ++y, out += destinationStride) {
        const uint8_t* in = source.row(y) + 3 * size_t(rect.Left);
        if (mode == CopyMode::Colour24) {
            std::memcpy(out, in, 3 * columns);
            continue;
        }
        // B, G, R order in memory: the red byte is the third.
        const size_t channel = mode == CopyMode::RedPlane ? 2 : mode == CopyMode::GreenPlane ? 1 : 0;
        for (size_t x = 0; x < columns; ++x)
            out[x] = in[3 * x + channel];
    }
}

namespace {

bool HasShape(const PackedDib& dib, int32_t width, int32_t height, uint32_t bitCount)
{
    return !dib.empty() && dib.width() == width && dib.height() == height &&
           dib.bitCount() == bitCount;
}

/// Zeroes every byte of the crop's rows that the copy of `rect` does not
/// write, row padding included.
void ClearAroundCopy(PackedDib& crop, const CropRect& rect, size_t bytesPerPixel)
{
    const size_t stride = crop.stride();
    size_t rows = 0;
    size_t rowBytes = 0;
    if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
        rows = size_t(rect.Bottom - rect.Top);
        rowBytes = bytesPerPixel * size_t(rect.Right - rect.Left);
    }
    uint8_t* pixels = crop.pixels();
    for (size_t y = 0; y < rows; ++y)
        std::memset(pixels + y * stride + rowBytes, 0, stride - rowBytes);
    std::memset(pixels + rows * stride, 0, (size_t(crop.height()) - rows) * stride);
}

}  // namespace

void CutCropsInto(std::vector<PackedDib>& crops, const DibView& frame, const CropRect& rect,
                  ChannelMode mode, int32_t cropWidth, int32_t cropHeight)
{
    const auto width = static_cast<uint32_t>(cropWidth);
    const bool colour = mode == ChannelMode::ColourMode;
    const uint32_t bitCount = colour ? 24 : 8;
    crops.resize(colour ? 1 : 3);
    const CopyMode planes[] = {CopyMode::RedPlane, CopyMode::GreenPlane, CopyMode::BluePlane};
    for (size_t i = 0; i < crops.size(); ++i) {
        PackedDib& crop = crops[i];
        if (HasShape(crop, cropWidth, cropHeight, bitCount)) {
            ClearAroundCopy(crop, rect, bitCount / 8);
        } else {
            crop = AllocPackedDib(width, cropHeight, bitCount);  // zero-filled
            if (crop.empty())
                continue;
            if (!colour)
                FillGreyPalette(crop);
        }
        CopyCropRegion(rect, frame, crop, colour ? CopyMode::Colour24 : planes[i]);
    }
}

std::vector<PackedDib> CutCrops(const DibView& frame, const CropRect& rect, ChannelMode mode,
                                int32_t cropWidth, int32_t cropHeight)
{
    std::vector<PackedDib> crops;
    CutCropsInto(crops, frame, rect, mode, cropWidth, cropHeight);
    return crops;
}

}  // namespace tessavo
