// Image folders: the listing and its order, and every kind of PNG and JPEG
// decoded to 24-bit bottom-up BGR, chosen by the file's signature.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "VideoTestSupport.h"
#include "frame/RunError.h"
#include "video/images/ImageFolderList.h"
#include "video/images/ImageFolderSource.h"
#include "video/OutputFile.h"
#include "video/images/PngDecoder.h"

namespace tessavo::test {
namespace {

namespace fs = std::filesystem;

/// One pixel of a test picture as the frame must show it (B, G, R) and as the
/// file stores it (in the PNG's own channel layout).
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> fileRows;  ///< top row first, as the PNG or JPEG encoder takes them
    Rows expected;                  ///< bottom row first, B G R
};

/// Builds a picture from `pixel(x, y_from_top)`, which appends the file's
/// bytes for the pixel and returns what the frame must hold.
Picture MakePicture(int32_t w, int32_t h,
                    const std::function<std::array<uint8_t, 3>(int32_t, int32_t, std::vector<uint8_t>&)>& pixel)
{
    Picture p{w, h, {}, Rows(size_t(w) * size_t(h) * 3)};
    for (int32_t top = 0; top < h; ++top)
        for (int32_t x = 0; x < w; ++x) {
            const std::array<uint8_t, 3> bgr = pixel(x, top, p.fileRows);
            const size_t at = (size_t(h - 1 - top) * size_t(w) + size_t(x)) * 3;
            std::copy(bgr.begin(), bgr.end(), p.expected.begin() + ptrdiff_t(at));
        }
    return p;
}

uint8_t Value(int32_t x, int32_t y, int k) { return uint8_t((x * 29 + y * 53 + k * 71) & 0xFF); }

struct PngFormat {
    int colourType;
    int bitDepth;
    bool interlaced;
};

void WritePng(const std::string& path, const Picture& p, PngFormat f, const std::vector<png_color>& palette = {},
              const std::function<void(png_structp, png_infop)>& moreChunks = {})
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const size_t rowBytes = p.fileRows.size() / size_t(p.height);
    std::vector<png_bytep> rows;
    for (int32_t y = 0; y < p.height; ++y)
        rows.push_back(const_cast<png_bytep>(p.fileRows.data()) + size_t(y) * rowBytes);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        FAIL() << "libpng could not write " << path;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), f.bitDepth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (moreChunks)
        moreChunks(png, info);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void WriteJpeg(const std::string& path, const Picture& p, bool grey, int flags)
{
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int ok = tjCompress2(tj, p.fileRows.data(), p.width, 0, p.height, grey ? TJPF_GRAY : TJPF_BGR, &jpeg,
                               &size, grey ? TJSAMP_GRAY : TJSAMP_444, 98, flags);
    ASSERT_EQ(ok, 0) << tjGetErrorStr2(tj);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), std::streamsize(size));
    tjFree(jpeg);
    tjDestroy(tj);
}

struct DecodeCase {
    const char* name;
    const char* fileName;
    std::function<Picture(const std::string& path)> make;  ///< writes the file, returns the picture
    int tolerance;                                         ///< largest difference allowed per byte (0: exact)
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

Picture RgbPicture(int32_t w, int32_t h)
{
    return MakePicture(w, h, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
        const uint8_t r = Value(x, y, 0), g = Value(x, y, 1), b = Value(x, y, 2);
        file.insert(file.end(), {r, g, b});
        return std::array<uint8_t, 3>{b, g, r};
    });
}

