// SER files: captures made here byte by byte (every colour ID read, 8 and 16
// bits, both conventions of the byte-order flag, with and without the
// trailer of frame times, cut short) must give the frames' true centres; the
// SER files the writer makes must read back, through our reader and through
// FFmpeg's SER demuxer, as the crops that went in. AVIs of a camera's own
// 16-bit mono and 8-bit mosaic samples holding the same frames must read as
// the SER capture does.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavutil/macros.h>
}

#include "RiffReader.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "frame/RunError.h"
#include "video/Media.h"
#include "video/OutputFile.h"
#include "video/ser/SerHeader.h"
#include "video/ser/SerReader.h"
#include "video/ser/SerWriter.h"

namespace tessavo {
namespace {

using test::TempDir;
using test::TrackedCentre;

/// What a trailer's eight bytes a frame hold.
enum class Times {
    Plausible,   ///< TimeOf(i): rising, in 2022
    Zero,        ///< all 0: a writer's "no times"
    Decreasing,  ///< TimeOf(−i)
    Samples,     ///< bytes as a frame's samples hold them (0x1124101c1c1c1819 …), far outside any sane date
};

struct SerCapture {
    int32_t colourId = 0;
    int32_t depth = 8;
    bool bigEndianData = false;
    int32_t flag = 0;
    bool trailer = false;
    uint32_t framesWritten =
        3;                ///< fewer than `frames`: the capture was cut short; more: the header counts too few
    uint32_t frames = 3;  ///< the header's count
    Times times = Times::Plausible;
    uint32_t trailerTimes = 0;  ///< with `trailer`: times written, framesWritten when 0
    uint32_t partial = 0;       ///< bytes of one more frame after the whole ones, before any trailer
};

constexpr int32_t kWidth = 48, kHeight = 40;

/// Where frame i's disc stands, upright: column and row from the top left.
int32_t DiscX(uint32_t i) { return 14 + 5 * int32_t(i); }
int32_t DiscY(uint32_t i) { return 12 + 3 * int32_t(i); }
int64_t TimeOf(uint32_t i) { return 638000000000000000 + 333333 * int64_t(i); }

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
}

/// A SER file as a capture program writes one: a disc of radius 6 on a dim
/// sky, bright samples weighted by the colour of their filter (a mosaic) or
/// their channel, the sky's samples filling the low bits with noise.
std::vector<uint8_t> MakeSer(const SerCapture& c)
{
    std::vector<uint8_t> b(kSerHeaderSize, 0);
    std::memcpy(b.data(), "LUCAM-RECORDER", 14);
    Put32(b, 14, 0);
    Put32(b, 18, c.colourId);
    Put32(b, 22, c.flag);
    Put32(b, 26, kWidth);
    Put32(b, 30, kHeight);
    Put32(b, 34, c.depth);
    Put32(b, 38, int32_t(c.frames));
    std::memcpy(&b[42], "Observer", 8);
    std::memcpy(&b[82], "Camera", 6);
    std::memcpy(&b[122], "Scope", 5);
    const bool colour = c.colourId >= 100;
    const int samples = colour ? 3 : 1;
    const int bytes = c.depth > 8 ? 2 : 1;
    const uint32_t largest = (1u << c.depth) - 1;
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < c.framesWritten; ++i)
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int s = 0; s < samples; ++s) {
                    const double dx = x - DiscX(i), dy = y - DiscY(i);
                    const bool inside = dx * dx + dy * dy <= 36.0;
                    // Filter or channel weight: one colour dimmer than the others.
                    const int colourIndex = colour ? s : (x & 1) + 2 * (y & 1);
                    const double weight = colourIndex == 0 ? 0.7 : 1.0;
                    noise = noise * 1103515245u + 12345u;
                    const uint32_t sky = (noise >> 16) % (largest / 32 + 1);
                    const uint32_t v = inside ? uint32_t(largest * weight) - sky : sky;
                    if (bytes == 1) {
                        b.push_back(uint8_t(v));
                    } else if (c.bigEndianData) {
                        b.push_back(uint8_t(v >> 8));
                        b.push_back(uint8_t(v));
                    } else {
                        b.push_back(uint8_t(v));
                        b.push_back(uint8_t(v >> 8));
                    }
                }
    b.insert(b.end(), c.partial, 0x55);
    const uint32_t times = c.trailerTimes > 0 ? c.trailerTimes : c.framesWritten;
    for (uint32_t i = 0; c.trailer && i < times; ++i) {
        uint64_t time = uint64_t(TimeOf(i));
        if (c.times == Times::Zero)
            time = 0;
        else if (c.times == Times::Decreasing)
            time = uint64_t(TimeOf(times - i));
        else if (c.times == Times::Samples)
            time = 0x1124101c1c1c1819 + i;
        for (int k = 0; k < 8; ++k)
            b.push_back(uint8_t(time >> (8 * k)));
    }
    return b;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(SerReader, EveryColourIdDepthAndByteOrderGivesTheTrueCentres)
{
    const std::vector<SerCapture> cases = {
        {0, 8},
        {0, 12},           // 12 significant bits, little-endian, flag 0
        {0, 12, true, 0},  // the flag says nothing: the samples decide
        {0, 12, false, 1},
        {0, 16, false, 0},  // 16 bits: the smoother order decides
        {0, 16, true, 1},
        {8, 8},
        {9, 8},
        {10, 8},
        {11, 8},
        {8, 16, false, 0},
        {11, 10, true, 1},
        {100, 8},
        {101, 8},
        {100, 16, false, 0},
        {101, 14, true, 0},
        {0, 8, false, 0, true},
        {0, 16, false, 0, true},
        {0, 8, false, 0, false, 2, 3},  // cut short: two whole frames of three
        {8, 16, false, 0, false, 2, 4},
    };
    TempDir dir;
    for (const SerCapture& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colourId) + ", " + std::to_string(c.depth) + " bits, " +
                     (c.bigEndianData ? "big" : "little") + "-endian, flag " + std::to_string(c.flag) +
                     (c.trailer ? ", trailer" : "") + ", " + std::to_string(c.framesWritten) + " of " +
                     std::to_string(c.frames));
        const std::string path = (dir.path() / "c.ser").string();
        WriteFile(path, MakeSer(c));
        SerReader reader(path);
        EXPECT_EQ(reader.frameCount(), c.frames);
        EXPECT_EQ(reader.wholeFrames(), c.framesWritten);
        EXPECT_EQ(reader.bigEndianSamples(), c.depth > 8 && c.bigEndianData);
        EXPECT_EQ(reader.layout().significantBits, c.depth);
        EXPECT_EQ(reader.layout().bytesPerSample, c.depth > 8 ? 2 : 1);
        const CaptureFacts facts = reader.captureFacts();
        EXPECT_EQ(facts.observer + "/" + facts.instrument + "/" + facts.telescope, "Observer/Camera/Scope");
        for (uint32_t i = 0; i < c.frames; ++i) {
            const std::optional<DibView> frame = reader.readFrame(i);
            ASSERT_EQ(frame.has_value(), i < c.framesWritten) << "frame " << i;
            if (!frame)
                break;
            const auto [x, y] = TrackedCentre(*frame);
            EXPECT_EQ(x, DiscX(i)) << "frame " << i;
            EXPECT_EQ(y, kHeight - 1 - DiscY(i)) << "frame " << i;
            EXPECT_EQ(reader.frameTime(i), c.trailer ? std::optional<int64_t>(TimeOf(i)) : std::nullopt);
        }
    }
}

