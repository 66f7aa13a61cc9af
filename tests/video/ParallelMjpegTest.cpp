// Motion-JPEG captures decoded on two decoders that take turns: which
// packets may go to either decoder, and pictures, ends and failures equal to
// those of one decoder, packet for packet.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

#include "AviTestAccess.h"
#include "VideoTestSupport.h"
#include "frame/RunError.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/MjpegPacketTables.h"
#include "video/avi/ParallelMjpegDecoder.h"

namespace tessavo::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Segment(uint8_t marker, const Bytes& payload)
{
    const size_t length = payload.size() + 2;
    Bytes bytes{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

/// The parts of a small three-component baseline packet, 16 × 8, which the
/// cases below change one at a time. The scan data is arbitrary: only the
/// markers in it count.
struct PacketParts {
    Bytes start{0xFF, 0xD8};
    Bytes settings = Segment(0xFE, {'L', 'a', 'v', 'c'});
    Bytes quant = Segment(0xDB, Bytes(65, 1));  // table 0 (first byte 0x01 → table 1)
    Bytes frame = Segment(0xC0, {8, 0, 8, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    Bytes huffman = Segment(0xC4, [] {
        Bytes table{0x00, 1};  // DC table 0: one code of length 1
        table.resize(17, 0);
        table.push_back(0);
        return table;
    }());
    Bytes scan = Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    Bytes data{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};
    Bytes end{0xFF, 0xD9};

    Bytes join() const
    {
        Bytes all;
        for (const Bytes* part : {&start, &settings, &quant, &frame, &huffman, &scan, &data, &end})
            all.insert(all.end(), part->begin(), part->end());
        return all;
    }
};

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MjpegPacketTables, ReadsWhatAPacketDefinesAndUses)
{
    PacketParts parts;
    parts.quant[4] = 0x01;  // defines quantisation table 1; the frame uses 0 and 1
    const std::optional<MjpegPacketTables> tables = ReadMjpegPacketTables(parts.join(), 16, 8);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->quantDefined, 0b10);
    EXPECT_EQ(tables->quantUsed, 0b11);
    EXPECT_EQ(tables->huffmanDefined, 0b1);       // DC 0
    EXPECT_EQ(tables->huffmanUsed, 0b0011'0011);  // DC 0 and 1, AC 0 and 1
    EXPECT_EQ(tables->settings, parts.settings);
}

// Capture programs write an "AVI1" segment whose field sizes change from
// packet to packet; FFmpeg reads only its polarity.
TEST(MjpegPacketTables, AviFieldSizesAreNoSettings)
{
    const auto settingsOf = [](uint8_t polarity, uint8_t fieldSize) {
        PacketParts parts;
        parts.settings = Segment(0xE0, {'A', 'V', 'I', '1', polarity, 0, 0, 0, 1, fieldSize, 0, 0, 1, 0});
        const std::optional<MjpegPacketTables> tables = ReadMjpegPacketTables(parts.join(), 16, 8);
        return tables ? tables->settings : Bytes{};
    };
    EXPECT_FALSE(settingsOf(0, 0x10).empty());
    EXPECT_EQ(settingsOf(0, 0x10), settingsOf(0, 0x20));
    EXPECT_NE(settingsOf(0, 0x10), settingsOf(1, 0x10));
}

TEST(MjpegPacketTables, TellsSelfContainedPicturesFromOthers)
{
    struct Case {
        const char* name;
        void (*change)(PacketParts&);
        bool selfContained;
    };
    const Case cases[] = {
        {"as made", [](PacketParts&) {}, true},
        {"cut inside the scan", [](PacketParts& p) { p.end.clear(); }, true},
        {"zeros after the end", [](PacketParts& p) { p.end.resize(6, 0); }, true},
        {"restart markers in the scan",
         [](PacketParts& p) {
             p.data = Concat(p.data, {0xFF, 0xD7, 0x01});
         },
         true},
        {"fill bytes before a marker",
         [](PacketParts& p) {
             p.data = Concat(p.data, {0xFF, 0xFF, 0xFF, 0xD1});
         },
         true},
        {"a marker inside a comment is stepped over",
         [](PacketParts& p) {
             p.settings = Segment(0xFE, {0xFF, 0xC2, 0xFF, 0xD9});
         },
         true},
        {"other size", [](PacketParts& p) { p.frame[8] = 17; }, false},
        {"progressive", [](PacketParts& p) { p.frame[1] = 0xC2; }, false},
        {"lossless", [](PacketParts& p) { p.frame[1] = 0xC3; }, false},
        {"arithmetic", [](PacketParts& p) { p.frame[1] = 0xC9; }, false},
        {"two frame headers", [](PacketParts& p) { p.huffman = Concat(p.frame, p.huffman); }, false},
        {"no frame header", [](PacketParts& p) { p.frame.clear(); }, false},
        {"no start of image", [](PacketParts& p) { p.start.clear(); }, false},
        {"end of image before the scan",
         [](PacketParts& p) {
             p.settings = Concat({0xFF, 0xD9}, p.settings);
         },
         false},
        {"tables after the scan", [](PacketParts& p) { p.data = Concat(p.data, p.huffman); }, false},
        {"a second picture after the end",
         [](PacketParts& p) {
             p.end = Concat(p.end, {0xFF, 0xD8});
         },
         false},
        {"a scan of one component of three",
         [](PacketParts& p) {
             p.scan = Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
         },
         false},
        {"a second scan", [](PacketParts& p) { p.data = Concat(p.data, p.scan); }, false},
        {"a segment longer than the packet", [](PacketParts& p) { p.settings[3] = 0xF0; }, false},
        {"an application segment too short for its name",
         [](PacketParts& p) {
             p.settings = Segment(0xE0, {'A', 'V', 'I'});
         },
         false},
        {"a marker in the last byte of an application segment",
         [](PacketParts& p) {
             p.settings = Concat(Segment(0xE1, {'E', 'x', 'i', 'f', 0xFF}), {0xD9});
         },
         false},
        {"quantisation table 4", [](PacketParts& p) { p.quant[4] = 0x04; }, false},
        {"Huffman class 2", [](PacketParts& p) { p.huffman[4] = 0x20; }, false},
        {"Huffman table with more symbols than bytes", [](PacketParts& p) { p.huffman[5] = 5; }, false},
        {"no scan",
         [](PacketParts& p) {
             p.scan.clear();
             p.data.clear();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketParts parts;
        c.change(parts);
        EXPECT_EQ(ReadMjpegPacketTables(parts.join(), 16, 8).has_value(), c.selfContained);
    }
}

// --- whole captures -------------------------------------------------------

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The packet without its Huffman table segments (those before the scan).
Bytes WithoutHuffmanTables(const Bytes& packet)
{
    Bytes kept(packet.begin(), packet.begin() + 2);
    size_t at = 2;
    while (at + 4 <= packet.size() && packet[at + 1] != 0xDA) {
        const size_t end = at + 2 + ((size_t{packet[at + 2]} << 8) | packet[at + 3]);
        if (packet[at + 1] != 0xC4)
            kept.insert(kept.end(), packet.begin() + at, packet.begin() + end);
        at = end;
    }
    kept.insert(kept.end(), packet.begin() + at, packet.end());
    return kept;
}

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int kFrames = 7;

/// Makes `frames` JPEG pictures with FFmpeg's encoder (tables fitted to each
/// picture), lets `edit` change packet i, and stores them as an MJPEG AVI.
std::string MakeCapture(const TempDir& dir, const std::vector<PackedDib>& frames,
                        const std::function<Bytes(int, Bytes)>& edit)
{
    WriteRawInput(dir.file("in.bgr"), frames);
    Ffmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", std::to_string(kWidth) + "x" + std::to_string(kHeight),
            "-r", "25", "-i", dir.file("in.bgr"), "-c:v", "mjpeg", "-q:v", "3", dir.file("%03d.jpg")});
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.jpg", i + 1);
        WriteBytes(dir.file(name), edit(i, ReadBytes(dir.file(name))));
    }
    const std::string avi = dir.file("capture.avi");
    Ffmpeg({"-framerate", "25", "-i", dir.file("%03d.jpg"), "-c:v", "copy", avi});
    return avi;
}

/// A capture of kFrames pictures whose frame 0 differs from frames 1 on
/// (their JPEG tables differ too), packet i changed by `edit`.
std::string MakeTwoSceneCapture(const TempDir& dir, Bytes (*edit)(int i, Bytes packet))
{
    std::vector<PackedDib> frames;
    frames.push_back(SmoothFrame(kWidth, kHeight, 0));
    for (int i = 1; i < kFrames; ++i)
        frames.push_back(PatternFrame(kWidth, kHeight, 1));
    return MakeCapture(dir, frames, edit);
}

/// The comment that switches FFmpeg's decoder to limited-range colour for
/// good, put into the packet.
Bytes WithLimitedRangeSwitch(Bytes packet)
{
    const Bytes comment = Segment(0xFE, {'C', 'S', '=', 'I', 'T', 'U', '6', '0', '1'});
    packet.insert(packet.begin() + 2, comment.begin(), comment.end());
    return packet;
}

struct CaptureCase {
    const char* name;
    /// Changes packet i of a capture whose frame 0 differs from frames 1 on.
    Bytes (*edit)(int i, Bytes packet);
    std::optional<uint32_t> singleDecoderFrom;
    size_t framesDelivered;
    const char* failure;  ///< part of the message, "" for none
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

const CaptureCase kCaptureCases[] = {
    // FFmpeg's encoder writes tables fitted to each picture into its packet.
    {"tables_in_every_packet", [](int, Bytes p) { return p; }, std::nullopt, kFrames, ""},
    // Capture programs mark each packet with its own field sizes.
    {"field_sizes_in_every_packet",
     [](int i, Bytes p) {
         const auto size = static_cast<uint8_t>(p.size() >> 8);
         const Bytes avi1 =
             Segment(0xE0, {'A', 'V', 'I', '1', 0, 0, 0, 0, size, static_cast<uint8_t>(i), 0, 0, size, 0});
         p.insert(p.begin() + 2, avi1.begin(), avi1.end());
         return p;
     },
     std::nullopt, kFrames, ""},
    // From packet 2 on the pictures use the tables packet 1 defined, which
    // only the decoder that had packet 1 holds (packet 0's differ).
    {"tables_in_the_first_packets_only", [](int i, Bytes p) { return i >= 2 ? WithoutHuffmanTables(p) : p; }, 2,
     kFrames, ""},
    {"a_lasting_switch_from_packet_3",
     [](int i, Bytes p) { return i == 3 ? WithLimitedRangeSwitch(std::move(p)) : p; }, 3, kFrames, ""},
    {"a_damaged_packet_inside",
     [](int i, Bytes p) { return i == 4 ? Bytes{'n', 'o', ' ', 'J', 'P', 'E', 'G'} : p; }, 4, 4,
     "decoding frame 4 of"},
    {"a_damaged_last_packet", [](int i, Bytes p) { return i == kFrames - 1 ? Bytes(40, 0x55) : p; }, kFrames - 1,
     kFrames - 1, ""},
};

class ParallelJpegCaptures : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(ParallelJpegCaptures, DecodeAsOneDecoderDoes)
{
    const CaptureCase& c = GetParam();
    TempDir dir;
    const std::string avi = MakeTwoSceneCapture(dir, c.edit);

    AviDecoder single(avi);
    const Decoded expected = DecodeAll([&](AVFrame& picture) { return DecodeNext(single, picture); });
    AviDecoder file(avi);
    ParallelMjpegDecoder parallel(file);
    const Decoded actual = DecodeAll([&](AVFrame& picture) { return DecodeNext(parallel, picture); });

    ASSERT_EQ(expected.frames.size(), c.framesDelivered) << expected.failure;
    EXPECT_NE(expected.failure.find(c.failure), std::string::npos) << expected.failure;
    EXPECT_EQ(expected.failure.empty(), *c.failure == '\0') << expected.failure;
    ASSERT_EQ(actual.frames.size(), expected.frames.size());
    for (size_t i = 0; i < expected.frames.size(); ++i)
        EXPECT_TRUE(actual.frames[i] == expected.frames[i]) << "frame " << i;
    EXPECT_EQ(actual.failure, expected.failure);
    EXPECT_EQ(parallel.singleDecoderFrom(), c.singleDecoderFrom);
    EXPECT_EQ(parallel.fellBackAt(), std::nullopt);
    // The end, or the failure, stays.
    FramePtr picture(av_frame_alloc());
    if (actual.failure.empty()) {
        EXPECT_FALSE(DecodeNext(parallel, *picture));
    }
}

INSTANTIATE_TEST_SUITE_P(Video, ParallelJpegCaptures, ::testing::ValuesIn(kCaptureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe, with the tables rule made wrong: every packet alternates. A
// packet that needs what only the other decoder holds must be caught within
// the first packets, and from there one decoder's outcomes delivered.
struct ProbeCase {
    const char* name;
    Bytes (*edit)(int i, Bytes packet);
    std::optional<uint32_t> fellBackAt;
    size_t framesDelivered;
    const char* failure;  ///< part of the message, "" for none
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

const ProbeCase kProbeCases[] = {
    // Alternating is right here: nothing to catch.
    {"tables_in_every_packet", [](int, Bytes p) { return p; }, std::nullopt, kFrames, ""},
    // Both decoders fail the same way on a damaged packet: no difference.
    {"a_damaged_packet_in_the_probe",
     [](int i, Bytes p) { return i == 2 ? Bytes{'n', 'o', ' ', 'J', 'P', 'E', 'G'} : p; }, std::nullopt, 2,
     "decoding frame 2 of"},
    // Packet 1 goes to a decoder that never saw packet 0's switch.
    {"a_lasting_switch_from_packet_0",
     [](int i, Bytes p) { return i == 0 ? WithLimitedRangeSwitch(std::move(p)) : p; }, 1, kFrames, ""},
    // Packet 2 goes to the decoder that has packet 0's tables, not packet 1's.
    {"tables_in_the_first_packets_only", [](int i, Bytes p) { return i >= 2 ? WithoutHuffmanTables(p) : p; }, 2,
     kFrames, ""},
    // Packet 2 goes to the decoder that never saw the switch.
    {"a_lasting_switch_from_packet_1",
     [](int i, Bytes p) { return i == 1 ? WithLimitedRangeSwitch(std::move(p)) : p; }, 2, kFrames, ""},
    // After the fallback a failure is still one decoder's.
    {"a_damaged_packet_after_the_fallback",
     [](int i, Bytes p) {
         if (i == 5)
             return Bytes{'n', 'o', ' ', 'J', 'P', 'E', 'G'};
         return i >= 2 ? WithoutHuffmanTables(p) : p;
     },
     2, 5, "decoding frame 5 of"},
};

class ParallelJpegProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ParallelJpegProbe, FallsBackToOneDecoderOnADifference)
{
    const ProbeCase& c = GetParam();
    TempDir dir;
    const std::string avi = MakeTwoSceneCapture(dir, c.edit);

    AviDecoder single(avi);
    const Decoded expected = DecodeAll([&](AVFrame& picture) { return DecodeNext(single, picture); });
    AviDecoder file(avi);
    ParallelMjpegDecoder parallel(file);
    AviTestAccess::AlternateAlways(parallel);
    const Decoded actual = DecodeAll([&](AVFrame& picture) { return DecodeNext(parallel, picture); });

    ASSERT_EQ(expected.frames.size(), c.framesDelivered) << expected.failure;
    EXPECT_NE(expected.failure.find(c.failure), std::string::npos) << expected.failure;
    EXPECT_EQ(expected.failure.empty(), *c.failure == '\0') << expected.failure;
    ASSERT_EQ(actual.frames.size(), expected.frames.size()) << actual.failure;
    for (size_t i = 0; i < expected.frames.size(); ++i)
        EXPECT_TRUE(actual.frames[i] == expected.frames[i]) << "frame " << i;
    EXPECT_EQ(actual.failure, expected.failure);
    EXPECT_EQ(parallel.fellBackAt(), c.fellBackAt);
    FramePtr picture(av_frame_alloc());
    if (actual.failure.empty()) {
        EXPECT_FALSE(DecodeNext(parallel, *picture));
    }
}

INSTANTIATE_TEST_SUITE_P(Video, ParallelJpegProbe, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame source stops with its decoders mid-stream: nothing is left
// running or leaked when a run ends early.
TEST(ParallelMjpegDecoder, StopsWhileDecodersAreBusy)
{
    TempDir dir;
    std::vector<PackedDib> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(PatternFrame(kWidth, kHeight, i));
    const std::string avi = MakeCapture(dir, frames, [](int, Bytes p) { return p; });
    for (uint32_t read = 0; read < 3; ++read) {
        AviFrameSource source(avi);
        source.OpenFrameDecoder();
        for (uint32_t i = 0; i < read; ++i)
            ASSERT_TRUE(source.readFrame(i));
    }
}

}  // namespace
}  // namespace tessavo::test