const DecodeCase kDecodeCases[] = {
    {"png_rgb", "a.png",
     [](const std::string& path) {
         Picture p = RgbPicture(13, 7);
         WritePng(path, p, {PNG_COLOR_TYPE_RGB, 8, false});
         return p;
     },
     0},
    {"png_rgb_interlaced", "a.png",
     [](const std::string& path) {
         Picture p = RgbPicture(19, 11);
         WritePng(path, p, {PNG_COLOR_TYPE_RGB, 8, true});
         return p;
     },
     0},
    {"png_capital_extension", "SHOT.PNG",
     [](const std::string& path) {
         Picture p = RgbPicture(5, 3);
         WritePng(path, p, {PNG_COLOR_TYPE_RGB, 8, false});
         return p;
     },
     0},
    {"png_grey", "g.png",
     [](const std::string& path) {
         Picture p = MakePicture(9, 6, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const uint8_t v = Value(x, y, 0);
             file.push_back(v);
             return std::array<uint8_t, 3>{v, v, v};
         });
         WritePng(path, p, {PNG_COLOR_TYPE_GRAY, 8, false});
         return p;
     },
     0},
    {"png_palette", "p.png",
     [](const std::string& path) {
         static const std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}, {77, 77, 77}};
         Picture p = MakePicture(7, 5, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const uint8_t i = uint8_t((x + 2 * y) % 4);
             file.push_back(i);
             const png_color& c = palette[i];
             return std::array<uint8_t, 3>{c.blue, c.green, c.red};
         });
         WritePng(path, p, {PNG_COLOR_TYPE_PALETTE, 8, false}, palette);
         return p;
     },
     0},
    {"png_16_bit", "deep.png",
     [](const std::string& path) {
         Picture p = MakePicture(6, 4, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const uint8_t r = Value(x, y, 0), g = Value(x, y, 1), b = Value(x, y, 2);
             file.insert(file.end(), {r, r, g, g, b, b});  // v × 257, big-endian
             return std::array<uint8_t, 3>{b, g, r};
         });
         WritePng(path, p, {PNG_COLOR_TYPE_RGB, 16, false});
         return p;
     },
     0},
    {"png_alpha_over_black", "alpha.png",
     [](const std::string& path) {
         Picture p = MakePicture(8, 5, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const uint8_t r = Value(x, y, 0), g = Value(x, y, 1), b = Value(x, y, 2);
             const bool opaque = (x + y) % 2 == 0;
             file.insert(file.end(), {r, g, b, uint8_t(opaque ? 255 : 0)});
             return opaque ? std::array<uint8_t, 3>{b, g, r} : std::array<uint8_t, 3>{0, 0, 0};
         });
         WritePng(path, p, {PNG_COLOR_TYPE_RGBA, 8, false});
         return p;
     },
     0},
    {"jpeg_colour", "c.jpg",
     [](const std::string& path) {
         Picture p = MakePicture(24, 16, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const std::array<uint8_t, 3> bgr{uint8_t(40 + 6 * x), uint8_t(30 + 9 * y), uint8_t(200 - 3 * x)};
             file.insert(file.end(), bgr.begin(), bgr.end());
             return bgr;
         });
         WriteJpeg(path, p, false, 0);
         return p;
     },
     6},
    {"jpeg_progressive_named_png", "not-really.png",
     [](const std::string& path) {
         Picture p = MakePicture(24, 16, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const std::array<uint8_t, 3> bgr{uint8_t(200 - 5 * y), uint8_t(30 + 7 * x), uint8_t(90 + 4 * y)};
             file.insert(file.end(), bgr.begin(), bgr.end());
             return bgr;
         });
         WriteJpeg(path, p, false, TJFLAG_PROGRESSIVE);
         return p;
     },
     6},
    {"jpeg_grey", "grey.jpeg",
     [](const std::string& path) {
         Picture p = MakePicture(17, 9, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
             const uint8_t v = uint8_t(20 + 10 * x + 3 * y);
             file.push_back(v);
             return std::array<uint8_t, 3>{v, v, v};
         });
         WriteJpeg(path, p, true, 0);
         return p;
     },
     4},
};

class ImageDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ImageDecoding, GivesBottomUpBgrAtTheImagesOwnSize)
{
    const DecodeCase& c = GetParam();
    TempDir dir;
    const Picture picture = c.make(dir.file(c.fileName));
    ImageFolderSource source(dir.path().string(), {c.fileName});
    ASSERT_EQ(source.frameCount(), 1u);
    const std::optional<DibView> frame = source.readFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, picture.width);
    EXPECT_EQ(frame->height, picture.height);
    EXPECT_EQ(frame->stride, DibRowStride(uint32_t(picture.width), 24));
    const Rows rows = TightRows(*frame);
    EXPECT_LE(MaxDifference(rows, picture.expected), c.tolerance);
    if (std::string(c.name) == "jpeg_grey") {
        for (size_t i = 0; i < rows.size(); i += 3)
            ASSERT_TRUE(rows[i] == rows[i + 1] && rows[i] == rows[i + 2]) << "pixel " << i / 3;
    }
    EXPECT_FALSE(source.readFrame(1));
}

