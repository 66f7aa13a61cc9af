// FITS pictures: the bytes written to a memory file and decoded through
// ImageFileDecoder's path entry, as a folder's FITS file is read (cfitsio's
// memory file, the header's shape, scaling and Bayer keywords, DATE-OBS).
// Each input is decoded twice: into a new frame, and again into that frame
// after its pixels are overwritten, as a folder's next file of the same size
// reuses the frame. Both must succeed or fail alike, and a success must write
// every pixel, so that nothing of an earlier file shows through.
//
// Work per input is bounded by the input: the decoder checks the header's
// size against the file's length before it asks for memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "video/fits/FitsPicture.h"
#include "video/images/ImageFileDecoder.h"

namespace {

using tessavo::PackedDib;
using tessavo::RunError;

using tessavo::fuzz::Check;

struct Decoded {
    bool ok = false;
    std::optional<int64_t> time;
};

Decoded Decode(tessavo::ImageFileDecoder& decoder, const std::string& path, PackedDib& frame)
{
    try {
        return {true, decoder.decode(7, path, frame)};
    } catch (const RunError& e) {
        Check(e.facts().frame == 7u && e.facts().file == path, "a failure names the frame and the file");
        Check(!e.facts().reason.empty() || e.facts().kind != tessavo::ErrorKind::DecodeFrame,
              "a failure says why");
        return {};
    }
}

size_t RowBytes(const PackedDib& frame) { return size_t(frame.width()) * frame.view().layout.bytesPerPixel(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the signature sends a file to this decoder.
    if (!tessavo::LooksLikeFits(data, size))
        return -1;
    const tessavo::fuzz::MemoryFile file("fuzz.fits", data, size);
    static tessavo::ImageFileDecoder decoder;
    PackedDib frame;
    const Decoded first = Decode(decoder, file.path(), frame);
    if (!first.ok)
        return 0;
    Check(!frame.empty() && frame.width() > 0 && frame.height() > 0, "a decoded frame holds a picture");
    const uint32_t bits = frame.view().layout.bitCount();
    Check(bits == frame.bitCount() && (bits == 8 || bits == 16 || bits == 24 || bits == 48),
          "the layout describes the block");
    const size_t rowBytes = RowBytes(frame);
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < frame.height(); ++y)
        pixels.insert(pixels.end(), frame.view().row(y), frame.view().row(y) + rowBytes);

    // The pixels only: the padding at the end of each row is nobody's to write.
    for (int32_t y = 0; y < frame.height(); ++y)
        std::memset(frame.pixels() + size_t(y) * frame.stride(), 0xA5, rowBytes);
    const Decoded again = Decode(decoder, file.path(), frame);
    Check(again.ok && again.time == first.time, "the same bytes decode again alike");
    Check(RowBytes(frame) == rowBytes && size_t(frame.height()) * rowBytes == pixels.size(),
          "the same bytes give the same size");
    for (int32_t y = 0; y < frame.height(); ++y)
        Check(std::memcmp(frame.view().row(y), pixels.data() + size_t(y) * rowBytes, rowBytes) == 0,
              "a decode into a used frame writes every pixel");
    return 0;
}
