// The AVI writer: the classic uncompressed layout byte by byte, its states
// (no file before the first frame, cancel, failure with a reason, refused
// sizes) and a file left by a killed process.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "RiffReader.h"
#include "VideoTestSupport.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/CAVIFile.h"
#include "video/avi/CodecRegistry.h"

namespace tessavo::test {
namespace {

namespace fs = std::filesystem;

// bitCount 8 selects a pattern plane and 24 a colour frame; rate becomes the stream's dwRate.
struct LayoutCase {
    const char* name;
    int32_t width;
    int32_t height;
    int bitCount;
    int32_t rate;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WriterClassicLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WriterClassicLayout, StoresHeaderTableAndRowsAsTheFramesHoldThem)
{
    const LayoutCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("out.avi");
    std::vector<PackedDib> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(c.bitCount == 8 ? PatternPlane(c.width, c.height, i)
                                         : PatternFrame(c.width, c.height, i));
    {
        // The chooser always answers "raw". The braces end the writer before the file is read
        // back.
        CAVIFile writer(path, c.rate, -1, -1, [](const std::string&, int32_t) { return "raw"; });
        for (const PackedDib& f : frames)
            ASSERT_TRUE(writer.AddFrame(f, std::nullopt)) << writer.failureReason();
        EXPECT_TRUE(writer.IsOK());
        EXPECT_EQ(writer.framesWritten(), 3u);
    }

    const AviLayout avi = ReadAviLayout(path);
    EXPECT_EQ(avi.fccType, "vids");
    // dwRate / dwScale is the frame rate, for example 30 / 1.
    EXPECT_EQ(avi.dwScale, 1u);
    EXPECT_EQ(avi.dwRate, uint32_t(c.rate));
    EXPECT_EQ(avi.dwLength, 3u);

    // The stream format is the frame's header (positive height: bottom-up
    // rows) and, for planes, its 256-entry grey table.
    const PackedDib& first = frames[0];
    ASSERT_EQ(avi.format.size(), first.formatSize());
    // 1064 is the 40-byte header plus 256 four-byte table entries; a colour frame has only the
    // 40-byte header.
    ASSERT_EQ(avi.format.size(), c.bitCount == 8 ? 1064u : 40u);
    BitmapInfoHeader h;
    // Copied out rather than cast, so reading the header does not depend on how the vector's bytes
    // are aligned.
    std::memcpy(&h, avi.format.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    // 0 means uncompressed rows (BI_RGB).
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, c.bitCount == 8 ? 256u : 0u);
    // For 24-bit frames the range after byte 40 is empty, so this holds trivially.
    EXPECT_TRUE(std::equal(avi.format.begin() + 40, avi.format.end(), first.colourTable()));

    // Each frame chunk is exactly the frame's pixel rows; each index entry
    // is a key frame.
    ASSERT_EQ(avi.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* rows = frames[i].pixels();
        // The "padded" cases have rows whose byte width is not a multiple of four (42 × 3 = 126,
        // and 41), so the chunk must match biSizeImage byte for byte.
        EXPECT_TRUE(avi.frames[i] == std::vector<uint8_t>(rows, rows + frames[i].header().biSizeImage))
            << "frame " << i;
    }
    ASSERT_EQ(avi.indexFlags.size(), frames.size());
    for (uint32_t flags : avi.indexFlags)
        EXPECT_TRUE(flags & 0x10) << "AVIIF_KEYFRAME";

    // And FFmpeg reads it back as the same pictures.
    AviFrameSource source(path);
    // The file is read back through FFmpeg and compared with each frame's TightRows.
    const std::vector<Rows> read = ReadAll(source);
    ASSERT_EQ(read.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(read[i] == TightRows(frames[i])) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Video, WriterClassicLayout,
                         ::testing::Values(LayoutCase{"colour_40x40_30fps", 40, 40, 24, 30},
                                           LayoutCase{"colour_42x5_padded", 42, 5, 24, 25},
                                           LayoutCase{"plane_41x3_padded", 41, 3, 8, 30},
                                           LayoutCase{"plane_40x8", 40, 8, 8, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the whole file as bytes, with no text conversion.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VideoWriter, CreatesNoFileBeforeTheFirstFrame)
{
    TempDir dir;
    const std::string path = dir.file("never.avi");
    bool asked = false;
    {
        // The chooser would be called on the first frame, so it must never run here.
        CAVIFile writer(path, 30, -1, -1, [&](const std::string&, int32_t) {
            asked = true;
            return std::optional<std::string>("raw");
        });
        EXPECT_TRUE(writer.IsOK());
        EXPECT_TRUE(writer.failureReason().empty());
    }
    EXPECT_FALSE(asked);
    // With no frame added, the writer creates no file, even after it is destroyed.
    EXPECT_FALSE(fs::exists(path));
}

TEST(VideoWriter, CancelledChooserLeavesAnExistingFileUntouched)
{
    TempDir dir;
    const std::string existing = dir.file("keep.avi");
    std::ofstream(existing) << "an earlier night's capture";
    const std::string fresh = dir.file("fresh.avi");

    for (const std::string& path : {existing, fresh}) {
        std::string askedPath;
        int32_t askedBits = 0;
        {
            // An empty answer is a cancel; the writer must not touch the path.
            CAVIFile writer(path, 30, -1, -1, [&](const std::string& p, int32_t bits) {
                askedPath = p;
                askedBits = bits;
                return std::optional<std::string>();
            });
            EXPECT_FALSE(writer.AddFrame(PatternPlane(8, 8, 0), std::nullopt));
            EXPECT_FALSE(writer.IsOK());
            ASSERT_TRUE(writer.failure());
            EXPECT_EQ(writer.failure()->step, WriterStep::Cancelled);
            // Once failed, the writer refuses every later frame as well.
            EXPECT_FALSE(writer.AddFrame(PatternPlane(8, 8, 1), std::nullopt));  // stays failed
            EXPECT_EQ(writer.framesWritten(), 0u);
        }
        EXPECT_EQ(askedPath, path);
        // The chooser receives the target path and the first frame's bit count, 8 for a plane.
        EXPECT_EQ(askedBits, 8);
    }
    // A cancelled writer neither truncates an existing file nor creates a new one.
    EXPECT_EQ(Contents(existing), "an earlier night's capture");
    EXPECT_FALSE(fs::exists(fresh));
}

struct FailureCase {
    const char* name;
    const char* codec;
    const char* subPath;  ///< below the temporary folder
    const char* reasonHas;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriterFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriterFailures, TurnFailedWithAReasonNamingTheFile)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.subPath);
    CAVIFile writer(path, 30, -1, -1,
                    [&](const std::string&, int32_t) { return std::optional<std::string>(c.codec); });
    EXPECT_FALSE(writer.AddFrame(PatternFrame(8, 8, 0), std::nullopt));
    EXPECT_FALSE(writer.IsOK());
    // The reason must name the path and contain the case's text; for the missing folder that is
    // the system's error text.
    EXPECT_NE(writer.failureReason().find(path), std::string::npos) << writer.failureReason();
    EXPECT_NE(writer.failureReason().find(c.reasonHas), std::string::npos) << writer.failureReason();
    EXPECT_FALSE(writer.AddFrame(PatternFrame(8, 8, 1), std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(
    Video, WriterFailures,
    ::testing::Values(FailureCase{"missing_folder", "raw", "no/such/folder/out.avi", "No such file or directory"},
                      FailureCase{"unknown_codec", "no-such-codec", "out.avi", "no-such-codec"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoWriter, RefusesFramesOfAnotherSizeAndStaysHealthy)
{
    TempDir dir;
    const std::string path = dir.file("sizes.avi");
    {
        CAVIFile writer(path, 30);
        ASSERT_TRUE(writer.AddFrame(PatternFrame(40, 30, 0), std::nullopt));
        // Frames differing in width, height or bit depth from the first are each refused without
        // turning the writer failed, so only two frames count.
        EXPECT_FALSE(writer.AddFrame(PatternFrame(42, 30, 1), std::nullopt));
        EXPECT_FALSE(writer.AddFrame(PatternFrame(40, 31, 1), std::nullopt));
        EXPECT_FALSE(writer.AddFrame(PatternPlane(40, 30, 1), std::nullopt));
        EXPECT_TRUE(writer.IsOK());
        EXPECT_TRUE(writer.AddFrame(PatternFrame(40, 30, 2), std::nullopt));
        EXPECT_EQ(writer.framesWritten(), 2u);
    }
    AviFrameSource source(path);
    EXPECT_EQ(source.frameCount(), 2u);

    // A size fixed at construction refuses even the first frame.
    CAVIFile fixed(dir.file("fixed.avi"), 30, 16, 16);
    EXPECT_FALSE(fixed.AddFrame(PatternFrame(40, 30, 0), std::nullopt));
    EXPECT_TRUE(fixed.IsOK());
    EXPECT_FALSE(fs::exists(dir.file("fixed.avi")));
}

TEST(VideoWriter, HoldsPathsLongerThan200CharactersInFull)
{
    TempDir dir;
    fs::path folder = dir.path();
    // Four 60-character folder names add at least 240 characters before the temporary folder and
    // "night.avi" are counted.
    for (int i = 0; i < 4; ++i)
        folder /= std::string(60, char('a' + i));
    fs::create_directories(folder);
    const std::string path = (folder / "night.avi").string();
    ASSERT_GT(path.size(), 250u);
    {
        CAVIFile writer(path, 30);
        ASSERT_TRUE(writer.AddFrame(PatternFrame(8, 4, 0), std::nullopt)) << writer.failureReason();
        // path() gives back the long path unchanged.
        EXPECT_EQ(writer.path(), path);
    }
    AviFrameSource source(path);
    EXPECT_EQ(source.frameCount(), 1u);
}

TEST(VideoWriter, KilledProcessLeavesEveryWrittenFrameReadable)
{
    TempDir dir;
    const std::string path = dir.file("killed.avi");
    constexpr int kWritten = 3;
    // Both depths write to the same path in turn; each run must leave kWritten readable frames.
    for (const int bitCount : {24, 8}) {
        std::vector<PackedDib> frames;
        for (int i = 0; i < kWritten; ++i)
            frames.push_back(bitCount == 8 ? PatternPlane(41, 5, i) : PatternFrame(41, 5, i));
        WriteAndDie(path, frames);

        AviFrameSource source(path);
        EXPECT_EQ(source.frameCount(), uint32_t{kWritten});
        const std::vector<Rows> read = ReadAll(source);
        ASSERT_EQ(read.size(), size_t{kWritten}) << bitCount << "-bit";
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(read[i] == TightRows(frames[i])) << bitCount << "-bit frame " << i;
    }
}

}  // namespace
}  // namespace tessavo::test

namespace tessavo::test {
namespace {

// A codec that holds frames back (libx264 here) writes them only when the
// file is completed: after Complete() every frame is in the file, before the
// writer is deleted, and deleting it afterwards changes nothing.
TEST(VideoWriter, CompleteWritesTheFramesTheCodecHeldBack)
{
    TempDir dir;
    const std::string path = dir.file("held.avi");
    // Falls back to mpeg4 when libx264 is not among the available codecs.
    std::string codec = "libx264";
    bool present = false;
    for (const CodecEntry& entry : AvailableCodecs())
        present = present || entry.info.name == codec;
    if (!present)
        codec = "mpeg4";
    // Held in a unique_ptr so the test chooses when the writer is deleted, after checking the
    // file.
    auto writer = std::make_unique<CAVIFile>(path, 25, -1, -1, [&](const std::string&, int32_t) { return codec; });
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer->AddFrame(SmoothFrame(64, 48, i), std::nullopt));
    EXPECT_TRUE(writer->Complete());
    EXPECT_TRUE(writer->IsOK());
    // All five frames decode before the writer is deleted.
    EXPECT_EQ(FfmpegDecode(path, 64, 48).size(), 5u);
    const auto sizeAfterComplete = std::filesystem::file_size(path);
    writer.reset();
    // Deleting the writer after Complete() leaves the file's size unchanged.
    EXPECT_EQ(std::filesystem::file_size(path), sizeAfterComplete);
}

}  // namespace
}  // namespace tessavo::test
