/*
 * Writes one frame as a PNG through libpng. The samples are first laid out top row first and
 * shifted up to full depth; the libpng calls then run inside one setjmp frame. A libpng error
 * jumps back there, and the caller frees libpng's structures and reports the stored message.
 */
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <png.h>

#include "video/sequence/PictureRows.h"
#include "video/sequence/PicturePorts.h"

namespace tessavo {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Failure {
    std::string message;
};

// Stores libpng's reason in the Failure passed as the error pointer, then jumps back to WriteRows'
// setjmp; libpng does not expect this function to return.
void OnError(png_structp png, png_const_charp message)
{
    static_cast<Failure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped so that none is printed.
void OnWarning(png_structp, png_const_charp) {}

/// Everything between libpng's set-up and its end, under its setjmp: no
/// object with a destructor lives in this frame.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const PackedDib& frame, png_bytepp rows)
{
    // A nonzero return means OnError jumped here; the caller still destroys the structures.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const PixelLayout& layout = frame.layout();
    const int depth = 8 * layout.bytesPerSample;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(frame.width()), png_uint_32(frame.height()), depth,
                 layout.kind == SampleKind::Colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only fewer significant bits than the depth need sBIT: a 16-bit frame of 12 bits gets sBIT 12
    // and samples shifted by 4.
    if (layout.significantBits < depth) {
        png_color_8 bits{};
        bits.red = bits.green = bits.blue = bits.gray = layout.significantBits;
        png_set_sBIT(png, info, &bits);
    }
    png_write_info(png, info);
    // Set after png_write_info, for the image rows only; the rows hold 16-bit samples in the
    // machine's order.
    if (depth == 16)
        png_set_swap(png);  // PNG stores 16-bit samples big-endian
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string WritePngPicture(const std::string& path, const PackedDib& frame)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "the file could not be created";
    Failure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, &OnError, &OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng could not start";
    }
    const PixelLayout& layout = frame.layout();
    // Shift that puts the significant bits at the top: 8 × 2 − 12 = 4 for 12 bits in 16-bit
    // samples, 0 when all bits count.
    const int shift = 8 * layout.bytesPerSample - layout.significantBits;
    std::vector<uint8_t> samples = RgbRowsTopFirst(frame, shift);
    const size_t rowBytes = size_t(uint32_t(frame.width())) * layout.bytesPerPixel();
    std::vector<png_bytep> rows(size_t(uint32_t(frame.height())));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = samples.data() + y * rowBytes;
    const bool written = WriteRows(png, info, file.get(), frame, rows.data());
    // Freed on both paths before anything returns, since WriteRows cannot free them after a jump.
    png_destroy_write_struct(&png, &info);
    if (!written)
        return failure.message.empty() ? "libpng failed" : failure.message;
    // A write error may only show when the buffered bytes are flushed, so it is checked before the
    // file is closed by its unique_ptr.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        return "the file could not be written";
    return {};
}

}  // namespace tessavo
