// Captures read in place from a mapping of the file: a file that shrinks
// after the reader checked its size and before the analysis reads the frame
// (the worst moment) ends the run cleanly, with outputs and per-frame
// records exactly as for the same capture cut short before the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../run/Fakes.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "run/RunLoop.h"
#include "tracking/Brightness.h"
#include "video/avi/CAVIFile.h"
#include "video/Media.h"
#include "video/mapped/MappedCaptureTestHook.h"
#include "video/mapped/MappingGuard.h"
#include "video/ser/SerHeader.h"

namespace tessavo {
namespace {

using test::TempDir;

constexpr int32_t kWidth = 96, kHeight = 80;
constexpr uint32_t kFrames = 6;
constexpr uint32_t kCutFrame = 3;  ///< the frame the file shrinks under

/// Frame i: a bright 9 × 9 square moving right and up on a dim sky, in BGR.
PackedDib MovingSquare(uint32_t i)
{
    return testing::FrameWithSquare(kWidth, kHeight, 30 + 4 * int32_t(i), 30 + 2 * int32_t(i), 9);
}

/// The capture and where each frame's bytes begin in it.
struct Capture {
    std::string path;
    std::vector<uint64_t> frameAt;
    uint64_t frameBytes = 0;
};

Capture WriteRawAvi(const std::string& path)
{
    Capture capture{path, {}, 0};
    std::vector<PackedDib> frames;
    {
        CAVIFile writer(path, 25);
        for (uint32_t i = 0; i < kFrames; ++i) {
            frames.push_back(MovingSquare(i));
            EXPECT_TRUE(writer.AddFrame(frames.back(), std::nullopt));
        }
    }
    const std::string bytes = test::ReadText(path);
    capture.frameBytes = frames[0].header().biSizeImage;
    for (const PackedDib& frame : frames) {
        const std::string rows(reinterpret_cast<const char*>(frame.pixels()), capture.frameBytes);
        capture.frameAt.push_back(bytes.find(rows));
        EXPECT_NE(capture.frameAt.back(), std::string::npos);
    }
    return capture;
}

/// The same frames in a layout converted or viewed upside down on the way:
/// an 8-bit grey palette (the green samples), or 24-bit rows stored top
/// row first.
Capture WriteOtherRawAvi(const std::string& path, bool greyPalette)
{
    test::RawAviContents avi;
    avi.width = kWidth;
    avi.height = greyPalette ? kHeight : -kHeight;
    avi.bitCount = greyPalette ? 8 : 24;
    for (uint32_t i = 0; greyPalette && i < 256; ++i)
        avi.palette.push_back(i | i << 8 | i << 16);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const PackedDib frame = MovingSquare(i);
        std::vector<uint8_t> stored;
        for (int32_t r = 0; r < kHeight; ++r) {
            const uint8_t* row = frame.view().row(greyPalette ? r : kHeight - 1 - r);
            for (int32_t x = 0; x < kWidth; ++x)
                if (greyPalette)
                    stored.push_back(row[3 * x + 1]);
                else
                    stored.insert(stored.end(), row + 3 * x, row + 3 * x + 3);
        }
        avi.frames.push_back(std::move(stored));
    }
    Capture capture{path, test::WriteRawAvi(path, avi), avi.frames[0].size()};
    return capture;
}
Capture WriteGreyPaletteAvi(const std::string& path) { return WriteOtherRawAvi(path, true); }
Capture WriteTopDownAvi(const std::string& path) { return WriteOtherRawAvi(path, false); }

/// A mono 8-bit SER capture, top row first, dated by a trailer.
Capture WriteMonoSer(const std::string& path)
{
    SerHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.pixelDepth = 8;
    header.frameCount = int32_t(kFrames);
    header.dateTime = header.dateTimeUtc = 638000000000000000;
    const auto head = header.bytes();
    std::string bytes(head.begin(), head.end());
    Capture capture{path, {}, size_t(kWidth) * kHeight};
    for (uint32_t i = 0; i < kFrames; ++i) {
        const PackedDib frame = MovingSquare(i);
        capture.frameAt.push_back(bytes.size());
        for (int32_t row = kHeight - 1; row >= 0; --row)
            for (int32_t x = 0; x < kWidth; ++x)
                bytes += char(frame.view().row(row)[3 * x + 1]);
    }
    for (uint32_t i = 0; i < kFrames; ++i)
        for (int k = 0; k < 8; ++k)
            bytes += char(uint64_t(638000000000000000 + 333333 * int64_t(i)) >> (8 * k));
    std::ofstream(path, std::ios::binary) << bytes;
    return capture;
}

struct RunResultFiles {
    RunOutcome outcome;
    std::vector<FrameRecord> records;
    std::string output;
};

/// Where the file is cut, and when: as the reader is about to hand out the
/// bytes from `whenReadAt` on, after it has checked that the file holds them.
struct Cut {
    uint64_t whenReadAt = 0;
    uint64_t to = 0;
};

RunResultFiles RunOn(const std::string& input, const std::string& outputStem, std::optional<Cut> cut,
                     bool fullFrame)
{
    ProcessState state;
    testing::FakeControls controls;
    controls.aviChoice = input;
    controls.texts[Field::OutputStem] = outputStem;
    controls.texts[Field::CropWidth] = controls.texts[Field::CropHeight] = "32";
    // Whole frames of a raw AVI go to the writer as read, copied from the file.
    controls.checks[Switch::FullFrame] = fullFrame;
    testing::RecordingPreview preview;
    std::unique_ptr<MediaBackend> media = MakeMediaBackend();
    ScopedMappedReadHook cutter([&input, cut](const std::string& path, ByteRange range) {
        if (cut && path == input && range.at == cut->whenReadAt)
            std::filesystem::resize_file(path, cut->to);
    });
    RunHooks hooks;
    RunResultFiles result;
    hooks.frameDone = [&result](const FrameRecord& record) { result.records.push_back(record); };
    result.outcome = ExecuteRun(state, controls, preview, *media, hooks);
    result.output = test::ReadText(outputStem + ".avi");
    return result;
}

TEST(VideoMappedInput, AFileCutBetweenTheSizeCheckAndTheReadEndsTheRunAtTheFrameBefore)
{
    struct Case {
        const char* name;
        Capture (*write)(const std::string& path);
        /// Where the file is cut, from frame kCutFrame's start and its size.
        uint64_t (*cut)(uint64_t frameAt, uint64_t frameBytes);
    };
    const auto pagesGone = [](uint64_t at, uint64_t) { return at; };
    const auto tailGone = [](uint64_t at, uint64_t size) { return at + size - 16; };
    const Case cases[] = {
        // The frame's later pages are gone: reading them faults.
        {"avi_pages_gone", WriteRawAvi, pagesGone},
        // Only the frame's last bytes are gone: they lie in the file's last
        // page and read as zeros without a fault.
        {"avi_tail_gone", WriteRawAvi, tailGone},
        {"avi_to_nothing", WriteRawAvi, [](uint64_t, uint64_t) { return uint64_t{0}; }},
        // Frames converted from the mapping (the fault comes in the
        // conversion) and frames viewed top row first.
        {"grey_palette_pages_gone", WriteGreyPaletteAvi, pagesGone},
        {"grey_palette_tail_gone", WriteGreyPaletteAvi, tailGone},
        {"top_down_pages_gone", WriteTopDownAvi, pagesGone},
        {"top_down_tail_gone", WriteTopDownAvi, tailGone},
        {"ser_pages_gone", WriteMonoSer, pagesGone},
        {"ser_tail_gone", WriteMonoSer, tailGone},
        {"ser_trailer_gone", WriteMonoSer,
         [](uint64_t at, uint64_t size) { return at + (kFrames - kCutFrame) * size; }},
    };
    for (const bool fullFrame : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fullFrame ? " full frame" : ""));
            TempDir dir;
            const std::string name = c.write == WriteMonoSer ? "capture.ser" : "capture.avi";
            const Capture capture = c.write(dir.file(name));
            ASSERT_EQ(capture.frameAt.size(), kFrames);
            const uint64_t cutTo = c.cut(capture.frameAt[kCutFrame], capture.frameBytes);

