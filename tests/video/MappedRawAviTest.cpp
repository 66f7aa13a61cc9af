// Uncompressed AVIs of every BI_RGB layout are served from a mapping of the
// file; each must give, frame for frame and byte for byte, what FFmpeg's
// reading and conversion give, and files the mapping cannot serve exactly
// must be left to FFmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "AviTestAccess.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/ffmpeg/BgrFrameView.h"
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

uint32_t Get32At(const std::string& file, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(file.at(at + size_t(i)));
    return value;
}

void Put32At(std::string& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.at(at + size_t(i)) = char(value >> (8 * i));
}

/// Rewrites the file at `path` as `edit` changes its bytes; returns `path`.
std::string Edited(const std::string& path, const std::function<void(std::string&)>& edit)
{
    std::string bytes = ReadText(path);
    edit(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

/// Where the fields of entry `k` begin: idx1's tag, flags, offset and
/// size; ix00's offset and size.
size_t Idx1Entry(const std::string& file, size_t k) { return file.rfind("idx1") + 8 + 16 * k; }
size_t Ix00Entry(const std::string& file, size_t k) { return file.rfind("ix00") + 8 + 24 + 8 * k; }

/// idx1's offsets counted from the file's start instead of the "movi" tag,
/// as some writers count them.
void MakeIdx1Absolute(std::string& file)
{
    const uint32_t movi = uint32_t(file.find("movi"));
    for (size_t k = 0; k < kFrames; ++k)
        Put32At(file, Idx1Entry(file, k) + 8, Get32At(file, Idx1Entry(file, k) + 8) + movi);
}

/// Contents whose frame 1 is a chunk of 100 bytes: a frame cut short.
RawAviContents WithShortFrame1(bool openDml)
{
    RawAviContents avi = Contents(41, 7, 24);
    avi.frames[1].resize(100);
    avi.openDml = openDml;
    return avi;
}

/// A second format chunk after the stream's first: a copy of it as
/// `change` leaves its body.
std::string WithSecondFormat(const std::string& path, const std::function<void(std::string& body)>& change)
{
    return Edited(path, [&change](std::string& file) {
        const size_t strf = file.find("strf");
        const uint32_t size = Get32At(file, strf + 4);
        std::string body = file.substr(strf + 8, size);
        change(body);
        std::string chunk = "strf    " + body + std::string(body.size() & 1, '\0');
        Put32At(chunk, 4, uint32_t(body.size()));
        file.insert(strf + 8 + size + (size & 1), chunk);
        // The lists around it grow by as much: RIFF, hdrl and strl.
        for (size_t at : {size_t{4}, size_t{16}, file.find("strl") - 4})
            Put32At(file, at, Get32At(file, at) + uint32_t(chunk.size()));
    });
}

struct LayoutCase {
    const char* name;
    Make make;
    bool mapped;             ///< served from the mapping; otherwise left to FFmpeg
    int pictures = kFrames;  ///< pictures FFmpeg's reading gives
    int damagedAt = -1;      ///< the one position FFmpeg's reading finds damaged, if any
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
    // Indexes that do not describe the data. An entry pointing into the
    // header or into another frame is no frame; several entries for one
    // chunk or entries out of order make FFmpeg read the file the index's
    // way. All are left to FFmpeg, whose frames the source gives.
    {"idx1_lists_frame_0_four_times",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)), [](std::string& f) {
             for (size_t k = 1; k < kFrames; ++k)
                 Put32At(f, Idx1Entry(f, k) + 8, Get32At(f, Idx1Entry(f, 0) + 8));
         });
     },
     false, 1},
    {"idx1_entry_inside_frame_0",
     [](const TempDir& d) {
         // Frame 0's bytes hold what looks like a frame chunk's header.
         RawAviContents avi = Contents(41, 7, 24);
         const uint32_t frameBytes = uint32_t(avi.frames[0].size());
         std::copy_n("00db", 4, avi.frames[0].begin() + 100);
         for (int i = 0; i < 4; ++i)
             avi.frames[0][104 + size_t(i)] = uint8_t(frameBytes >> (8 * i));
         return Edited(ByHand(d, avi), [](std::string& f) {
             Put32At(f, Idx1Entry(f, 1) + 8, Get32At(f, Idx1Entry(f, 0) + 8) + 8 + 100);
         });
     },
     false, 4},
    {"idx1_reversed_absolute_offsets",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)), [](std::string& f) {
             MakeIdx1Absolute(f);
             for (size_t k = 0; k < kFrames / 2; ++k)
                 for (size_t field = 0; field < 16; field += 4) {
                     const uint32_t first = Get32At(f, Idx1Entry(f, k) + field);
                     Put32At(f, Idx1Entry(f, k) + field, Get32At(f, Idx1Entry(f, kFrames - 1 - k) + field));
                     Put32At(f, Idx1Entry(f, kFrames - 1 - k) + field, first);
                 }
         });
     },
     false, 1},
    {"idx1_entry_in_the_header",
     [](const TempDir& d) {
         // A frame chunk's header in the bytes after the format's.
         RawAviContents avi = Contents(41, 7, 24);
         avi.palette = {'0' | '0' << 8 | 'd' << 16 | uint32_t('b') << 24, uint32_t(avi.frames[0].size())};
         return Edited(ByHand(d, avi), [](std::string& f) {
             MakeIdx1Absolute(f);
             Put32At(f, Idx1Entry(f, 1) + 8, uint32_t(f.find("00db")));
         });
     },
     false, 4},
    // A stream that starts late (strh's dwStart) has no frames missing
    // before its first (found by fuzzing: FFmpeg's times start there).
    {"stream_starts_at_450_s",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)),
                       [](std::string& f) { Put32At(f, f.find("strh") + 8 + 28, 11264); });
     },
     true},
    // FFmpeg reads the header chunk after chunk, not by the lists' sizes: a
    // format running past its list's end swallows the data list's header
    // there (found by fuzzing).
    {"format_running_past_its_list",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)), [](std::string& f) {
             const size_t strf = f.find("strf");
             const size_t strl = f.find("strl") - 8;
             Put32At(f, strf + 4, Get32At(f, strf + 4) + 8);
             Put32At(f, strl + 4, Get32At(f, strl + 4) + 8);
         });
     },
     false, kFrames - 1},
    // A chunk FFmpeg does not know, here one that runs past the file's end,
    // it searches byte by byte, and a frame's header in its bytes is a frame
    // to it (found by fuzzing).
    {"unknown_chunk_holding_a_frame_header",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)), [](std::string& f) {
             const size_t idx1 = f.rfind("idx1");
             const size_t frameBytes = Get32At(f, f.find("00db") + 4);
             std::string inserted = "zzzz    00db    " + std::string(frameBytes, '\x5a');
             Put32At(inserted, 4, 0xFFFFFFF0u);
             Put32At(inserted, 12, uint32_t(frameBytes));
             f.insert(idx1, inserted);
             const size_t movi = f.find("movi") - 8;
             Put32At(f, movi + 4, Get32At(f, movi + 4) + uint32_t(inserted.size()));
             Put32At(f, 4, Get32At(f, 4) + uint32_t(inserted.size()));
         });
     },
     false, kFrames + 1},
    // FFmpeg reads a chunk of the stream's number as a frame whatever its
    // letters and whether idx1 lists it or not (found by fuzzing).
    {"unindexed_chunk_of_the_stream_with_other_letters",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)), [](std::string& f) {
             const size_t chunk = f.find("movi") + Get32At(f, Idx1Entry(f, 2) + 8);
             f.replace(chunk, 4, "00zb");
             f.replace(Idx1Entry(f, 2), 4, "01db");
         });
     },
     false},
    {"opendml_entry_in_the_header",
     [](const TempDir& d) {
         RawAviContents avi = Contents(41, 7, 24);
         avi.openDml = true;
         return Edited(ByHand(d, avi), [](std::string& f) { Put32At(f, Ix00Entry(f, 1), 20); });
     },
     false, 4},
    {"opendml_entries_overlap",
     [](const TempDir& d) {
         RawAviContents avi = Contents(41, 7, 24);
         avi.openDml = true;
         return Edited(ByHand(d, avi),
                       [](std::string& f) { Put32At(f, Ix00Entry(f, 1), Get32At(f, Ix00Entry(f, 0)) + 100); });
     },
     false, 4},
    // FFmpeg makes a stream of every stream header before the data, in a
    // strl list or not: the frame chunks are then another stream's than the
    // video's (found by fuzz-mapped-avi).
    {"stream_header_outside_its_list",
     [](const TempDir& d) {
         return Edited(ByHand(d, Contents(41, 7, 24)),
                       [](std::string& f) { f.replace(f.find("avih"), 4, "strh"); });
     },
     false, 0},
    // A chunk too short for a frame is a damaged frame, whether the index
    // agrees with the chunk's size or claims a whole frame for it: its bytes
    // end with the chunk, never run on into the next.
    {"short_chunk_idx1_agrees", [](const TempDir& d) { return ByHand(d, WithShortFrame1(false)); }, false,
     kFrames - 1, 1},
    {"short_chunk_idx1_claims_a_frame",
     [](const TempDir& d) {
         return Edited(ByHand(d, WithShortFrame1(false)),
                       [](std::string& f) { Put32At(f, Idx1Entry(f, 1) + 12, Get32At(f, Idx1Entry(f, 0) + 12)); });
     },
     false, kFrames - 1, 1},
    {"short_chunk_opendml_claims_a_frame",
     [](const TempDir& d) {
         return Edited(ByHand(d, WithShortFrame1(true)),
                       [](std::string& f) { Put32At(f, Ix00Entry(f, 1) + 4, Get32At(f, Ix00Entry(f, 0) + 4)); });
     },
     false, kFrames - 1, 1},
    // Two formats in one stream: the first counts, as FFmpeg reads it.
    {"second_format_top_down",
     [](const TempDir& d) {
         return WithSecondFormat(ByHand(d, Contents(41, 7, 24)),
                                 [](std::string& body) { Put32At(body, 8, uint32_t(-7)); });
     },
     true},
    {"second_format_other_palette",
     [](const TempDir& d) {
         return WithSecondFormat(ByHand(d, Contents(41, 7, 8, GreyPalette())), [](std::string& body) {
             const std::vector<uint32_t> colours = ColourPalette(256);
             for (size_t i = 0; i < colours.size(); ++i)
                 Put32At(body, 40 + 4 * i, colours[i]);
         });
     },
     true},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class MappedRawAviLayouts : public ::testing::TestWithParam<LayoutCase> {};