INSTANTIATE_TEST_SUITE_P(Video, ImageDecoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our own reader decodes the plain kinds of PNG, libpng the rest: for every
// kind the frame is the one libpng alone gives, byte for byte, and our
// reader takes exactly the kinds it decodes the same way. Each of the five
// row filters is undone on pictures of one and three bytes a pixel.
TEST(VideoPngDecoders, GiveLibpngsPixelsForEveryKind)
{
    struct Kind {
        std::string name;
        PngFormat format;
        bool fast;  ///< our own reader decodes it
        std::function<void(png_structp, png_infop)> chunks;
    };
    std::vector<png_color> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    const png_byte opacity[2] = {0, 128};
    std::vector<Kind> kinds = {
        {"rgb", {PNG_COLOR_TYPE_RGB, 8, false}, true, {}},
        {"grey", {PNG_COLOR_TYPE_GRAY, 8, false}, true, {}},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, false}, true, {}},
        {"rgb_srgb_gamma",
         {PNG_COLOR_TYPE_RGB, 8, false},
         true,
         [](png_structp png, png_infop info) { png_set_gAMA_fixed(png, info, 45455); }},
        {"rgb_linear_gamma",
         {PNG_COLOR_TYPE_RGB, 8, false},
         false,
         [](png_structp png, png_infop info) { png_set_gAMA_fixed(png, info, 100000); }},
        {"palette_transparent",
         {PNG_COLOR_TYPE_PALETTE, 8, false},
         false,
         [&](png_structp png, png_infop info) { png_set_tRNS(png, info, opacity, 2, nullptr); }},
        {"rgba", {PNG_COLOR_TYPE_RGBA, 8, false}, false, {}},
        {"grey_alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, false, {}},
        {"rgb_16", {PNG_COLOR_TYPE_RGB, 16, false}, false, {}},
        {"grey_16", {PNG_COLOR_TYPE_GRAY, 16, false}, false, {}},
        {"rgb_interlaced", {PNG_COLOR_TYPE_RGB, 8, true}, true, {}},
        {"grey_interlaced", {PNG_COLOR_TYPE_GRAY, 8, true}, true, {}},
    };
    const std::pair<const char*, int> filters[] = {{"none", PNG_FILTER_NONE},
                                                   {"sub", PNG_FILTER_SUB},
                                                   {"up", PNG_FILTER_UP},
                                                   {"average", PNG_FILTER_AVG},
                                                   {"paeth", PNG_FILTER_PAETH}};
    for (const auto& [name, filter] : filters)
        for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY}) {
            const std::string kindName = std::string(colourType == PNG_COLOR_TYPE_RGB ? "rgb_" : "grey_") + name;
            kinds.push_back({kindName, {colourType, 8, false}, true, [f = filter](png_structp png, png_infop) {
                                 png_set_filter(png, 0, f);
                             }});
        }
    TempDir dir;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int channels = kind.format.colourType == PNG_COLOR_TYPE_RGB          ? 3
                             : kind.format.colourType == PNG_COLOR_TYPE_RGBA       ? 4
                             : kind.format.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                                   : 1;
        const int bytes = channels * kind.format.bitDepth / 8;
        // Every byte value in every channel, on rows of odd width.
        const Picture p = MakePicture(67, 41, [&](int32_t x, int32_t y, std::vector<uint8_t>& file) {
            for (int k = 0; k < bytes; ++k)
                file.push_back(Value(x, y, k));
            return std::array<uint8_t, 3>{};
        });
        const std::string path = dir.file(std::string(kind.name) + ".png");
        WritePng(path, p, kind.format,
                 kind.format.colourType == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{},
                 kind.chunks);
        const std::vector<uint8_t> file = FileBytes(path);
        PackedDib byLibpng, byEither, byOurs;
        DecodePngWithLibpng(file.data(), file.size(), byLibpng);
        DecodePng(file.data(), file.size(), byEither);
        EXPECT_EQ(TightRows(byEither.view()), TightRows(byLibpng.view()));
        EXPECT_EQ(DecodePngWithLibdeflate(file.data(), file.size(), byOurs), kind.fast);
        if (kind.fast) {
            EXPECT_EQ(TightRows(byOurs.view()), TightRows(byLibpng.view()));
        }

        // Cut inside the picture's data (libpng refuses it), and without its
        // IEND (libpng takes it): either way the outcome is libpng's.
        for (const size_t cut : {file.size() / 2, file.size() - 12}) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            std::string libpngSays, decodeSays;
            try {
                DecodePngWithLibpng(file.data(), cut, byLibpng);
            } catch (const RunError& e) {
                libpngSays = e.what();
            }
            try {
                DecodePng(file.data(), cut, byEither);
            } catch (const RunError& e) {
                decodeSays = e.what();
            }
            EXPECT_EQ(libpngSays.empty(), cut != file.size() / 2);
            EXPECT_EQ(decodeSays, libpngSays);
            if (libpngSays.empty()) {
                EXPECT_EQ(TightRows(byEither.view()), TightRows(byLibpng.view()));
            }
        }
    }
}

