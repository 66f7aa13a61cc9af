#include "tracking/Crop.h"

#include <algorithm>
#include <cstring>

namespace tessavo {

namespace {

/// The part of `rect` that is copied: source columns [x0, x1) and rows
/// [y0, y1), inside both the source and the destination, landing at
/// destination (x0 − Left, y0 − Top).
struct Block {
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int32_t destinationX = 0, destinationY = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Block CopiedBlock(const CropWindow& rect, int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                  int32_t destinationHeight)
{
    const int64_t x0 = std::max<int64_t>(rect.Left, 0);
    const int64_t y0 = std::max<int64_t>(rect.Top, 0);
    const int64_t x1 = std::min<int64_t>({rect.Right, sourceWidth, rect.Left + destinationWidth});
    const int64_t y1 = std::min<int64_t>({rect.Bottom, sourceHeight, rect.Top + destinationHeight});
    if (x0 >= x1 || y0 >= y1)
        return Block{};
    return Block{int32_t(x0),           int32_t(x1), int32_t(y0), int32_t(y1), int32_t(x0 - rect.Left),
                 int32_t(y0 - rect.Top)};
}

}  // namespace

DropRule DropRuleOf(const CropRequest& request)
{
    if (request.dropOutOfBounds && LeavesFrame(WindowOf(request), request.frameWidth, request.frameHeight))
        return DropRule::OutOfBounds;
    if (request.dropOnFall && request.dropFrame)
        return DropRule::Fall;
    return DropRule::None;
}

std::optional<CropWindow> PlaceCrop(const CropRequest& request)
{
    if (DropRuleOf(request) != DropRule::None)
        return std::nullopt;
    return WindowOf(request);
}

void CopyCropRegion(const CropWindow& rect, const DibView& source, PackedDib& destination, CopyMode mode)
{
    const Block block = CopiedBlock(rect, source.width, source.height, destination.width(), destination.height());
    if (block.empty())
        return;
    const size_t columns = size_t(block.x1 - block.x0);
    const size_t destinationStride = destination.stride();
    const size_t sample = source.layout.bytesPerSample;
    const size_t pixel = source.layout.bytesPerPixel();
    // B, G, R order in memory: the red sample is the third. A frame of one
    // sample a pixel gives that sample to every plane.
    const size_t channel = source.layout.samplesPerPixel() == 1 ? 0
                           : mode == CopyMode::RedPlane         ? 2
                           : mode == CopyMode::GreenPlane       ? 1
                                                                : 0;
    const size_t bytesPerPixel = mode == CopyMode::Colour24 ? pixel : sample;
    uint8_t* out = destination.pixels() + size_t(block.destinationY) * destinationStride +
                   bytesPerPixel * size_t(block.destinationX);
    for (int32_t y = block.y0; y < block.y1; ++y, out += destinationStride) {
        const uint8_t* in = source.row(y) + pixel * size_t(block.x0);
        if (mode == CopyMode::Colour24 || pixel == sample) {
            std::memcpy(out, in, pixel * columns);
            continue;
        }
        if (sample == 1) {
            for (size_t x = 0; x < columns; ++x)
                out[x] = in[3 * x + channel];
            continue;
        }
        for (size_t x = 0; x < columns; ++x)
            std::memcpy(out + sample * x, in + pixel * x + sample * channel, sample);
    }
}

namespace {

bool HasShape(const PackedDib& dib, int32_t width, int32_t height, const PixelLayout& layout)
{
    return !dib.empty() && dib.width() == width && dib.height() == height && dib.bitCount() == layout.bitCount() &&
           dib.layout() == layout;
}

/// Zeroes every byte of the crop's rows that the copy of `rect` from `frame`
/// does not write, row padding included.
void ClearAroundCopy(PackedDib& crop, const DibView& frame, const CropWindow& rect, size_t bytesPerPixel)
{
    const Block block = CopiedBlock(rect, frame.width, frame.height, crop.width(), crop.height());
    const size_t stride = crop.stride();
    const size_t height = size_t(crop.height());
    size_t firstRow = height, endRow = height, before = 0, after = 0;
    if (!block.empty()) {
        firstRow = size_t(block.destinationY);
        endRow = firstRow + size_t(block.y1 - block.y0);
        before = bytesPerPixel * size_t(block.destinationX);
        after = before + bytesPerPixel * size_t(block.x1 - block.x0);
    }
    uint8_t* pixels = crop.pixels();
    std::memset(pixels, 0, firstRow * stride);
    for (size_t y = firstRow; y < endRow; ++y) {
        std::memset(pixels + y * stride, 0, before);
        std::memset(pixels + y * stride + after, 0, stride - after);
    }
    std::memset(pixels + endRow * stride, 0, (height - endRow) * stride);
}

}  // namespace

void CutCropsInto(std::vector<PackedDib>& crops, const DibView& frame, const CropWindow& rect, ChannelMode mode,
                  int32_t cropWidth, int32_t cropHeight)
{
    const auto width = static_cast<uint32_t>(cropWidth);
    const bool colour = mode == ChannelMode::ColourMode;
    // A crop keeps the frame's samples: a plane is one of them, as wide.
    PixelLayout layout = frame.layout;
    if (!colour) {
        layout.kind = SampleKind::Mono;
        layout.pattern = MosaicPattern::RGGB;
    }
    const uint32_t bitCount = layout.bitCount();
    crops.resize(colour ? 1 : 3);
    const CopyMode planes[] = {CopyMode::RedPlane, CopyMode::GreenPlane, CopyMode::BluePlane};
    for (size_t i = 0; i < crops.size(); ++i) {
        PackedDib& crop = crops[i];
        if (HasShape(crop, cropWidth, cropHeight, layout)) {
            ClearAroundCopy(crop, frame, rect, bitCount / 8);
        } else {
            crop = AllocPackedDib(width, cropHeight, bitCount);  // zero-filled
            if (crop.empty())
                continue;
            crop.setLayout(layout);
            if (bitCount == 8)
                FillGreyPalette(crop);
        }
        CopyCropRegion(rect, frame, crop, colour ? CopyMode::Colour24 : planes[i]);
    }
}

CropWindow AlignToMosaic(const CropWindow& rect, int32_t frameHeight, int32_t cropHeight)
{
    // Columns: the crop's left column an even one of the frame.
    const int64_t left = rect.Left & 1;
    // Rows: the crop's top row upright (frame-buffer row Top + cropHeight − 1)
    // an even number of rows below the frame's top row.
    const int64_t up = (int64_t{frameHeight} - (rect.Top + cropHeight)) & 1;
    return CropWindow{rect.Left - left, rect.Top + up, rect.Right - left, rect.Bottom + up};
}

std::vector<PackedDib> CutCrops(const DibView& frame, const CropWindow& rect, ChannelMode mode, int32_t cropWidth,
                                int32_t cropHeight)
{
    std::vector<PackedDib> crops;
    CutCropsInto(crops, frame, rect, mode, cropWidth, cropHeight);
    return crops;
}

}  // namespace tessavo