            // The same capture cut before the run, where the frame begins.
            std::filesystem::create_directory(dir.path() / "before");
            const std::string cutBefore = dir.file("before/" + name);
            std::filesystem::copy_file(capture.path, cutBefore);
            std::filesystem::resize_file(cutBefore, capture.frameAt[kCutFrame]);
            const RunResultFiles expected = RunOn(cutBefore, dir.file("expected"), std::nullopt, fullFrame);
            ASSERT_EQ(expected.outcome.result, RunResult::OutputWritten);
            ASSERT_EQ(expected.records.size(), kCutFrame);

            const RunResultFiles cut =
                RunOn(capture.path, dir.file("cut"), Cut{capture.frameAt[kCutFrame], cutTo}, fullFrame);
            EXPECT_EQ(std::filesystem::file_size(capture.path), cutTo);
            EXPECT_EQ(cut.outcome.result, RunResult::OutputWritten);
            EXPECT_FALSE(cut.outcome.failure);
            EXPECT_TRUE(cut.outcome.sourceExhausted);
            EXPECT_EQ(cut.outcome.framesProcessed, kCutFrame);
            ASSERT_EQ(cut.records.size(), kCutFrame);
            for (uint32_t i = 0; i < kCutFrame; ++i) {
                EXPECT_EQ(cut.records[i].centerX, expected.records[i].centerX) << "frame " << i;
                EXPECT_EQ(cut.records[i].centerY, expected.records[i].centerY) << "frame " << i;
            }
            EXPECT_TRUE(cut.output == expected.output)
                << "the crops of frames 0 to " << kCutFrame - 1 << " and nothing else";
            EXPECT_GT(cut.output.size(), 0u);
        }
}

