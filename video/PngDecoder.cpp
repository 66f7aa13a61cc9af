#include "video/PngDecoder.h"

#include <memory>
#include <string>

#include <png.h>

#include "run/RunError.h"

namespace tessavo {

namespace {

struct PngImageFree {
    void operator()(png_image* image) const { png_image_free(image); }
};

}  // namespace

void DecodePng(const uint8_t* data, size_t size, PackedDib& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::unique_ptr<png_image, PngImageFree> reading(&image);
    if (!png_image_begin_read_from_memory(&image, data, size))
        throw RunError(image.message);
    image.format = PNG_FORMAT_BGR;
    // 16-bit files without gamma information are taken as the same encoding
    // as 8-bit ones (how cameras and FFmpeg write them), not as linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    const auto width = static_cast<int32_t>(image.width);
    const auto height = static_cast<int32_t>(image.height);
    if (frame.empty() || frame.width() != width || frame.height() != height ||
        frame.bitCount() != 24) {
        frame = AllocPackedDib(image.width, height, 24);
        if (frame.empty() || height < 0)
            throw RunError("no memory for a " + std::to_string(image.width) + "x" +
                           std::to_string(image.height) + " frame");
    }
    // A negative row stride makes libpng fill the buffer bottom row first.
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, frame.pixels(),
                               -static_cast<png_int_32>(frame.stride()), nullptr))
        throw RunError(image.message);
}

}  // namespace tessavo
