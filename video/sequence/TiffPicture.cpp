/*
 * Writes one frame as an uncompressed TIFF through libtiff and returns an empty string on success
 * or a failure message otherwise. Errors that libtiff reports go through a handler set at open
 * time into a local string, so the first such message replaces the generic text of whichever step
 * failed; warnings are dropped. The tags are set first, then every row is written in order, then
 * the directory, then a flush. The unique_ptr closes the file on every return path.
 */
#include <cstdarg>
#include <cstdio>
#include <memory>

#include <tiffio.h>

#include "video/sequence/PictureRows.h"
#include "video/sequence/PicturePorts.h"

namespace tessavo {

namespace {

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

/// libtiff's messages go to the handler of the thread's open call, not to
/// the terminal: the writer's failure carries them.
int KeepMessage(TIFF*, void* user, const char*, const char* format, va_list args)
{
    // Only the first message is kept, because later ones usually follow from it. vsnprintf
    // truncates anything past 511 characters.
    auto* message = static_cast<std::string*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (message->empty())
        *message = text;
    return 1;
}

}  // namespace

std::string WriteTiffPicture(const std::string& path, const PackedDib& frame)
{
    std::string message;
    // The options are freed right after the open, but the handler keeps a pointer to message.
    // Because message is declared before tiff, it is destroyed after TIFFClose runs, so errors
    // raised while closing still land in a live string.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &KeepMessage, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpenExt(path.c_str(), "w", options));
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return message.empty() ? "the file could not be created" : message;
    const PixelLayout& layout = frame.layout();
    const uint32_t width = uint32_t(frame.width()), height = uint32_t(frame.height());
    const bool colour = layout.kind == SampleKind::Colour;
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    // Bits per sample are the sample size in bits, for example 2-byte samples give 16.
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * layout.bytesPerSample));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(layout.samplesPerPixel()));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // A requested strip size of 0 lets libtiff pick how many rows each strip holds.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const std::vector<uint8_t> rows = RgbRowsTopFirst(frame);
    // Each row is width × bytesPerPixel bytes with no padding, for example 640 × 3 = 1920, and row
    // y starts at y × rowBytes.
    const size_t rowBytes = size_t(width) * layout.bytesPerPixel();
    for (uint32_t y = 0; y < height; ++y)
        if (TIFFWriteScanline(t, const_cast<uint8_t*>(rows.data() + y * rowBytes), y, 0) < 0)
            return message.empty() ? "a row could not be written" : message;
    if (!TIFFWriteDirectory(t))
        return message.empty() ? "the directory could not be written" : message;
    if (!TIFFFlush(t))
        return message.empty() ? "the file could not be written" : message;
    // Every call succeeded here, but a message the error handler recorded along the way is still
    // returned as the failure.
    return message;
}

}  // namespace tessavo
