#include "video/images/PngDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "frame/RunError.h"
#include "frame/BgrFrameBuffer.h"
#include "video/images/PngImageData.h"

namespace tessavo {

namespace {

struct PngImageFree {
    void operator()(png_image* image) const { png_image_free(image); }
};

/// The gAMA value of sRGB's own curve, which libpng's simplified API leaves
/// as it is; any other makes it correct the samples.
constexpr uint32_t kSrgbGama = 45455;

}  // namespace

void DecodePngWithLibpng(const uint8_t* data, size_t size, PackedDib& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::unique_ptr<png_image, PngImageFree> reading(&image);
    if (!png_image_begin_read_from_memory(&image, data, size))
        throw RunError(ErrorKind::DecodeFrame, image.message);
    image.format = PNG_FORMAT_BGR;
    // 16-bit files without gamma information are taken as the same encoding
    // as 8-bit ones (how cameras and FFmpeg write them), not as linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    FitBgrFrame(frame, image.width, image.height);
    // A negative row stride makes libpng fill the buffer bottom row first.
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, frame.pixels(), -static_cast<png_int_32>(frame.stride()), nullptr))
        throw RunError(ErrorKind::DecodeFrame, image.message);
}

namespace {

/// DecodePngWithLibdeflate on a file whose chunks are read.
bool DecodeEightBit(const uint8_t* data, const std::optional<PngLayout>& layout, PackedDib& frame)
{
    // A file that is not whole after its picture is libpng's, which does
    // not read that far.
    if (!layout || !layout->wellEnded || layout->bitDepth != 8)
        return false;
    const bool grey = layout->colourType == 0;
    const bool palette = layout->colourType == 3;
    if (!grey && !palette && layout->colourType != 2)
        return false;
    // Transparency is laid over black in linear light, and a gamma of its
    // own is corrected, by libpng: those pictures are its own.
    if (layout->transparency || layout->iccProfile || (layout->gamma && *layout->gamma != kSrgbGama))
        return false;
    // A picture no frame can hold is libpng's to refuse, before any memory
    // is asked for.
    if (!DibDescribable(layout->width, layout->height, 24))
        return false;
    const std::optional<PngSamples> samples = InflatePngSamples(*layout, data);
    if (!samples)
        return false;

    // B G R of each palette entry; an index past the palette is not taken.
    const size_t entries = layout->palette.size() / 3;
    std::array<std::array<uint8_t, 3>, 256> bgr{};
    for (size_t i = 0; i < entries; ++i)
        bgr[i] = {layout->palette[3 * i + 2], layout->palette[3 * i + 1], layout->palette[3 * i]};

    FitBgrFrame(frame, layout->width, layout->height);
    const size_t width = layout->width;
    for (uint32_t y = 0; y < layout->height; ++y) {
        uint8_t* out = frame.pixels() + size_t(layout->height - 1 - y) * frame.stride();
        const uint8_t* in = samples->rows + size_t(y) * samples->stride;
        if (grey) {
            for (size_t x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        } else if (palette) {
            for (size_t x = 0; x < width; ++x, out += 3) {
                if (in[x] >= entries)
                    return false;
                std::memcpy(out, bgr[in[x]].data(), 3);
            }
        } else {
            for (size_t x = 0; x < width; ++x, out += 3, in += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    return true;
}

/// DecodePngSignificantBits on a file whose chunks are read.
bool DecodeSignificantBits(const uint8_t* data, const std::optional<PngLayout>& layout, PackedDib& frame)
{
    // What follows the image data is not read: a file cut off after its
    // picture keeps its samples.
    if (!layout || layout->bitDepth != 16 || !layout->significantBits || layout->transparency)
        return false;
    const bool grey = layout->colourType == 0;
    if (!grey && layout->colourType != 2)
        return false;
    const std::array<uint8_t, 3>& sbit = *layout->significantBits;
    // Each of the chunk's values must be a depth the samples can have.
    for (const uint8_t b : sbit)
        if (b < 1 || b > 16)
            return false;
    const int bits = std::max({sbit[0], sbit[1], sbit[2]});

    const PixelLayout pixels = PixelLayout::Of(grey ? SampleKind::Mono : SampleKind::Colour, 2, uint8_t(bits));
    // A picture no frame can hold is libpng's to refuse, before any memory
    // is asked for.
    if (!DibDescribable(layout->width, layout->height, pixels.bitCount()))
        return false;
    const std::optional<PngSamples> samples = InflatePngSamples(*layout, data);
    if (!samples)
        return false;
    if (frame.empty() || frame.width() != int32_t(layout->width) || frame.height() != int32_t(layout->height) ||
        frame.bitCount() != pixels.bitCount()) {
        frame = AllocPackedDib(layout->width, int32_t(layout->height), pixels.bitCount());
        if (frame.empty())
            return false;
    }
    frame.setLayout(pixels);
    const size_t count = size_t(layout->width) * pixels.samplesPerPixel();
    const int shift = 16 - bits;
    for (uint32_t y = 0; y < layout->height; ++y) {
        const uint8_t* in = samples->rows + size_t(y) * samples->stride;
        auto* out = reinterpret_cast<uint16_t*>(frame.pixels() + size_t(layout->height - 1 - y) * frame.stride());
        for (size_t i = 0; i < count; ++i) {
            // Colour goes B, G, R: the first and third samples trade places.
            const size_t from = grey ? i : i - i % 3 + (2 - i % 3);
            out[i] = uint16_t((unsigned(in[2 * from]) << 8 | in[2 * from + 1]) >> shift);
        }
    }
    return true;
}

}  // namespace

bool DecodePngWithLibdeflate(const uint8_t* data, size_t size, PackedDib& frame)
{
    return DecodeEightBit(data, ReadPngLayout(data, size), frame);
}

bool DecodePngSignificantBits(const uint8_t* data, size_t size, PackedDib& frame)
{
    return DecodeSignificantBits(data, ReadPngLayout(data, size), frame);
}

void DecodePng(const uint8_t* data, size_t size, PackedDib& frame)
{
    const std::optional<PngLayout> layout = ReadPngLayout(data, size);
    if (DecodeSignificantBits(data, layout, frame) || DecodeEightBit(data, layout, frame))
        return;
    DecodePngWithLibpng(data, size, frame);
}

}  // namespace tessavo