// A full-frame run sums the next frame on another thread while it writes
// the one it read: a shrink that this sum meets takes the frames it cut off,
// not the frame being written, whose bytes the file still holds.
TEST(VideoMappedInput, AShrinkMetBeyondTheFrameReadLastLeavesThatFrameWhole)
{
    struct Case {
        const char* name;
        Capture (*write)(const std::string& path);
        uint64_t (*cut)(const Capture& capture);
        bool frameBeforeLost;
    };
    const auto atNextFrame = [](const Capture& c) { return c.frameAt[kCutFrame]; };
    const auto inFrameBefore = [](const Capture& c) { return c.frameAt[kCutFrame - 1] + 100; };
    const Case cases[] = {
        {"avi", WriteRawAvi, atNextFrame, false},
        {"top_down_avi", WriteTopDownAvi, atNextFrame, false},
        {"ser", WriteMonoSer, atNextFrame, false},
        {"avi_frame_before_cut", WriteRawAvi, inFrameBefore, true},
        {"ser_frame_before_cut", WriteMonoSer, inFrameBefore, true},
    };
    std::unique_ptr<MediaBackend> media = MakeMediaBackend();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Capture capture = c.write(dir.file(c.write == WriteMonoSer ? "capture.ser" : "capture.avi"));
        std::unique_ptr<VideoSource> source = media->OpenVideoSource(capture.path);
        std::optional<DibView> last;
        for (uint32_t i = 0; i < kCutFrame; ++i)
            ASSERT_TRUE(last = source->readFrame(i));
        const std::optional<DibView> next = source->frameInPlace(kCutFrame);
        ASSERT_TRUE(next);
        std::filesystem::resize_file(capture.path, c.cut(capture));
        // Reading the next frame's pages faults past the new end; they read
        // as zeros from there.
        TotalBrightness(*next);
        EXPECT_EQ(source->lastFrameLost(), c.frameBeforeLost);
        // A writer may still have the kernel copy a whole frame the file
        // holds, and never the bytes replaced by zeros.
        const size_t frameSize = last->stride * size_t(last->height);
        if (!c.frameBeforeLost) {
            EXPECT_TRUE(MappingGuard::Find(last->pixels, frameSize));
        }
        EXPECT_FALSE(MappingGuard::Find(next->pixels, frameSize));
        EXPECT_FALSE(source->frameInPlace(kCutFrame + 1));
        EXPECT_FALSE(source->readFrame(kCutFrame));
    }
}

}  // namespace
}  // namespace tessavo
