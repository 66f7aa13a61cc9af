#include "video/PngDecoder.h"

#include <memory>
#include <string>

#include <png.h>

#include "frame/RunError.h"
#include "video/BgrFrameBuffer.h"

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
        throw RunError(ErrorKind::DecodeFrame, image.message);
    image.format = PNG_FORMAT_BGR;
    // 16-bit files without gamma information are taken as the same encoding
    // as 8-bit ones (how cameras and FFmpeg write them), not as linear light.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    FitBgrFrame(frame, image.width, image.height);
    // A negative row stride makes libpng fill the buffer bottom row first.
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, frame.pixels(),
                               -static_cast<png_int_32>(frame.stride()), nullptr))
        throw RunError(ErrorKind::DecodeFrame, image.message);
}

}  // namespace tessavo
