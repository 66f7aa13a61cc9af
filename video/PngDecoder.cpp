#include "video/PngDecoder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <png.h>
#include <spng.h>

#include "frame/RunError.h"
#include "video/BgrFrameBuffer.h"

namespace tessavo {

namespace {

struct PngImageFree {
    void operator()(png_image* image) const { png_image_free(image); }
};

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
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

bool DecodePngWithSpng(const uint8_t* data, size_t size, PackedDib& frame)
{
    std::unique_ptr<spng_ctx, SpngFree> owner(spng_ctx_new(0));
    spng_ctx* ctx = owner.get();
    spng_ihdr ihdr{};
    if (!ctx || spng_set_png_buffer(ctx, data, size) != 0 || spng_get_ihdr(ctx, &ihdr) != 0)
        return false;
    if (ihdr.bit_depth != 8 || ihdr.interlace_method != SPNG_INTERLACE_NONE)
        return false;
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    if (!grey && ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR && ihdr.color_type != SPNG_COLOR_TYPE_INDEXED)
        return false;
    // Transparency is laid over black in linear light, and a gamma of its
    // own is corrected, by libpng: those pictures are its own.
    spng_trns trns{};
    uint32_t gama = 0;
    if (spng_get_trns(ctx, &trns) != SPNG_ECHUNKAVAIL)
        return false;
    if (const int got = spng_get_gama_int(ctx, &gama); got != SPNG_ECHUNKAVAIL && (got != 0 || gama != kSrgbGama))
        return false;
    spng_iccp iccp{};
    if (spng_get_iccp(ctx, &iccp) != SPNG_ECHUNKAVAIL)
        return false;

    const int format = grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
    if (spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE) != 0)
        return false;
    FitBgrFrame(frame, ihdr.width, ihdr.height);
    const size_t width = ihdr.width;
    std::vector<uint8_t> row((grey ? 1 : 3) * width);
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const int ret = spng_decode_row(ctx, row.data(), row.size());
        if (ret != 0 && !(ret == SPNG_EOI && y + 1 == ihdr.height))
            return false;
        uint8_t* out = frame.pixels() + size_t(ihdr.height - 1 - y) * frame.stride();
        const uint8_t* in = row.data();
        if (grey)
            for (size_t x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        else
            for (size_t x = 0; x < width; ++x, out += 3, in += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
    }
    // The chunks after the picture up to IEND, as libpng reads them: a file
    // cut off after its last row fails the same way with either library.
    return spng_decode_chunks(ctx) == 0;
}

bool DecodePngSignificantBits(const uint8_t* data, size_t size, PackedDib& frame)
{
    std::unique_ptr<spng_ctx, SpngFree> owner(spng_ctx_new(0));
    spng_ctx* ctx = owner.get();
    spng_ihdr ihdr{};
    if (!ctx || spng_set_png_buffer(ctx, data, size) != 0 || spng_get_ihdr(ctx, &ihdr) != 0)
        return false;
    const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    if (ihdr.bit_depth != 16 || (!grey && ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR))
        return false;
    spng_sbit sbit{};
    spng_trns trns{};
    if (spng_get_sbit(ctx, &sbit) != 0 || spng_get_trns(ctx, &trns) != SPNG_ECHUNKAVAIL)
        return false;
    const int bits = grey ? sbit.grayscale_bits : std::max({sbit.red_bits, sbit.green_bits, sbit.blue_bits});
    if (bits < 1 || bits > 16)
        return false;

    const PixelLayout layout = PixelLayout::Of(grey ? SampleKind::Mono : SampleKind::Colour, 2, uint8_t(bits));
    // A picture no frame can hold is libpng's to refuse, before any memory
    // is asked for.
    if (!DibDescribable(ihdr.width, ihdr.height, layout.bitCount()))
        return false;
    // The PNG's own layout in host byte order: G, or R G B.
    size_t bytes = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_PNG, &bytes) != 0)
        return false;
    std::vector<uint16_t> image;
    try {
        image.resize(bytes / 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (spng_decode_image(ctx, image.data(), bytes, SPNG_FMT_PNG, 0) != 0)
        return false;
    if (frame.empty() || frame.width() != int32_t(ihdr.width) || frame.height() != int32_t(ihdr.height) ||
        frame.bitCount() != layout.bitCount()) {
        frame = AllocPackedDib(ihdr.width, int32_t(ihdr.height), layout.bitCount());
        if (frame.empty())
            return false;
    }
    frame.setLayout(layout);
    const size_t samples = size_t(ihdr.width) * layout.samplesPerPixel();
    const int shift = 16 - bits;
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const uint16_t* in = image.data() + size_t(y) * samples;
        auto* out = reinterpret_cast<uint16_t*>(frame.pixels() + size_t(ihdr.height - 1 - y) * frame.stride());
        for (size_t i = 0; i < samples; ++i) {
            // Colour goes B, G, R: the first and third samples trade places.
            const size_t from = grey ? i : i - i % 3 + (2 - i % 3);
            out[i] = uint16_t(in[from] >> shift);
        }
    }
    return true;
}

void DecodePng(const uint8_t* data, size_t size, PackedDib& frame)
{
    if (DecodePngSignificantBits(data, size, frame))
        return;
    if (!DecodePngWithSpng(data, size, frame))
        DecodePngWithLibpng(data, size, frame);
}

}  // namespace tessavo
