// Writes the seed corpora of the fuzz targets, made by code so that no
// binary file is kept in the repository:
//   OUT/settings-text/  texts of the window's number fields
//   OUT/image-decoder/  small PNGs (every colour type, 16-bit, interlaced)
//                       and JPEGs (grey, colour, progressive, a cut tail)
//   OUT/avi-reader/     small AVIs from the project's own writer: raw 24-bit
//                       and 8-bit, compressed, and a capture never completed
//   OUT/mapped-avi/     uncompressed AVIs made byte by byte (MappedAviSeeds.h)
//   OUT/ser-reader/     small SER captures (SerSeeds.cpp)
//   OUT/fits-reader/    small FITS pictures (FitsSeeds.cpp)
// Usage: fuzz-seeds OUT

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/log.h>
}

#include "MappedAviSeeds.h"
#include "FitsSeeds.h"
#include "SerSeeds.h"
#include "frame/PackedDib.h"
#include "video/avi/CAVIFile.h"
#include "video/avi/CodecRegistry.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the bytes as the whole file, replacing any file already at that path; a stream left
// failed after the write becomes a runtime_error naming the path.
void Write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("writing '" + path.string() + "' failed");
}

// Reads every byte of the file as it stands now, with no error check of its own; WriteAvi uses it
// to copy a capture that is still being written.
Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A byte of a pattern that differs from pixel to pixel and frame to frame.
uint8_t Pattern(int x, int y, int channel, int seed)
{
    // Mixes the four coordinates linearly and keeps the low byte, so neighbouring pixels, channels
    // and seeds differ: x=1, y=0, channel=0, seed=1 gives 37 + 29 = 66, and the next pixel along
    // gives 103.
    return static_cast<uint8_t>(x * 37 + y * 91 + channel * 53 + seed * 29);
}

// --- settings texts -------------------------------------------------------

void SettingsSeeds(const fs::path& dir)
{
    // Each text becomes its own file, text-0 onward in this order, without its terminating zero,
    // so the empty text gives an empty file; a text holding a newline splits into an integer part
    // and a decimal part in the settings target.
    const char* texts[] = {
        "40",         "41",          "1,5",
        "1.5",        " 40 ",        "-3",
        "+7",         "1e9",         "2,5E-1",
        ",5",         "5,",          "0",
        "2147483647", "-2147483648", "2147483648",
        "1e39",       "1e-46",       "0x10",
        "inf",        "nan",         "+-40",
        "",           " ",           "\t12\n",
        "200\n1,3",   "41\n0,6",     "-2147483648\n3e38",
    };
    int n = 0;
    for (const char* text : texts)
        Write(dir / ("text-" + std::to_string(n++)), Bytes(text, text + std::string(text).size()));
}

// --- PNG ------------------------------------------------------------------

struct PngCase {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    int width;
    int height;
};

// libpng write callback: the Bytes given to png_set_write_fn comes back as the io pointer, and
// each chunk the encoder emits is appended to it in order.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes EncodePng(const PngCase& c)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        throw std::runtime_error("libpng cannot start");
    Bytes out;
    // libpng long-jumps back here on any error after this point, so the structures are freed and
    // the failure becomes an exception naming the case.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(std::string("encoding PNG '") + c.name + "' failed");
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.width), static_cast<png_uint_32>(c.height), c.bitDepth,
                 c.colourType, c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette gets all 2^bitDepth entries, so any index the pattern writes is valid: palette4
    // has 16 entries and every nibble is below 16. Alpha falls with the index, for 16 entries from
    // 255 at i=0 to 255 - 15*255/16 = 16 at i=15.
    const int entries = 1 << c.bitDepth;
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            palette.push_back(png_color{Pattern(i, 0, 0, 1), Pattern(i, 0, 1, 1), Pattern(i, 0, 2, 1)});
            alpha.push_back(static_cast<png_byte>(255 - i * 255 / entries));
        }
        png_set_PLTE(png, info, palette.data(), entries);
        png_set_tRNS(png, info, alpha.data(), entries, nullptr);
    }
    // Only the 16-bit cases get a gAMA chunk.
    if (c.bitDepth == 16)
        png_set_gAMA(png, info, 1 / 2.2);

    // Both values depend on the header set above, so they must be read after png_set_IHDR. For
    // rgb16 at width 5 a row is 5 * 3 * 2 = 30 bytes; for palette4 at width 5 it is 20 bits
    // rounded up to 3 bytes.
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<Bytes> rows(static_cast<size_t>(c.height), Bytes(rowBytes));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < c.height; ++y) {
        Bytes& row = rows[static_cast<size_t>(y)];
        // Every byte of the packed row is patterned, so sub-byte and 16-bit samples take whatever
        // bits the pattern gives; the channel count stands in as the channel and the depth as the
        // seed.
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = Pattern(static_cast<int>(i), y, channels, c.bitDepth);
        pointers.push_back(row.data());
    }
    // The row pointers point into rows, which stays alive until png_write_png has read them; the
    // identity transform writes the bytes exactly as filled.
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG -----------------------------------------------------------------

