#include "video/JpegDecoder.h"

#include <turbojpeg.h>

#include "run/RunError.h"

namespace tessavo {

void JpegDecoder::HandleFree::operator()(void* handle) const { tjDestroy(handle); }

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress())
{
    if (!handle_)
        throw RunError(std::string("starting the JPEG decoder failed: ") + tjGetErrorStr2(nullptr));
}

void JpegDecoder::decode(const uint8_t* data, size_t size, PackedDib& frame)
{
    void* tj = handle_.get();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0)
        throw RunError(tjGetErrorStr2(tj));
    if (width <= 0 || height <= 0)  // a header cut off before the frame's size
        throw RunError("the file holds no picture");
    if (frame.empty() || frame.width() != width || frame.height() != height ||
        frame.bitCount() != 24) {
        frame = AllocPackedDib(static_cast<uint32_t>(width), height, 24);
        if (frame.empty())
            throw RunError("no memory for a " + std::to_string(width) + "x" +
                           std::to_string(height) + " frame");
    }
    const int status = tjDecompress2(tj, data, static_cast<unsigned long>(size), frame.pixels(),
                                     width, static_cast<int>(frame.stride()), height, TJPF_BGR,
                                     TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    if (status != 0 && tjGetErrorCode(tj) != TJERR_WARNING)
        throw RunError(tjGetErrorStr2(tj));
}

}  // namespace tessavo
