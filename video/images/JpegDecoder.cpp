#include "video/images/JpegDecoder.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "frame/RunError.h"
#include "frame/BgrFrameBuffer.h"

namespace tessavo {

namespace {

constexpr int kFlags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT;

/// Fills the pixels of `rows` rows of `rowBytes` bytes, `stride` apart.
void FillRows(uint8_t* pixels, size_t stride, int rows, size_t rowBytes, uint8_t value)
{
    for (int y = 0; y < rows; ++y)
        std::memset(pixels + size_t(y) * stride, value, rowBytes);
}

/// CMYK as JPEG files hold it, Adobe's way (each ink stored inverted, 255
/// for none, which is also how TurboJPEG gives it) to BGR: each colour is
/// what its ink and the black leave of the light.
void CmykToBgr(const uint8_t* cmyk, int width, int height, PackedDib& frame)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = cmyk + size_t(y) * size_t(width) * 4;
        uint8_t* out = frame.pixels() + size_t(y) * frame.stride();
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            const unsigned k = in[3];
            out[0] = static_cast<uint8_t>((in[2] * k + 127) / 255);
            out[1] = static_cast<uint8_t>((in[1] * k + 127) / 255);
            out[2] = static_cast<uint8_t>((in[0] * k + 127) / 255);
        }
    }
}

}  // namespace

void JpegDecoder::HandleFree::operator()(void* handle) const { tjDestroy(handle); }

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress())
{
    if (!handle_)
        throw RunError(ErrorKind::DecodeFrame,
                       std::string("starting the JPEG decoder: ") + tjGetErrorStr2(nullptr));
}

void JpegDecoder::decode(const uint8_t* data, size_t size, PackedDib& frame)
{
    void* tj = handle_.get();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourspace) != 0)
        throw RunError(ErrorKind::DecodeFrame, tjGetErrorStr2(tj));
    if (width <= 0 || height <= 0)  // a header cut off before the frame's size
        throw RunError(ErrorKind::DecodeFrame, "the file holds no picture");
    FitBgrFrame(frame, width, height);
    // TurboJPEG gives CMYK and YCCK pictures only as CMYK; they are turned
    // into BGR here, once the picture is known to be whole.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    if (cmyk)
        cmyk_.resize(size_t(width) * 4 * size_t(height));
    uint8_t* pixels = cmyk ? cmyk_.data() : frame.pixels();
    const size_t stride = cmyk ? size_t(width) * 4 : frame.stride();
    auto decompress = [&](uint8_t* into) {
        return tjDecompress2(tj, data, static_cast<unsigned long>(size), into, width, static_cast<int>(stride),
                             height, cmyk ? TJPF_CMYK : TJPF_BGR, kFlags);
    };
    const auto finish = [&] {
        if (cmyk)
            CmykToBgr(cmyk_.data(), width, height, frame);
    };
    if (decompress(pixels) == 0)
        return finish();
    if (tjGetErrorCode(tj) != TJERR_WARNING)
        throw RunError(ErrorKind::DecodeFrame, tjGetErrorStr2(tj));

    // TurboJPEG calls the whole call a warning once any warning was given,
    // even when a fatal error then stopped the decoder (stray bytes before a
    // marker, then impossible scan parameters): the frame would keep the
    // previous file's pixels without a word. A decoder that went to the end
    // wrote every pixel, so two decodes over different fills agree; one that
    // stopped left the fills.
    const size_t rowBytes = size_t(width) * (cmyk ? 4 : 3);
    const std::unique_ptr<uint8_t[]> other(new (std::nothrow) uint8_t[stride * size_t(height)]);
    if (!other)
        throw RunError(ErrorKind::NoMemory,
                       "checking a damaged " + std::to_string(width) + "x" + std::to_string(height) + " picture");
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
    finish();
}

}  // namespace tessavo