/// The CRC-32 of PNG chunks, bit by bit.
uint32_t ChunkCrc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Damaged image data never becomes pixels through our reader: a wrong
// chunk CRC, a changed byte of the compressed data under a right CRC, a
// wrong Adler-32 under a right CRC, a palette index past the palette. Each
// is left to libpng, whose verdict DecodePng gives.
TEST(VideoPngDecoders, LeaveDamagedImageDataToLibpng)
{
    std::vector<png_color> shortPalette;
    for (int i = 0; i < 16; ++i)
        shortPalette.push_back({uint8_t(i * 16), 0, 0});
    const Picture p = MakePicture(67, 41, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
        for (int k = 0; k < 3; ++k)
            file.push_back(Value(x, y, k));
        return std::array<uint8_t, 3>{};
    });
    const Picture indices = MakePicture(67, 41, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
        file.push_back(uint8_t(x == 30 && y == 20 ? 200 : Value(x, y, 0) % 16));
        return std::array<uint8_t, 3>{};
    });
    TempDir dir;
    WritePng(dir.file("rgb.png"), p, {PNG_COLOR_TYPE_RGB, 8, false}, {},
             [](png_structp png, png_infop) { png_set_compression_level(png, 1); });
    WritePng(dir.file("palette.png"), indices, {PNG_COLOR_TYPE_PALETTE, 8, false}, shortPalette,
             [](png_structp png, png_infop) { png_set_check_for_invalid_index(png, 0); });
    const std::vector<uint8_t> rgb = FileBytes(dir.file("rgb.png"));

    // The first IDAT chunk: where its data starts and ends.
    size_t data = 8, length = 0;
    for (;;) {
        length =
            size_t(rgb[data]) << 24 | size_t(rgb[data + 1]) << 16 | size_t(rgb[data + 2]) << 8 | rgb[data + 3];
        if (std::memcmp(&rgb[data + 4], "IDAT", 4) == 0)
            break;
        data += length + 12;
    }
    const auto fixCrc = [&](std::vector<uint8_t>& file) {
        const uint32_t crc = ChunkCrc(&file[data + 4], length + 4);
        for (int i = 0; i < 4; ++i)
            file[data + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    };
    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"a byte of the data, the CRC left", [&](std::vector<uint8_t>& f) { f[data + 8 + length / 2] ^= 0x10; }},
        {"a byte of the data, the CRC made right",
         [&](std::vector<uint8_t>& f) {
             f[data + 8 + length / 2] ^= 0x10;
             fixCrc(f);
         }},
        {"the Adler-32, the CRC made right",
         [&](std::vector<uint8_t>& f) {
             f[data + 8 + length - 1] ^= 0x01;
             fixCrc(f);
         }},
        {"a palette index past the palette", {}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> file = rgb;
        if (damage.apply)
            damage.apply(file);
        else
            file = FileBytes(dir.file("palette.png"));
        PackedDib ours, either, byLibpng;
        EXPECT_FALSE(DecodePngWithLibdeflate(file.data(), file.size(), ours));
        std::string libpngSays, decodeSays;
        try {
            DecodePngWithLibpng(file.data(), file.size(), byLibpng);
        } catch (const RunError& e) {
            libpngSays = e.what();
        }
        try {
            DecodePng(file.data(), file.size(), either);
        } catch (const RunError& e) {
            decodeSays = e.what();
        }
        EXPECT_EQ(decodeSays, libpngSays);
        if (libpngSays.empty()) {
            EXPECT_EQ(TightRows(either.view()), TightRows(byLibpng.view()));
        }
    }
}

