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

std::vector<PackedDib> CutCrops(const DibView& frame, const CropRect& rect, ChannelMode mode,
                                int32_t cropWidth, int32_t cropHeight)
{
    std::vector<PackedDib> crops;
    const auto width = static_cast<uint32_t>(cropWidth);
    if (mode == ChannelMode::ColourMode) {
        crops.push_back(AllocPackedDib(width, cropHeight, 24));
        if (!crops.back().empty())
            CopyCropRegion(rect, frame, crops.back(), CopyMode::Colour24);
        return crops;
    }
    for (CopyMode plane : {CopyMode::RedPlane, CopyMode::GreenPlane, CopyMode::BluePlane}) {
        crops.push_back(AllocPackedDib(width, cropHeight, 8));
        PackedDib& crop = crops.back();
        if (crop.empty())
            continue;
        FillGreyPalette(crop);
        CopyCropRegion(rect, frame, crop, plane);
    }
    return crops;
}

}  // namespace tessavo