struct JpegCase {
    const char* name;
    int subsampling;  ///< TJSAMP_*
    bool progressive;
    int width;
    int height;
    size_t cutTail;  ///< bytes cut off the end, as a file written only in part
};

Bytes EncodeJpeg(const JpegCase& c)
{
    tjhandle tj = tjInitCompress();
    if (!tj)
        throw std::runtime_error(std::string("TurboJPEG cannot start: ") + tjGetErrorStr2(nullptr));
    const bool grey = c.subsampling == TJSAMP_GRAY;
    const int channels = grey ? 1 : 3;
    // Pixels are packed with no row padding, which is what the pitch of 0 passed to tjCompress2
    // expects.
    Bytes pixels(static_cast<size_t>(c.width * c.height * channels));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < channels; ++ch)
                pixels[static_cast<size_t>((y * c.width + x) * channels + ch)] = Pattern(x, y, ch, 3);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = TJFLAG_ACCURATEDCT | (c.progressive ? TJFLAG_PROGRESSIVE : 0);
    const int status = tjCompress2(tj, pixels.data(), c.width, 0, c.height, grey ? TJPF_GRAY : TJPF_BGR, &jpeg,
                                   &size, c.subsampling, 85, flags);
    // The message is copied before tjDestroy, since it belongs to the handle being destroyed.
    const std::string error = tjGetErrorStr2(tj);
    tjDestroy(tj);
    if (status != 0) {
        tjFree(jpeg);
        throw std::runtime_error(std::string("encoding JPEG '") + c.name + "' failed: " + error);
    }
    // The cut is clamped to the output size, so a tail longer than the JPEG leaves an empty file
    // rather than wrapping the length; colour420_cut loses its last 40 bytes.
    Bytes out(jpeg, jpeg + size - std::min<size_t>(c.cutTail, size));
    tjFree(jpeg);
    return out;
}

void ImageSeeds(const fs::path& dir)
{
    const PngCase pngs[] = {
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, 8, 8},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, 9, 4},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, 8, 8},
        {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 8, 8},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, 8, 8},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, 5, 3},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, 8, 8},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, 5, 3},
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 8, 8},
        {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true, 11, 9},
        {"grey16_interlaced", PNG_COLOR_TYPE_GRAY, 16, true, 8, 8},
    };
    for (const PngCase& c : pngs)
        Write(dir / (std::string(c.name) + ".png"), EncodePng(c));

    const JpegCase jpegs[] = {
        {"grey", TJSAMP_GRAY, false, 8, 8, 0},
        {"colour420", TJSAMP_420, false, 16, 16, 0},
        {"colour444_odd", TJSAMP_444, false, 5, 3, 0},
        {"colour422", TJSAMP_422, false, 16, 8, 0},
        {"progressive", TJSAMP_420, true, 16, 16, 0},
        {"grey_progressive", TJSAMP_GRAY, true, 8, 8, 0},
        {"colour420_cut", TJSAMP_420, false, 16, 16, 40},
    };
    for (const JpegCase& c : jpegs)
        Write(dir / (std::string(c.name) + ".jpg"), EncodeJpeg(c));
}

// --- AVI ------------------------------------------------------------------