// A header may claim a picture far larger than its image data could fill
// (deflate expands about 1032 to 1 at most): such a file is damaged, and
// our reader leaves it before it makes a buffer of the claimed size.
TEST(VideoPngDecoders, AHeaderClaimingMoreThanItsDataCouldHoldIsRefusedBeforeAnyBuffer)
{
    const Picture p = MakePicture(67, 41, [](int32_t x, int32_t y, std::vector<uint8_t>& file) {
        for (int k = 0; k < 3; ++k)
            file.push_back(Value(x, y, k));
        return std::array<uint8_t, 3>{};
    });
    TempDir dir;
    WritePng(dir.file("rgb.png"), p, {PNG_COLOR_TYPE_RGB, 8, false}, {});
    std::vector<uint8_t> file = FileBytes(dir.file("rgb.png"));
    ASSERT_EQ(std::memcmp(&file[12], "IHDR", 4), 0);
    for (const uint32_t side : {40000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(side);
        for (int i = 0; i < 4; ++i)
            file[16 + size_t(i)] = file[20 + size_t(i)] = uint8_t(side >> (24 - 8 * i));
        const uint32_t crc = ChunkCrc(&file[12], 4 + 13);
        for (int i = 0; i < 4; ++i)
            file[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        PackedDib ours;
        EXPECT_FALSE(DecodePngWithLibdeflate(file.data(), file.size(), ours));
        EXPECT_TRUE(ours.empty());
    }
}

// A 16-bit PNG whose sBIT chunk says how many bits are significant stores
// its samples scaled up to 16: the frame keeps them at their own depth, so
// that a 12-bit camera's picture is tracked, and brought to 8 bits, as its
// SER capture would be. Without sBIT, or with transparency, it is 24-bit
// colour as before.
TEST(VideoPngDecoders, SixteenBitPicturesWithAnSbitChunkKeepTheirSignificantSamples)
{
    struct Kind {
        const char* name;
        int colourType;
        int bits;  ///< the sBIT chunk's; 0: none
        bool interlaced;
        bool transparent;
    };
    const Kind kinds[] = {
        {"grey 12", PNG_COLOR_TYPE_GRAY, 12, false, false},
        {"grey 12 interlaced", PNG_COLOR_TYPE_GRAY, 12, true, false},
        {"rgb 10", PNG_COLOR_TYPE_RGB, 10, false, false},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"grey 5", PNG_COLOR_TYPE_GRAY, 5, false, false},
        {"grey without sBIT", PNG_COLOR_TYPE_GRAY, 0, false, false},
        {"grey 12 with tRNS", PNG_COLOR_TYPE_GRAY, 12, false, true},
    };
    constexpr int32_t kDiscX = 17, kDiscTop = 11;
    TempDir dir;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const bool grey = kind.colourType == PNG_COLOR_TYPE_GRAY;
        const int channels = grey ? 1 : 3;
        const uint32_t largest = (1u << (kind.bits ? kind.bits : 16)) - 1;
        // A disc on a dim, uneven sky; the file holds each sample v scaled
        // to 16 bits, the frame must hold v, B G R, bottom row first.
        std::vector<uint16_t> expected(size_t(40 * 30 * channels));
        const Picture p = MakePicture(40, 30, [&](int32_t x, int32_t top, std::vector<uint8_t>& file) {
            for (int k = 0; k < channels; ++k) {
                const int32_t dx = x - kDiscX, dy = top - kDiscTop;
                const uint32_t sky = uint32_t(x * 7 + top * 3 + k) % (largest / 16 + 1);
                const uint32_t v =
                    dx * dx + dy * dy <= 36 ? uint32_t(largest * (k == 0 && !grey ? 0.7 : 1.0)) - sky : sky;
                const uint32_t stored = v * 65535 / largest;
                file.push_back(uint8_t(stored >> 8));
                file.push_back(uint8_t(stored));
                expected[(size_t(29 - top) * 40 + size_t(x)) * size_t(channels) + size_t(channels - 1 - k)] =
                    uint16_t(v);
            }
            return std::array<uint8_t, 3>{};
        });
        const std::string path = dir.file("deep.png");
        WritePng(path, p, {kind.colourType, 16, kind.interlaced}, {}, [&](png_structp png, png_infop info) {
            if (kind.bits) {
                png_color_8 significant{};
                significant.gray = significant.red = significant.green = significant.blue = png_byte(kind.bits);
                png_set_sBIT(png, info, &significant);
            }
            if (kind.transparent) {
                png_color_16 black{};
                png_set_tRNS(png, info, nullptr, 0, &black);
            }
        });
        const std::vector<uint8_t> file = FileBytes(path);
        PackedDib frame;
        DecodePng(file.data(), file.size(), frame);
        if (!kind.bits || kind.transparent) {
            EXPECT_EQ(frame.layout(), PixelLayout::Bgr24());
            continue;
        }
        ASSERT_EQ(frame.layout(),
                  PixelLayout::Of(grey ? SampleKind::Mono : SampleKind::Colour, 2, uint8_t(kind.bits)));
        std::vector<uint16_t> samples;
        for (int32_t y = 0; y < frame.height(); ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(frame.view().row(y));
            samples.insert(samples.end(), row, row + 40 * channels);
        }
        EXPECT_EQ(samples, expected);
        // Cut off after its picture (no IEND), it keeps its samples all the
        // same: nothing past the image data is read.
        PackedDib cut;
        ASSERT_TRUE(DecodePngSignificantBits(file.data(), file.size() - 12, cut));
        EXPECT_EQ(TightRows(cut.view(), 2 * channels), TightRows(frame.view(), 2 * channels));
        // A palette after the picture damages only the file's end: the
        // samples stay as they are.
        std::vector<uint8_t> latePalette(file.begin(), file.end() - 12);
        const uint8_t plte[] = {0, 0, 0, 3, 'P', 'L', 'T', 'E', 1, 2, 3};
        latePalette.insert(latePalette.end(), std::begin(plte), std::end(plte));
        const uint32_t crc = ChunkCrc(plte + 4, sizeof plte - 4);
        for (int i = 0; i < 4; ++i)
            latePalette.push_back(uint8_t(crc >> (24 - 8 * i)));
        latePalette.insert(latePalette.end(), file.end() - 12, file.end());
        PackedDib withLatePalette;
        ASSERT_TRUE(DecodePngSignificantBits(latePalette.data(), latePalette.size(), withLatePalette));
        EXPECT_EQ(TightRows(withLatePalette.view(), 2 * channels), TightRows(frame.view(), 2 * channels));

        EXPECT_EQ(TrackedCentre(frame.view()), std::make_pair(kDiscX, 29 - kDiscTop));
        // Brought to 8 bits by its significant bits, the disc is near full
        // scale (taken as 16 bits, a 12-bit disc would be 15 at most).
        PackedDib eight;
        ToEightBit(frame, eight);
        EXPECT_GT(*std::max_element(eight.pixels(), eight.pixels() + eight.stride() * 30), 240);
    }
}

