// Uncompressed AVIs of every BI_RGB layout are served from a mapping of the
// file; each must give, frame for frame and byte for byte, what FFmpeg's
// reading and conversion give, and files the mapping cannot serve exactly
// must be left to FFmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "AviTestAccess.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/ffmpeg/FfmpegHandles.h"
#include "video/avi/MappedRawAvi.h"

namespace tessavo::test {
namespace {

constexpr int kFrames = 4;

/// Frame `seed` stored in the file's way: `bitCount` bits a pixel, rows
/// padded to 4 bytes with a filler FFmpeg must skip, top row first for a
/// negative height. 32-bit pixels carry a fourth byte that must be dropped;
/// 8-bit ones are indices that run over the whole table.
std::vector<uint8_t> StoredFrame(int32_t width, int32_t height, uint16_t bitCount, int seed)
{
    const int32_t rows = height < 0 ? -height : height;
    const PackedDib picture = PatternFrame(width, rows, seed);
    const size_t stride = DibRowStride(uint32_t(width), bitCount);
    std::vector<uint8_t> stored(stride * size_t(rows), 0xEE);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = height < 0 ? rows - 1 - r : r;  // the picture row stored r-th
        const uint8_t* in = picture.view().row(y);
        uint8_t* out = stored.data() + size_t(r) * stride;
        for (int32_t x = 0; x < width; ++x) {
            if (bitCount == 8) {
                out[x] = uint8_t(5 * x + 17 * r + 31 * seed);
            } else {
                std::copy_n(in + 3 * x, std::min(3, bitCount / 8), out + size_t(x) * (bitCount / 8));
                if (bitCount == 32)
                    out[4 * x + 3] = uint8_t(0x5A ^ x);
            }
        }
    }
    return stored;
}

std::vector<uint32_t> GreyPalette()
{
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i)
        palette.push_back(i | i << 8 | i << 16);
    return palette;
}

/// Entries whose three colours differ, so that a swapped byte shows.
std::vector<uint32_t> ColourPalette(size_t entries)
{
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < entries; ++i)
        palette.push_back((i * 37 & 0xFF) | (i * 101 & 0xFF) << 8 | (255 - i) << 16);
    return palette;
}

RawAviContents Contents(int32_t width, int32_t height, uint16_t bitCount, std::vector<uint32_t> palette = {})
{
    RawAviContents avi{width, height, bitCount, 0, std::move(palette), {}, {}};
    for (int i = 0; i < kFrames; ++i)
        avi.frames.push_back(StoredFrame(width, height, bitCount, i));
    return avi;
}

/// Makes the case's file in `dir` and returns its path.
using Make = std::string (*)(const TempDir& dir);

std::string ByHand(const TempDir& dir, const RawAviContents& avi)
{
    const std::string path = dir.file("capture.avi");
    WriteRawAvi(path, avi);
    return path;
}

/// FFmpeg's own writer, from pattern frames, with `encode` its output options.
std::string ByFfmpeg(const TempDir& dir, int32_t width, int32_t height, const std::string& encode)
{
    std::vector<PackedDib> pictures;
    for (int i = 0; i < kFrames; ++i)
        pictures.push_back(PatternFrame(width, height, i));
    WriteRawInput(dir.file("in.bgr"), pictures);
    const std::string path = dir.file("capture.avi");
    std::vector<std::string> args = {"-f",       "rawvideo",
                                     "-pix_fmt", "bgr24",
                                     "-s",       std::to_string(width) + "x" + std::to_string(height),
                                     "-r",       "25",
                                     "-i",       dir.file("in.bgr")};
    for (const std::string& word : Words(encode))
        args.push_back(word);
    args.push_back(path);
    Ffmpeg(args);
    return path;
}

struct LayoutCase {
    const char* name;
    Make make;
    bool mapped;  ///< served from the mapping; otherwise left to FFmpeg
};