tessavo::PackedDib Frame(int32_t width, int32_t height, uint32_t bitCount, int seed)
{
    // For 8-bit frames each colour-table entry i gets i in its first three bytes, giving a grey
    // ramp; the fourth byte stays as allocated.
    tessavo::PackedDib dib = tessavo::AllocPackedDib(static_cast<uint32_t>(width), height, bitCount);
    if (dib.empty())
        throw std::runtime_error("no memory for a seed frame");
    if (bitCount == 8)
        for (uint32_t i = 0; i < 256; ++i)  // a grey colour table
            for (uint32_t c = 0; c < 3; ++c)
                dib.colourTable()[4 * i + c] = static_cast<uint8_t>(i);
    // Only width * bytes of each row is patterned, 24 bytes for an 8-pixel 24-bit row, so any
    // stride padding is left as allocated.
    const int bytes = static_cast<int>(bitCount / 8);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * bytes; ++x)
            dib.pixels()[static_cast<size_t>(y) * dib.stride() + static_cast<size_t>(x)] = Pattern(x, y, 0, seed);
    return dib;
}

struct AviCase {
    const char* name;
    const char* codec;  ///< an entry of the codec registry; "raw": uncompressed
    uint32_t bitCount;
    int32_t width;
    int32_t height;
};

/// Writes the case with CAVIFile; false when this FFmpeg has no such encoder.
bool WriteAvi(const AviCase& c, const fs::path& path, const fs::path& unfinished)
{
    // A case whose encoder this FFmpeg build lacks is skipped rather than failing the whole run.
    if (!tessavo::FindCodec(c.codec))
        return false;
    const std::string codec = c.codec;
    // The callback hands back the case's codec name whatever it is asked, copying the name into
    // the lambda.
    tessavo::CAVIFile writer(path.string(), 25, -1, -1,
                             [codec](const std::string&, int32_t) -> std::optional<std::string> { return codec; });
    // Three frames with seeds 0, 1 and 2, so consecutive frames differ.
    for (int i = 0; i < 3; ++i) {
        if (!writer.AddFrame(Frame(c.width, c.height, c.bitCount, i), std::nullopt))
            throw std::runtime_error("writing '" + path.string() + "' failed: " + writer.failureReason());
        // Every frame is flushed: the file as a capture killed here leaves it,
        // with no length in its header and no index.
        if (i == 1 && !unfinished.empty())
            Write(unfinished, ReadAll(path));
    }
    // Complete is what gives the finished file its length and index; the copy taken after the
    // second frame has neither.
    if (!writer.Complete())
        throw std::runtime_error("completing '" + path.string() + "' failed: " + writer.failureReason());
    return true;
}

void AviSeeds(const fs::path& dir)
{
    const AviCase avis[] = {
        {"raw_bgr24", "raw", 24, 8, 8},   {"raw_bgr24_odd", "raw", 24, 5, 3}, {"raw_pal8", "raw", 8, 8, 8},
        {"mjpeg", "mjpeg", 24, 8, 8},     {"png", "png", 24, 8, 8},           {"ffv1", "ffv1", 24, 8, 8},
        {"huffyuv", "huffyuv", 24, 8, 8}, {"mpeg4", "mpeg4", 24, 8, 8},       {"mjpeg_grey", "mjpeg", 8, 8, 8},
    };
    for (const AviCase& c : avis) {
        // Only raw_bgr24 matches this test (raw_bgr24_odd is 5 wide), so exactly one unfinished
        // seed is written.
        const bool rawColour = std::string(c.codec) == "raw" && c.bitCount == 24 && c.width == 8;
        const fs::path unfinished = rawColour ? dir / (std::string(c.name) + "_unfinished.avi") : fs::path();
        // A missing encoder only warns, and the remaining cases are still written.
        if (!WriteAvi(c, dir / (std::string(c.name) + ".avi"), unfinished))
            std::cerr << "fuzz-seeds: no " << c.codec << " encoder, no " << c.name << " seed\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output directory; anything else exits with 2.
    if (argc != 2) {
        std::cerr << "usage: fuzz-seeds OUT\n";
        return 2;
    }
    // FFmpeg is limited to error messages while the encoders run.
    av_log_set_level(AV_LOG_ERROR);
    try {
        const fs::path out = argv[1];
        // These four directories are made here before their seeds are written into them.
        for (const char* target : {"settings-text", "image-decoder", "avi-reader", "mapped-avi"})
            fs::create_directories(out / target);
        SettingsSeeds(out / "settings-text");
        ImageSeeds(out / "image-decoder");
        AviSeeds(out / "avi-reader");
        tessavo::fuzz::MappedAviSeeds(out / "mapped-avi");
        tessavo::fuzz::SerSeeds(out / "ser-reader");
        tessavo::fuzz::FitsSeeds(out / "fits-reader");
    } catch (const std::exception& e) {
        std::cerr << "fuzz-seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