TEST(VideoImageFolder, ListsImagesOnlyInTheOrderAFileManagerShows)
{
    TempDir dir;
    for (const char* name :
         {"img9.jpg", "img10.JPG", "B.jpeg", "a.jpe", "x.png", "X.png", "y.jfif", ".hidden.jpg", "._img1.jpg",
          ".DS_Store", "Thumbs.db", "desktop.ini", "settings.txt", "IMG_1.CR2", "IMG_1.xmp", "noextension"})
        std::ofstream(dir.file(name)) << "x";
    fs::create_directory(dir.file("sub.jpg"));
    fs::create_directory_symlink(dir.file("sub.jpg"), dir.file("link-to-sub"));
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);  // reading it would wait for a writer

    const FolderListing listing = ListImageFolder(dir.path().string());
    const std::vector<std::string>& listed = listing.names;
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_EQ(listing.otherFiles, 10u) << "hidden, non-image and non-regular files counted, folders not";
    auto position = [&](const std::string& n) {
        return std::find(listed.begin(), listed.end(), n) - listed.begin();
    };
    EXPECT_EQ(position("sub.jpg"), ptrdiff_t(listed.size()));
    EXPECT_EQ(position("link-to-sub"), ptrdiff_t(listed.size()));
    EXPECT_EQ(position("pipe.png"), ptrdiff_t(listed.size()));
    // In every locale: case ignored, digits compared by value, and a fixed
    // order for names that differ only in case.
    EXPECT_LT(position("a.jpe"), position("B.jpeg"));
    EXPECT_LT(position("img9.jpg"), position("img10.JPG"));
    EXPECT_EQ(position("X.png") + 1, position("x.png"));

    std::vector<std::string> names = listed;
    SortFrameNames(names, std::locale::classic());
    EXPECT_EQ(names,
              (std::vector<std::string>{"a.jpe", "B.jpeg", "img9.jpg", "img10.JPG", "X.png", "x.png", "y.jfif"}));
}