TEST(SerReader, RefusesWhatItCannotReadNamingTheReason)
{
    struct Case {
        const char* name;
        SerCapture capture;
        bool signature;
        const char* reason;
    };
    const Case cases[] = {
        {"cyym", {16, 8}, true, "BAYER_CYYM"},        {"myyc", {19, 8}, true, "BAYER_MYYC"},
        {"unknown", {7, 8}, true, "colour ID 7"},     {"depth0", {0, 0}, true, "pixel depth 0"},
        {"depth17", {0, 17}, true, "pixel depth 17"}, {"unsigned", {0, 8}, false, "no SER signature"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerCapture capture = c.capture;
        capture.framesWritten = 0;
        std::vector<uint8_t> bytes = MakeSer(capture);
        if (!c.signature)
            bytes[0] = 'X';
        const std::string path = (dir.path() / (std::string(c.name) + ".SER")).string();
        WriteFile(path, bytes);
        try {
            SerReader reader(path);
            ADD_FAILURE() << "opened";
        } catch (const RunError& e) {
            EXPECT_EQ(e.facts().kind, ErrorKind::OpenInput);
            EXPECT_EQ(e.facts().file, path);
            EXPECT_NE(e.facts().reason.find(c.reason), std::string::npos) << e.facts().reason;
        }
    }
}

TEST(SerReader, TheBackendOpensSerByItsNameOrItsSignature)
{
    TempDir dir;
    const std::vector<uint8_t> bytes = MakeSer({0, 16, false, 0});
    for (const char* name : {"a.ser", "b.SeR", "c.avi"}) {
        const std::string path = (dir.path() / name).string();
        WriteFile(path, bytes);
        std::unique_ptr<VideoSource> source = MakeMediaBackend()->OpenVideoSource(path);
        ASSERT_NE(dynamic_cast<SerReader*>(source.get()), nullptr) << name;
        EXPECT_EQ(source->frameWidth(), kWidth);
    }
}

// The header's count is a claim: the file's bytes say how many frames it
// holds and whether times follow them. Bytes after the counted frames are
// a trailer only when their size fits the frames and their times are
// plausible; whole frames past the count are frames, said as such; no time
// is ever made up of samples.
TEST(SerReader, TheFileNotItsHeaderSaysHowManyFramesAndWhetherTimesFollow)
{
    struct Case {
        const char* name;
        SerCapture capture;
        uint32_t frames;  ///< frameCount() and wholeFrames()
        bool trailer;
        std::optional<HeaderUndercount> undercount;
    };
    const Case cases[] = {
        {"trailer that fits, plausible times", {0, 8, false, 0, true, 3, 3}, 3, true, std::nullopt},
        {"trailer of zeros: kept, undated", {0, 8, false, 0, true, 3, 3, Times::Zero}, 3, true, std::nullopt},
        {"trailer of samples", {0, 8, false, 0, true, 3, 3, Times::Samples}, 3, false, std::nullopt},
        {"times going back", {0, 8, false, 0, true, 3, 3, Times::Decreasing}, 3, false, std::nullopt},
        {"trailer cut short", {0, 8, false, 0, true, 3, 3, Times::Plausible, 2}, 3, false, std::nullopt},
        {"two frames past the count, no trailer", {0, 8, false, 0, false, 4, 2}, 4, false, HeaderUndercount{2, 4}},
        {"16-bit frames past the count", {0, 16, false, 0, false, 4, 3}, 4, false, HeaderUndercount{3, 4}},
        {"frames past the count, then a trailer for all",
         {100, 8, false, 0, true, 4, 2},
         4,
         true,
         HeaderUndercount{2, 4}},
        {"frames past the count, then a trailer for the counted",
         {0, 8, false, 0, true, 4, 2, Times::Plausible, 2},
         4,
         false,
         HeaderUndercount{2, 4}},
        {"a header that counts none", {0, 8, false, 0, false, 3, 0}, 3, false, HeaderUndercount{0, 3}},
        {"a partial frame past the count",
         {0, 8, false, 0, false, 2, 2, Times::Plausible, 0, 700},
         2,
         false,
         std::nullopt},
        {"a whole and a partial frame past the count",
         {8, 8, false, 0, false, 3, 2, Times::Plausible, 0, 700},
         3,
         false,
         HeaderUndercount{2, 3}},
        {"cut short", {0, 8, false, 0, false, 2, 4}, 4, false, std::nullopt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("c.ser");
        WriteFile(path, MakeSer(c.capture));
        SerReader reader(path);
        EXPECT_EQ(reader.frameCount(), c.frames);
        EXPECT_EQ(reader.wholeFrames(), std::min(c.frames, c.capture.framesWritten));
        EXPECT_EQ(reader.hasTrailer(), c.trailer);
        const std::optional<HeaderUndercount> undercount = reader.headerUndercount();
        ASSERT_EQ(undercount.has_value(), c.undercount.has_value());
        if (undercount) {
            EXPECT_EQ(undercount->counted, c.undercount->counted);
            EXPECT_EQ(undercount->held, c.undercount->held);
        }
        for (uint32_t i = 0; i < reader.wholeFrames(); ++i) {
            const std::optional<DibView> frame = reader.readFrame(i);
            ASSERT_TRUE(frame) << "frame " << i;
            const auto [x, y] = TrackedCentre(*frame);
            EXPECT_EQ(x, DiscX(i)) << "frame " << i;
            EXPECT_EQ(y, kHeight - 1 - DiscY(i)) << "frame " << i;
            std::optional<int64_t> time;
            if (c.trailer)
                time = c.capture.times == Times::Zero ? 0 : TimeOf(i);
            EXPECT_EQ(reader.frameTime(i), time) << "frame " << i;
        }
        EXPECT_FALSE(reader.readFrame(reader.wholeFrames()));
    }
}

/// A crop of `layout` whose every sample differs from its neighbours.
PackedDib PatternCrop(int32_t w, int32_t h, const PixelLayout& layout, int seed)
{
    PackedDib crop = AllocPackedDib(uint32_t(w), h, layout.bitCount());
    crop.setLayout(layout);
    const uint32_t largest = (1u << layout.significantBits) - 1;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = crop.pixels() + size_t(y) * crop.stride();
        for (uint32_t s = 0; s < uint32_t(w) * layout.samplesPerPixel(); ++s) {
            const uint32_t v = (s * 37 + uint32_t(y) * 101 + uint32_t(seed) * 7) % (largest + 1);
            if (layout.bytesPerSample == 2) {
                row[2 * s] = uint8_t(v);
                row[2 * s + 1] = uint8_t(v >> 8);
            } else {
                row[s] = uint8_t(v);
            }
        }
    }
    return crop;
}

/// The samples of a crop top row first, without padding: the bytes of a SER
/// frame.
std::vector<uint8_t> SerRows(const DibView& view)
{
    const size_t rowBytes = size_t(view.width) * view.layout.bytesPerPixel();
    std::vector<uint8_t> rows;
    for (int32_t y = view.height - 1; y >= 0; --y)
        rows.insert(rows.end(), view.row(y), view.row(y) + rowBytes);
    return rows;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

/// The frames of a SER capture's bytes, each its samples top row first.
std::vector<std::vector<uint8_t>> SerFrameBytes(const std::vector<uint8_t>& ser, const SerCapture& c)
{
    const size_t frameBytes = size_t(kWidth) * kHeight * (c.colourId >= 100 ? 3 : 1) * (c.depth > 8 ? 2 : 1);
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < c.framesWritten; ++i) {
        const auto at = ser.begin() + std::ptrdiff_t(kSerHeaderSize + i * frameBytes);
        frames.emplace_back(at, at + std::ptrdiff_t(frameBytes));
    }
    return frames;
}

TEST(CameraAvi, MonoSixteenAndMosaicFourCcsReadAsTheSameSerCaptureDoes)
{
    struct Case {
        const char* name;
        uint32_t fourcc;
        int32_t colourId;  ///< the SER capture of the same samples
        int32_t depth;
    };
    const Case cases[] = {
        {"Y16", MKTAG('Y', '1', '6', ' '), 0, 16},
        {"Y1[0][16]", MKTAG('Y', '1', 0, 16), 0, 16},
        {"BY8 (taken as RGGB)", MKTAG('B', 'Y', '8', ' '), 8, 8},
        {"RGGB", MKTAG('R', 'G', 'G', 'B'), 8, 8},
        {"GRBG", MKTAG('G', 'R', 'B', 'G'), 9, 8},
        {"GBRG", MKTAG('G', 'B', 'R', 'G'), 10, 8},
        {"BGGR", MKTAG('B', 'G', 'G', 'R'), 11, 8},
        {"BA81", MKTAG('B', 'A', '8', '1'), 11, 8},
        {"[BA]GR[8]", MKTAG(0xBA, 'G', 'R', 8), 9, 8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerCapture capture{c.colourId, c.depth};
        capture.trailer = true;
        const std::vector<uint8_t> serBytes = MakeSer(capture);
        const std::string serPath = (dir.path() / "c.ser").string();
        const std::string aviPath = (dir.path() / "c.avi").string();
        WriteFile(serPath, serBytes);
        test::WriteCameraAvi(aviPath, c.fourcc, uint16_t(c.depth), kWidth, kHeight,
                             SerFrameBytes(serBytes, capture));

        SerReader ser(serPath);
        std::unique_ptr<VideoSource> avi = MakeMediaBackend()->OpenVideoSource(aviPath);
        avi->OpenFrameDecoder();
        EXPECT_EQ(avi->frameCount(), capture.frames);
        for (uint32_t i = 0; i < capture.frames; ++i) {
            const std::optional<DibView> frame = avi->readFrame(i);
            ASSERT_TRUE(frame) << "frame " << i << ": " << avi->lastReport().facts.reason;
            EXPECT_EQ(frame->layout, ser.layout());
            EXPECT_EQ(SerRows(*frame), SerRows(*ser.readFrame(i))) << "frame " << i;
            const auto [x, y] = TrackedCentre(*frame);
            EXPECT_EQ(x, DiscX(i)) << "frame " << i;
            EXPECT_EQ(y, kHeight - 1 - DiscY(i)) << "frame " << i;
        }
        EXPECT_FALSE(avi->readFrame(capture.frames));
    }
}

TEST(CameraAvi, AShortChunkIsOneDamagedFrameAndAWrongBitCountIsNoCameraLayout)
{
    TempDir dir;
    const SerCapture capture{0, 16};
    std::vector<std::vector<uint8_t>> frames = SerFrameBytes(MakeSer(capture), capture);
    frames[1].resize(frames[1].size() / 2);
    const std::string path = (dir.path() / "short.avi").string();
    test::WriteCameraAvi(path, MKTAG('Y', '1', '6', ' '), 16, kWidth, kHeight, frames);
    std::unique_ptr<VideoSource> avi = MakeMediaBackend()->OpenVideoSource(path);
    avi->OpenFrameDecoder();
    ASSERT_TRUE(avi->readFrame(0));
    EXPECT_FALSE(avi->readFrame(1));
    EXPECT_EQ(avi->lastReport().state, FrameState::Damaged);
    const std::optional<DibView> last = avi->readFrame(2);
    ASSERT_TRUE(last);
    EXPECT_EQ(TrackedCentre(*last).first, DiscX(2));

    // 'Y16 ' of 8 bits a pixel is no layout of ours; FFmpeg knows no codec
    // for it either, and the message names the FourCC.
    frames.pop_back();
    const std::string odd = (dir.path() / "odd.avi").string();
    test::WriteCameraAvi(odd, MKTAG('Y', '1', '6', ' '), 8, kWidth, kHeight * 2, frames);
    try {
        std::unique_ptr<VideoSource> source = MakeMediaBackend()->OpenVideoSource(odd);
        source->OpenFrameDecoder();
        ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
        EXPECT_NE(e.facts().reason.find("'Y16 '"), std::string::npos) << e.facts().reason;
    }
}

TEST(SerWriter, CropsReadBackAsWrittenThroughOurReaderAndFfmpegs)
{
    // With each layout, the pixel format FFmpeg's SER demuxer reads it as:
    // the flag 0 we write, as capture programs do, it takes for big-endian.
    struct Case {
        PixelLayout layout;
        const char* ffmpegFormat;
    };
    const Case cases[] = {
        {PixelLayout::Of(SampleKind::Mono, 1, 8), "gray"},
        {PixelLayout::Of(SampleKind::Mono, 2, 12), "gray16be"},
        {PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GBRG), "bayer_gbrg8"},
        {PixelLayout::Of(SampleKind::Mosaic, 2, 16, MosaicPattern::BGGR), "bayer_bggr16be"},
        {PixelLayout::Bgr24(), "bgr24"},
        {PixelLayout::Of(SampleKind::Colour, 2, 10), "bgr48be"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const PixelLayout& layout = c.layout;
        SCOPED_TRACE(std::to_string(int(layout.kind)) + "/" + std::to_string(layout.significantBits));
        const std::string path = (dir.path() / "out.ser").string();
        std::vector<PackedDib> crops;
        {
            CaptureFacts facts{"Me", "Cam", "Scope", 5, 6};
            SerWriter writer(path, facts);
            for (int i = 0; i < 3; ++i) {
                crops.push_back(PatternCrop(10, 6, layout, i));
                // A header of 16 bits is believed only of samples that use
                // them: one sample at the top.
                if (layout.significantBits == 16)
                    reinterpret_cast<uint16_t*>(crops.back().pixels())[0] = 0xFFFF;
                ASSERT_TRUE(writer.AddFrame(crops.back(), TimeOf(uint32_t(i)))) << writer.failureReason();
                // A run that ends here leaves a file that counts what it holds.
                const std::vector<uint8_t> bytes = ReadBytes(path);
                ASSERT_EQ(bytes.size(), kSerHeaderSize + size_t(i + 1) * SerRows(crops.back().view()).size());
                EXPECT_EQ(SerHeader::Parse(bytes.data())->frameCount, i + 1);
            }
            EXPECT_FALSE(writer.AddFrame(PatternCrop(12, 6, layout, 0), std::nullopt)) << "another size";
            EXPECT_TRUE(writer.IsOK());
        }
        SerReader reader(path);
        EXPECT_EQ(reader.layout(), layout);
        EXPECT_EQ(reader.header().observer + reader.header().instrument + reader.header().telescope, "MeCamScope");
        EXPECT_EQ(reader.header().dateTime, 5);
        EXPECT_EQ(reader.header().dateTimeUtc, 6);
        ASSERT_EQ(reader.wholeFrames(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(SerRows(*reader.readFrame(i)), SerRows(crops[i].view())) << "frame " << i;
            EXPECT_EQ(reader.frameTime(i), TimeOf(i));
        }
        // FFmpeg's demuxer: the same frames, packet for packet, and decoded
        // in the pixel format it reads them as (the layout and pattern
        // right; 16-bit samples taken for big-endian, so only their bytes
        // are the crops').
        std::vector<uint8_t> expected;
        for (const PackedDib& crop : crops) {
            const std::vector<uint8_t> rows = SerRows(crop.view());
            expected.insert(expected.end(), rows.begin(), rows.end());
        }
        const test::ChildResult probe =
            test::Run({"ffprobe", "-v", "error", "-show_entries", "stream=pix_fmt", "-of", "csv=p=0", path});
        EXPECT_EQ(probe.out, std::string(c.ffmpegFormat) + "\n") << probe.err;
        const std::string raw = (dir.path() / "out.raw").string();
        test::Ffmpeg({"-i", path, "-map", "0:v", "-c", "copy", "-f", "rawvideo", raw});
        EXPECT_EQ(ReadBytes(raw), expected);
        const std::string decoded = (dir.path() / "decoded.raw").string();
        test::Ffmpeg({"-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", c.ffmpegFormat, decoded});
        EXPECT_EQ(ReadBytes(decoded), expected);
    }
}

TEST(OutputFile, TheChooserPicksSerOrAnAviOfEightBitSamples)
{
    TempDir dir;
    const std::string avi = (dir.path() / "stem.avi").string();
    const PixelLayout mono12 = PixelLayout::Of(SampleKind::Mono, 2, 12);
    PackedDib crop = PatternCrop(8, 4, mono12, 1);
    auto* samples = reinterpret_cast<uint16_t*>(crop.pixels());
    samples[0] = 4095;
    samples[1] = 16;
    {
        OutputFile ser(
            avi,
            [](const std::string&, int32_t bits) {
                EXPECT_EQ(bits, 8);
                return std::optional<std::string>(kSerCodecName);
            },
            OutputOptions{{}, false, 25, (dir.path() / "stem.ser").string()});
        ASSERT_TRUE(ser.AddFrame(crop, std::nullopt)) << ser.failureReason();
        EXPECT_EQ(ser.path(), (dir.path() / "stem.ser").string());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "stem.ser"));
    {
        OutputFile grey(
            avi, [](const std::string&, int32_t) { return std::optional<std::string>("raw"); },
            OutputOptions{{}, false, 25});
        ASSERT_TRUE(grey.AddFrame(crop, std::nullopt)) << grey.failureReason();
    }
    // 12 significant bits to 8: 4095 → 255, 16 → 1.
    const std::vector<test::Rows> frames = test::FfmpegDecode(avi, 8, 4);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][0], 255);
    EXPECT_EQ(frames[0][3], 1);

    PackedDib mosaic = PatternCrop(8, 4, PixelLayout::Of(SampleKind::Mosaic, 1, 8), 2);
    {
        OutputFile colour(
            avi,
            [](const std::string&, int32_t bits) {
                EXPECT_EQ(bits, 24);
                return std::optional<std::string>("raw");
            },
            OutputOptions{{}, true, 25});
        ASSERT_TRUE(colour.AddFrame(mosaic, std::nullopt)) << colour.failureReason();
    }
    std::unique_ptr<VideoSource> source = MakeMediaBackend()->OpenVideoSource(avi);
    source->OpenFrameDecoder();
    EXPECT_EQ(source->readFrame(0)->layout, PixelLayout::Bgr24());
}

}  // namespace
}  // namespace tessavo