const LayoutCase kLayoutCases[] = {
    {"bgr24_bottom_up", [](const TempDir& d) { return ByHand(d, Contents(41, 7, 24)); }, true},
    {"bgr24_top_down", [](const TempDir& d) { return ByHand(d, Contents(41, -7, 24)); }, true},
    {"bgr24_opendml_index",
     [](const TempDir& d) {
         RawAviContents avi = Contents(41, 7, 24);
         avi.openDml = true;
         return ByHand(d, avi);
     },
     true},
    {"bgr24_top_down_ffmpeg", [](const TempDir& d) { return ByFfmpeg(d, 43, 5, "-c:v rawvideo -pix_fmt bgr24"); },
     true},
    {"bgr32_bottom_up", [](const TempDir& d) { return ByHand(d, Contents(41, 7, 32)); }, true},
    {"bgr32_top_down", [](const TempDir& d) { return ByHand(d, Contents(41, -7, 32)); }, true},
    {"bgra_ffmpeg", [](const TempDir& d) { return ByFfmpeg(d, 43, 5, "-c:v rawvideo -pix_fmt bgra"); }, true},
    {"grey_palette_bottom_up", [](const TempDir& d) { return ByHand(d, Contents(41, 7, 8, GreyPalette())); },
     true},
    {"grey_palette_top_down", [](const TempDir& d) { return ByHand(d, Contents(42, -7, 8, GreyPalette())); },
     true},
    {"grey_palette_cavifile",
     [](const TempDir& d) {
         const std::string path = d.file("capture.avi");
         CAVIFile writer(path, 25);
         for (int i = 0; i < kFrames; ++i)
             EXPECT_TRUE(writer.AddFrame(PatternPlane(45, 6, i), std::nullopt));
         return path;
     },
     true},
    {"colour_palette", [](const TempDir& d) { return ByHand(d, Contents(41, 7, 8, ColourPalette(256))); }, true},
    // Indices past a short table are black, as FFmpeg reads them.
    {"colour_palette_of_16", [](const TempDir& d) { return ByHand(d, Contents(41, 7, 8, ColourPalette(16))); },
     true},
    {"colour_palette_ffmpeg", [](const TempDir& d) { return ByFfmpeg(d, 42, 6, "-c:v rawvideo -pix_fmt pal8"); },
     true},
    {"palette_changed_before_frame_2",
     [](const TempDir& d) {
         RawAviContents avi = Contents(41, 7, 8, GreyPalette());
         // Entries 16 to 31 become red.
         std::vector<uint8_t> change{16, 16, 0, 0};
         for (int i = 0; i < 16; ++i)
             change.insert(change.end(), {255, 0, 0, 0});
         avi.paletteChanges[2] = change;
         return ByHand(d, avi);
     },
     false},
    // Grey named by a FourCC: rows top row first whatever the height says,
    // unpadded (as FFmpeg writes them) or padded to 4 bytes.
    {"grey_y800_ffmpeg",
     [](const TempDir& d) { return ByFfmpeg(d, 41, 6, "-c:v rawvideo -pix_fmt gray -vtag Y800"); }, true},
    {"grey_fourcc_padded",
     [](const TempDir& d) {
         RawAviContents avi = Contents(41, 7, 8);
         avi.compression = 'G' | 'R' << 8 | 'E' << 16 | uint32_t('Y') << 24;
         return ByHand(d, avi);
     },
     true},
    {"grey_fourcc_negative_height",
     [](const TempDir& d) {
         RawAviContents avi = Contents(40, -7, 8);
         avi.compression = 'Y' | '8' << 8 | ' ' << 16 | uint32_t(' ') << 24;
         return ByHand(d, avi);
     },
     true},
    {"rgb555", [](const TempDir& d) { return ByHand(d, Contents(40, 6, 16)); }, false},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class MappedRawAviLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MappedRawAviLayouts, GiveFFmpegsFramesByteForByte)
{
    const LayoutCase& c = GetParam();
    TempDir dir;
    const std::string path = c.make(dir);

    AviDecoder decoder(path);
    const Decoded expected = DecodeAll([&decoder](AVFrame& picture) { return DecodeNext(decoder, picture); });
    ASSERT_EQ(expected.frames.size(), size_t{kFrames}) << expected.failure;
    EXPECT_EQ(bool(MappedRawAvi::Open(path, decoder.width(), decoder.height())), c.mapped);

    AviFrameSource source(path);
    const std::vector<Rows> frames = ReadAll(source);
    ASSERT_EQ(frames.size(), size_t{kFrames});
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == expected.frames[i]) << "frame " << i;
    EXPECT_FALSE(source.lastFrameLost());
}

INSTANTIATE_TEST_SUITE_P(Video, MappedRawAviLayouts, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 8-bit mosaics are named by FourCCs too; they reach the analysis in their
// own layout, not through the grey table.
TEST(VideoMappedRawAvi, LeavesMosaicFourCcsToTheirOwnReading)
{
    TempDir dir;
    RawAviContents avi = Contents(40, 6, 8);
    avi.compression = 'B' | 'Y' << 8 | '8' << 16 | uint32_t(' ') << 24;
    const std::string path = ByHand(dir, avi);
    EXPECT_FALSE(MappedRawAvi::Open(path, 40, 6));
    AviFrameSource source(path);
    const std::optional<DibView> frame = source.readFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->layout.kind, SampleKind::Mosaic);
}

// The OpenDML indexes hold 64-bit file offsets. One that points far past
// the file, or near 2^64 where a sum wraps back into it, and a count of
// entries larger than the index holds, make the file FFmpeg's to read; the
// mapping is never read at such an offset.
TEST(VideoMappedRawAvi, LeavesHostileOpenDmlIndexesToFfmpeg)
{
    TempDir dir;
    RawAviContents avi = Contents(24, 10, 24);
    avi.openDml = true;
    const std::string clean = ByHand(dir, avi);
    ASSERT_TRUE(MappedRawAvi::Open(clean, 24, 10)) << "the file as written is served in place";
    const std::string bytes = ReadText(clean);
    const size_t indx = bytes.find("indx");
    const size_t ix = bytes.find("ix00");
    ASSERT_NE(indx, std::string::npos);
    ASSERT_NE(ix, std::string::npos);
    const auto put = [](std::string& file, size_t at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            file[at + size_t(i)] = char(value >> (8 * i));
    };
    struct Case {
        const char* name;
        size_t at;  ///< the little-endian field changed
        uint64_t value;
        int size;
    };
    const Case cases[] = {
        // The super index's first entry: where its ix00 chunk lies.
        {"ix00 past the file", indx + 8 + 24, uint64_t{1} << 40, 8},
        {"ix00 near 2^64", indx + 8 + 24, ~uint64_t{0} - 15, 8},
        // The ix00 chunk: its base offset, and its count of entries.
        {"base past the file", ix + 8 + 12, uint64_t{1} << 40, 8},
        {"base near 2^64", ix + 8 + 12, ~uint64_t{0} - 15, 8},
        {"more entries than the chunk holds", ix + 8 + 4, 0xFFFFFFFF, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string hostile = bytes;
        put(hostile, c.at, c.value, c.size);
        const std::string path = dir.file("hostile.avi");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << hostile;
        EXPECT_FALSE(MappedRawAvi::Open(path, 24, 10));
    }
}

}  // namespace
}  // namespace tessavo::test
