// Image-folder frames: PNG and JPEG bytes through ImageFileDecoder, the same
// code that decodes the files of a folder once they are read.
//
// Each input is decoded twice: into a new frame, and again into that frame
// after its pixels are overwritten, as a folder's next file of the same size
// reuses the frame. Both must succeed or fail alike, and a success must write
// every pixel, so that nothing of an earlier file shows through. JPEG bytes
// also go through the motion-JPEG packet reader.
//
// PNG chunks carry a CRC that libpng checks before it looks inside: the
// CRCs of a mutated PNG are made right again, so that the mutations reach
// the chunks' contents instead of failing the checksum.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <turbojpeg.h>
#include <zlib.h>

#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "video/images/ImageFileDecoder.h"
#include "video/avi/MjpegPacketTables.h"

namespace {

using tessavo::PackedDib;
using tessavo::RunError;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

/// Pictures up to this many pixels are decoded; larger ones cost a fuzzer
/// run seconds and gigabytes without reaching other code.
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

struct Size {
    uint64_t width;
    uint64_t height;
};

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsPng(const uint8_t* data, size_t size)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

/// Rewrites the CRC of every whole chunk (length, type, data, CRC).
void FixPngCrcs(std::vector<uint8_t>& png)
{
    size_t at = 8;
    while (png.size() - at >= 12) {
        const uint32_t length = BigEndian32(png.data() + at);
        if (length > png.size() - at - 12)
            break;
        const uLong crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length) + 4);
        uint8_t* field = png.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += size_t{length} + 12;
    }
}

/// The size the picture's header claims, when it can be told cheaply.
std::optional<Size> ClaimedSize(const uint8_t* data, size_t size)
{
    // PNG: IHDR is the first chunk, width and height its first fields.
    if (size >= 24 && data[0] == 0x89 && std::memcmp(data + 12, "IHDR", 4) == 0)
        return Size{BigEndian32(data + 16), BigEndian32(data + 20)};
    static tjhandle header = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (header && size >= 3 && data[0] == 0xFF &&
        tjDecompressHeader3(header, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourspace) == 0 &&
        width > 0 && height > 0)
        return Size{static_cast<uint64_t>(width), static_cast<uint64_t>(height)};
    return std::nullopt;
}

/// The frame the production code would refuse before allocating it: more
/// than a 24-bit PackedDib can describe.
bool RefusedUnallocated(Size s)
{
    const uint64_t stride = ((s.width * 24 + 31) / 32) * 4;
    return s.width > INT32_MAX || s.height > INT32_MAX || stride * s.height > UINT32_MAX;
}

bool Decode(tessavo::ImageFileDecoder& decoder, const uint8_t* data, size_t size, PackedDib& frame)
{
    try {
        decoder.decode(7, "fuzz.img", data, size, frame);
        return true;
    } catch (const RunError& e) {
        Check(e.facts().frame == 7u && e.facts().file == "fuzz.img", "a failure names the frame and the file");
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    std::vector<uint8_t> bytes(input, input + size);
    if (IsPng(bytes.data(), size))
        FixPngCrcs(bytes);
    const uint8_t* data = bytes.data();

    const std::optional<Size> claimed = ClaimedSize(data, size);
    if (claimed && claimed->width * claimed->height > kMaxPixels && !RefusedUnallocated(*claimed))
        return -1;

    // A motion-JPEG capture's packets are JPEG bytes too, read first by the
    // check that lets two decoders take turns.
    if (claimed && !IsPng(data, size)) {
        const auto tables = tessavo::ReadMjpegPacketTables({data, size}, static_cast<int32_t>(claimed->width),
                                                           static_cast<int32_t>(claimed->height));
        Check(!tables || (tables->quantUsed != 0 && tables->huffmanUsed != 0),
              "a self-contained picture uses tables of both kinds");
    }

    static tessavo::ImageFileDecoder decoder;
    PackedDib frame;
    const bool decoded = Decode(decoder, data, size, frame);
    if (!decoded)
        return 0;
    Check(!frame.empty() && frame.bitCount() == 24 && frame.width() > 0 && frame.height() > 0,
          "a decoded frame is a 24-bit picture");
    const PackedDib first = [&] {
        PackedDib copy = tessavo::AllocPackedDib(static_cast<uint32_t>(frame.width()), frame.height(), 24);
        Check(!copy.empty(), "a copy of a decoded frame can be had");
        std::memcpy(copy.pixels(), frame.pixels(), frame.header().biSizeImage);
        return copy;
    }();

    // The pixels only: the padding at the end of each row is nobody's to write.
    const size_t rowBytes = size_t(frame.width()) * 3;
    for (int32_t y = 0; y < frame.height(); ++y)
        std::memset(frame.pixels() + size_t(y) * frame.stride(), 0xA5, rowBytes);
    Check(Decode(decoder, data, size, frame), "the same bytes decode again");
    Check(frame.width() == first.width() && frame.height() == first.height(), "the same bytes give the same size");
    for (int32_t y = 0; y < frame.height(); ++y)
        Check(std::memcmp(frame.view().row(y), first.view().row(y), rowBytes) == 0,
              "a decode into a used frame writes every pixel");
    return 0;
}