namespace tessavo {
namespace {

TEST(SerReader, AHeaderClaimingSixteenBitsIsMeasuredOnTheFirstFrames)
{
    // A 12-bit camera's capture whose header says 16 bits, as some programs
    // write every 16-bit SER: scaled by 16 bits, its 8-bit output would hold
    // 0 … 15. Captures that do use 16 bits, or say fewer, keep the header's.
    struct Case {
        int32_t samplesDepth;  ///< the bits the samples use
        int32_t headerDepth;
        bool bigEndian;
        int expectedBits;
        bool measured;
    };
    for (const Case c :
         {Case{12, 16, false, 12, true}, Case{12, 16, true, 12, true}, Case{16, 16, false, 16, false},
          Case{12, 12, false, 12, false}, Case{4, 16, false, 9, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.samplesDepth << " bits, header " << c.headerDepth << (c.bigEndian ? " big-endian" : ""));
        TempDir dir;
        std::vector<uint8_t> bytes = MakeSer({0, std::max(c.samplesDepth, 9), c.bigEndian, 0, true});
        if (c.samplesDepth < 9) {
            // Samples of `samplesDepth` bits, still stored in 16 (little-endian here).
            const size_t samplesEnd = bytes.size() - 8 * 3;  // the trailer follows
            for (size_t i = kSerHeaderSize; i + 1 < samplesEnd; i += 2) {
                bytes[i] &= uint8_t((1u << c.samplesDepth) - 1);
                bytes[i + 1] = 0;
            }
        }
        Put32(bytes, 34, c.headerDepth);
        const std::string path = dir.file("c.ser");
        WriteFile(path, bytes);
        SerReader reader(path);
        EXPECT_EQ(reader.layout().significantBits, c.expectedBits);
        EXPECT_EQ(reader.bigEndianSamples(), c.bigEndian);
        const std::optional<MeasuredDepth> depth = reader.measuredDepth();
        ASSERT_EQ(depth.has_value(), c.measured);
        if (depth) {
            EXPECT_EQ(depth->claimed, 16);
            EXPECT_EQ(depth->measured, c.expectedBits);
            EXPECT_EQ(depth->frames, 3u);
        }
        // The 8-bit copy an AVI gets reaches the top of its range.
        const std::optional<DibView> frame = reader.readFrame(0);
        ASSERT_TRUE(frame);
        PackedDib copy = AllocPackedDib(uint32_t(frame->width), frame->height, frame->layout.bitCount());
        copy.setLayout(frame->layout);
        for (int32_t y = 0; y < frame->height; ++y)
            std::memcpy(copy.pixels() + size_t(y) * copy.stride(), frame->row(y),
                        size_t(frame->width) * frame->layout.bytesPerPixel());
        PackedDib eight;
        ToEightBit(copy, eight);
        uint8_t brightest = 0;
        for (int32_t y = 0; y < eight.height(); ++y)
            for (int32_t x = 0; x < eight.width(); ++x)
                brightest = std::max(brightest, eight.pixels()[size_t(y) * eight.stride() + size_t(x)]);
        if (c.samplesDepth >= 9) {
            EXPECT_GE(brightest, 250) << "the disc's brightest samples";
        }
    }
}

}  // namespace
}  // namespace tessavo