TEST(VideoImageFolder, NaturalOrderComparesDigitRunsByValue)
{
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> sorted;
    } cases[] = {
        // ffmpeg's frame%d.png
        {{"frame10.png", "frame2.png", "frame1.png", "frame19.png", "frame100.png"},
         {"frame1.png", "frame2.png", "frame10.png", "frame19.png", "frame100.png"}},
        // zero-padded names keep their order
        {{"f0010.png", "f0002.png", "f0100.png", "f0001.png"},
         {"f0001.png", "f0002.png", "f0010.png", "f0100.png"}},
        // several runs; a longer name after its prefix
        {{"s2_f10.jpg", "s10_f1.jpg", "s2_f9.jpg", "s2.jpg"}, {"s2.jpg", "s2_f9.jpg", "s2_f10.jpg", "s10_f1.jpg"}},
        // numbers longer than any integer type
        {{"a123456789012345678901.png", "a99.png"}, {"a99.png", "a123456789012345678901.png"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.names;
        SortFrameNames(names, std::locale::classic());
        EXPECT_EQ(names, c.sorted);
    }
}

TEST(VideoImageFolder, FramesFollowTheListWithEachImagesSize)
{
    TempDir dir;
    WritePng(dir.file("1.png"), RgbPicture(10, 6), {PNG_COLOR_TYPE_RGB, 8, false});
    WritePng(dir.file("2.png"), RgbPicture(7, 9), {PNG_COLOR_TYPE_RGB, 8, true});
    WritePng(dir.file("3.png"), RgbPicture(10, 6), {PNG_COLOR_TYPE_RGB, 8, false});
    fs::create_directory(dir.file("4-subfolder"));
    ImageFolderSource source(dir.path().string(), ListImageFolder(dir.path().string()).names);
    ASSERT_EQ(source.frameCount(), 3u);
    const std::vector<std::pair<int32_t, int32_t>> sizes = {{10, 6}, {7, 9}, {10, 6}};
    for (uint32_t i = 0; i < 3; ++i) {
        const std::optional<DibView> frame = source.readFrame(i);
        ASSERT_TRUE(frame);
        EXPECT_EQ(std::make_pair(frame->width, frame->height), sizes[i]) << "frame " << i;
        EXPECT_TRUE(TightRows(*frame) == RgbPicture(sizes[i].first, sizes[i].second).expected);
    }
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A progressive JPEG whose second scan gives TurboJPEG a warning (stray
/// bytes before its marker) and then a fatal error (impossible parameters);
/// TurboJPEG reports the whole call as a warning. The header before the
/// first scan is sound, so the file's size is read without complaint.
void WriteJpegWarningThenError(const std::string& path)
{
    WriteJpeg(path, RgbPicture(16, 16), false, TJFLAG_PROGRESSIVE);
    std::string bytes = ReadBytes(path);
    const size_t first = bytes.find("\xFF\xDA");
    const size_t second = bytes.find("\xFF\xDA", first + 2);
    ASSERT_NE(second, std::string::npos);
    // SOS: marker, length (2 bytes), n components, n × 2 bytes, Ss, Se, Ah|Al.
    const size_t params = second + 5 + 2 * size_t(uint8_t(bytes[second + 4]));
    bytes[params] = 1;
    bytes[params + 1] = 63;
    bytes[params + 2] = char(0x2B);  // Ah 2, Al 11: Al must be Ah − 1
    bytes.insert(second, std::string(2, '\0'));
    WriteBytes(path, bytes);
}

struct BadFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class ImageFolderBadFiles : public ::testing::TestWithParam<BadFileCase> {};

// A bad file is one damaged frame, named with its file and the decoder's
// reason; the frames after it are read as usual.
TEST_P(ImageFolderBadFiles, AreDamagedFramesWithTheFileFrameAndReason)
{
    const BadFileCase& c = GetParam();
    TempDir dir;
    WritePng(dir.file("0.png"), RgbPicture(4, 4), {PNG_COLOR_TYPE_RGB, 8, false});
    c.make(dir.file("1.png"));
    WritePng(dir.file("2.png"), RgbPicture(4, 4), {PNG_COLOR_TYPE_RGB, 8, false});
    ImageFolderSource source(dir.path().string(), {"0.png", "1.png", "2.png"});
    ASSERT_TRUE(source.readFrame(0));
    EXPECT_FALSE(source.readFrame(1));
    EXPECT_EQ(source.lastReport().state, FrameState::Damaged);
    const std::string what = EnglishLine(source.lastReport().facts);
    EXPECT_NE(what.find("frame 1"), std::string::npos) << what;
    EXPECT_NE(what.find(dir.file("1.png")), std::string::npos) << what;
    EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    EXPECT_TRUE(source.readFrame(2));
    EXPECT_EQ(source.lastReport().state, FrameState::Whole);
}

INSTANTIATE_TEST_SUITE_P(
    Video, ImageFolderBadFiles,
    ::testing::Values(
        BadFileCase{"text", [](const std::string& p) { std::ofstream(p) << "clear skies"; },
                    "neither a PNG nor a JPEG"},
        BadFileCase{"truncated_png",
                    [](const std::string& p) {
                        WritePng(p, RgbPicture(30, 30), {PNG_COLOR_TYPE_RGB, 8, false});
                        fs::resize_file(p, 60);
                    },
                    "decoding"},
        BadFileCase{"damaged_jpeg",
                    [](const std::string& p) { std::ofstream(p, std::ios::binary) << "\xFF\xD8\xFF\xE0 broken"; },
                    "decoding"},
        BadFileCase{"jpeg_error_after_a_warning", WriteJpegWarningThenError, "Invalid progressive parameters"}),
    [](const auto& info) { return std::string(info.param.name); });

// A JPEG cut short (a copy that stopped) gives TurboJPEG's warning and what
// could be decoded: every pixel of it, nothing left of the frame before.
TEST(VideoImageFolder, JpegCutShortGivesWhatCouldBeDecoded)
{
    TempDir dir;
    const Picture picture = RgbPicture(16, 16);
    WritePng(dir.file("0.png"), picture, {PNG_COLOR_TYPE_RGB, 8, false});
    WriteJpeg(dir.file("1.jpg"), picture, false, 0);
    std::string bytes = ReadBytes(dir.file("1.jpg"));
    bytes.resize(bytes.size() * 2 / 3);
    WriteBytes(dir.file("1.jpg"), bytes);

    Rows expected(16 * 16 * 3);
    tjhandle tj = tjInitDecompress();
    const int status = tjDecompress2(tj, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned long>(bytes.size()), expected.data(), 16, 16 * 3, 16,
                                     TJPF_BGR, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    const int code = tjGetErrorCode(tj);
    tjDestroy(tj);
    ASSERT_TRUE(status != 0 && code == TJERR_WARNING) << "the cut file decodes with a warning";

    ImageFolderSource source(dir.path().string(), {"0.png", "1.jpg"}, 1);
    ASSERT_TRUE(source.readFrame(0));
    const std::optional<DibView> frame = source.readFrame(1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(TightRows(*frame) == expected);
}

// A file that cannot be read is the folder failing, not a damaged frame:
// it ends the run with the system's reason. A named pipe put in place of a
// picture after the folder was listed is refused at once by its kind, not
// waited on.
TEST(VideoImageFolder, AFileThatCannotBeReadFailsTheSource)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "No such file or directory"},
        {"named pipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WritePng(dir.file("0.png"), RgbPicture(4, 4), {PNG_COLOR_TYPE_RGB, 8, false});
        c.make(dir.file("1.png"));
        ImageFolderSource source(dir.path().string(), {"0.png", "1.png"});
        ASSERT_TRUE(source.readFrame(0));
        try {
            source.readFrame(1);
            ADD_FAILURE() << "read";
        } catch (const RunError& e) {
            EXPECT_EQ(e.facts().kind, ErrorKind::ReadFrame);
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(VideoImageFolder, MissingFolderCannotBeListed)
{
    TempDir dir;
    const std::string folder = dir.file("gone");
    try {
        ListImageFolder(folder);
        ADD_FAILURE() << "listed";
    } catch (const RunError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + folder + "'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tessavo::test

namespace tessavo::test {
namespace {

struct DecodeAheadCase {
    const char* name;
    int workers;
    uint32_t files;
    int broken;  ///< index of the file that is not a picture, or -1
};

void PrintTo(const DecodeAheadCase& c, std::ostream* os) { *os << c.name; }

class ImageFolderDecodeAhead : public ::testing::TestWithParam<DecodeAheadCase> {};

// Frames decoded on worker threads come out in the list's order, each with
// its own file's picture, and a bad file damages the frame it belongs to
// and no other.
TEST_P(ImageFolderDecodeAhead, FramesInOrderAndFailuresAtTheirOwnFrame)
{
    const DecodeAheadCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> names;
    std::vector<Picture> pictures;
    for (uint32_t i = 0; i < c.files; ++i) {
        names.push_back("f" + std::to_string(i) + ".png");
        pictures.push_back(RgbPicture(int32_t(5 + i), int32_t(3 + i % 4)));
        if (int(i) == c.broken)
            std::ofstream(dir.file(names.back())) << "cloud";
        else
            WritePng(dir.file(names.back()), pictures.back(), {PNG_COLOR_TYPE_RGB, 8, false});
    }

    ImageFolderSource source(dir.path().string(), names, c.workers);
    for (uint32_t i = 0; i < c.files; ++i) {
        if (int(i) == c.broken) {
            EXPECT_FALSE(source.readFrame(i)) << "frame " << i << " decoded";
            const std::string what = EnglishLine(source.lastReport().facts);
            EXPECT_NE(what.find("frame " + std::to_string(i) + " "), std::string::npos) << what;
            EXPECT_NE(what.find(dir.file(names[i])), std::string::npos) << what;
            continue;
        }
        const std::optional<DibView> frame = source.readFrame(i);
        ASSERT_TRUE(frame) << "frame " << i;
        EXPECT_EQ(frame->width, pictures[i].width) << "frame " << i;
        EXPECT_TRUE(TightRows(*frame) == pictures[i].expected) << "frame " << i;
    }
    EXPECT_FALSE(source.readFrame(c.files));
    EXPECT_THROW(source.readFrame(0), RunError);
}

INSTANTIATE_TEST_SUITE_P(Video, ImageFolderDecodeAhead,
                         ::testing::Values(DecodeAheadCase{"one_worker", 1, 9, -1},
                                           DecodeAheadCase{"two_workers", 2, 11, -1},
                                           DecodeAheadCase{"two_workers_bad_first", 2, 7, 0},
                                           DecodeAheadCase{"two_workers_bad_middle", 2, 12, 5},
                                           DecodeAheadCase{"three_workers_bad_last", 3, 10, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that stops early deletes the source while workers are still busy.
TEST(VideoImageFolder, SourceLeftMidRunStopsItsWorkers)
{
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back(std::to_string(i) + ".png");
        WritePng(dir.file(names.back()), RgbPicture(64, 48), {PNG_COLOR_TYPE_RGB, 8, false});
    }
    for (uint32_t stopAfter : {0u, 1u, 7u}) {
        ImageFolderSource source(dir.path().string(), names);
        for (uint32_t i = 0; i < stopAfter; ++i)
            ASSERT_TRUE(source.readFrame(i));
    }
}

}  // namespace
}  // namespace tessavo::test
