#include "video/JpegDecoder.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "frame/RunError.h"
#include "video/BgrFrameBuffer.h"

namespace tessavo {

namespace {

constexpr int kFlags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT;

/// Fills the pixels of `rows` rows of `rowBytes` bytes, `stride` apart.
void FillRows(uint8_t* pixels, size_t stride, int rows, size_t rowBytes, uint8_t value)
{
    for (int y = 0; y < rows; ++y)
        std::memset(pixels + size_t(y) * stride, value, rowBytes);
}

}  // namespace

void JpegDecoder::HandleFree::operator()(void* handle) const { tjDestroy(handle); }

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress())
{
    if (!handle_)
        throw RunError(ErrorKind::DecodeFrame, std::string("starting the JPEG decoder: ") + tjGetErrorStr2(nullptr));
}

void JpegDecoder::decode(const uint8_t* data, size_t size, PackedDib& frame)
{
    void* tj = handle_.get();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0)
        throw RunError(ErrorKind::DecodeFrame, tjGetErrorStr2(tj));
    if (width <= 0 || height <= 0)  // a header cut off before the frame's size
        throw RunError(ErrorKind::DecodeFrame, "the file holds no picture");
    FitBgrFrame(frame, width, height);
    uint8_t* pixels = frame.pixels();
    const size_t stride = frame.stride();
    auto decompress = [&](uint8_t* into) {
        return tjDecompress2(tj, data, static_cast<unsigned long>(size), into, width,
                             static_cast<int>(stride), height, TJPF_BGR, kFlags);
    };
    if (decompress(pixels) == 0)
        return;
    if (tjGetErrorCode(tj) != TJERR_WARNING)
        throw RunError(ErrorKind::DecodeFrame, tjGetErrorStr2(tj));

    // TurboJPEG calls the whole call a warning once any warning was given,
    // even when a fatal error then stopped the decoder (stray bytes before a
    // marker, then impossible scan parameters): the frame would keep the
    // previous file's pixels without a word. A decoder that went to the end
    // wrote every pixel, so two decodes over different fills agree; one that
    // stopped left the fills.
    const size_t rowBytes = size_t(width) * 3;
    const std::unique_ptr<uint8_t[]> other(new (std::nothrow) uint8_t[stride * size_t(height)]);
    if (!other)
        throw RunError(ErrorKind::NoMemory, "checking a damaged " + std::to_string(width) + "x" +
                                                  std::to_string(height) + " picture");
    FillRows(pixels, stride, height, rowBytes, 0x00);
    FillRows(other.get(), stride, height, rowBytes, 0xFF);
    decompress(pixels);
    const int status = decompress(other.get());
    const std::string message = tjGetErrorStr2(tj);
    if (status != 0 && tjGetErrorCode(tj) != TJERR_WARNING)
        throw RunError(ErrorKind::DecodeFrame, message);
    for (int y = 0; y < height; ++y)
        if (std::memcmp(pixels + size_t(y) * stride, other.get() + size_t(y) * stride, rowBytes) != 0)
            throw RunError(ErrorKind::DecodeFrame, message);
}

}  // namespace tessavo