/// One position of a source: its picture, or what stood there instead.
struct Position {
    FrameState state = FrameState::Whole;
    Rows rows;
};

/// FFmpeg's reading of every position (AviDecoder), each picture converted
/// as AviFrameSource converts it.
std::vector<Position> FfmpegPositions(const std::string& path)
{
    AviDecoder decoder(path);
    FramePtr picture(av_frame_alloc());
    BgrFrameView converter;
    PackedDib converted;
    std::vector<Position> positions;
    for (;;) {
        const AviDecoder::Decoded d = decoder.next(*picture);
        if (d.kind == AviDecoder::Decoded::End)
            return positions;
        if (d.kind == AviDecoder::Decoded::Picture)
            positions.push_back({FrameState::Whole, TightRows(converter.view(*picture, converted))});
        else
            positions.push_back(
                {d.kind == AviDecoder::Decoded::Damaged ? FrameState::Damaged : FrameState::Skipped, {}});
    }
}

/// Every position `source` gives; a position without a picture must say
/// why, and a damaged one must name the file.
std::vector<Position> SourcePositions(AviFrameSource& source, const std::string& path)
{
    std::vector<Position> positions;
    for (uint32_t i = 0; i < source.frameCount(); ++i) {
        const std::optional<DibView> frame = source.readFrame(i);
        const FrameReport report = source.lastReport();
        if (frame) {
            positions.push_back({FrameState::Whole, TightRows(*frame)});
        } else if (report.state == FrameState::End) {
            break;
        } else {
            positions.push_back({report.state, {}});
            if (report.state == FrameState::Damaged) {
                EXPECT_EQ(report.facts.file, path) << "frame " << i;
            }
        }
    }
    return positions;
}

TEST_P(MappedRawAviLayouts, GiveFFmpegsFramesByteForByte)
{
    const LayoutCase& c = GetParam();
    TempDir dir;
    const std::string path = c.make(dir);

    const std::vector<Position> expected = FfmpegPositions(path);
    std::vector<int> damaged;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].state == FrameState::Damaged)
            damaged.push_back(int(i));
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const Position& p) { return p.state == FrameState::Whole; }),
              c.pictures);
    EXPECT_EQ(damaged, c.damagedAt < 0 ? std::vector<int>{} : std::vector<int>{c.damagedAt});
    AviDecoder decoder(path);
    EXPECT_EQ(bool(MappedRawAvi::Open(path, decoder.width(), decoder.height())), c.mapped);

    AviFrameSource source(path);
    const std::vector<Position> frames = SourcePositions(source, path);
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].state, expected[i].state) << "frame " << i;
        EXPECT_TRUE(frames[i].rows == expected[i].rows) << "frame " << i;
    }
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
