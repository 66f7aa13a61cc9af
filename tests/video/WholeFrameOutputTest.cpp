// Full-frame runs of raw captures read in place hand each kept frame to the
// writer as read, and the writer has the kernel copy its bytes from the
// capture's file. Whichever way the bytes travel (the kernel, the kernel
// refusing, the kernel copying part), the output is what the writer makes
// of the same frames held in memory: here the capture itself, which that
// writer made. A disk that fills is the writer's failure as before; a
// capture that shrinks while the kernel copies ends the run at the frame
// before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "../run/Fakes.h"
#include "TextFiles.h"
#include "VideoTestSupport.h"
#include "run/RunLoop.h"
#include "video/avi/CAVIFile.h"
#include "video/Media.h"
#include "video/avi/AviByteStream.h"
#include "video/ser/SerHeader.h"
#include "video/ser/SerWriter.h"

namespace tessavo {
namespace {

using test::TempDir;

constexpr int32_t kHeight = 40;
constexpr uint32_t kFrames = 5;
constexpr int32_t kRate = 30;  ///< the run's default frame rate

/// A stand-in for the kernel's copy: what it does, and what it saw.
struct KernelStandIn {
    int refusal = 0;              ///< errno of every call, 0: copies
    int failOnCall = 0;           ///< this call (1-based) fails with ENOSPC
    size_t most = 0;              ///< bytes a call copies at most, 0: all asked
    bool stopEveryOther = false;  ///< every second call copies nothing
    std::function<void(int call)> beforeCall;
    int calls = 0;
    uint64_t copied = 0;

    ssize_t operator()(int inFd, off_t* inOffset, int outFd, size_t size)
    {
        ++calls;
        if (beforeCall)
            beforeCall(calls);
        if (refusal || calls == failOnCall) {
            errno = refusal ? refusal : ENOSPC;
            return -1;
        }
        if (stopEveryOther && calls % 2 == 0)
            return 0;
        if (most)
            size = std::min(size, most);
        const ssize_t n = ::copy_file_range(inFd, inOffset, outFd, nullptr, size, 0);
        if (n > 0)
            copied += uint64_t(n);
        return n;
    }
};

struct Capture {
    std::string path;
    std::vector<PackedDib> frames;
    std::vector<uint64_t> frameAt;  ///< where each frame's rows begin in the file
};

/// A raw capture written by the AVI writer from frames in memory: a bright
/// square moving over a dim sky. A width whose rows are not a multiple of
/// four bytes gives rows with padding.
Capture WriteCapture(const std::string& path, int32_t width)
{
    Capture capture{path, {}, {}};
    {
        CAVIFile writer(path, kRate);
        for (uint32_t i = 0; i < kFrames; ++i) {
            capture.frames.push_back(
                testing::FrameWithSquare(width, kHeight, 20 + 5 * int32_t(i), 10 + 2 * int32_t(i), 7));
            EXPECT_TRUE(writer.AddFrame(capture.frames.back(), std::nullopt));
        }
    }
    const std::string bytes = test::ReadText(path);
    for (const PackedDib& frame : capture.frames) {
        const std::string rows(reinterpret_cast<const char*>(frame.pixels()), frame.header().biSizeImage);
        capture.frameAt.push_back(bytes.find(rows, capture.frameAt.empty() ? 0 : capture.frameAt.back() + 1));
        EXPECT_NE(capture.frameAt.back(), std::string::npos);
    }
    return capture;
}

struct FullFrameRun {
    RunOutcome outcome;
    std::vector<FrameRecord> records;
    std::string output;
};

/// A full-frame run whose writers have `kernel` copy the frames, into a file
/// of `codec` ("raw": an AVI, "ser").
FullFrameRun RunFullFrame(const std::string& input, const std::string& outputStem, KernelStandIn& kernel,
                          const std::string& codec = "raw")
{
    ProcessState state;
    testing::FakeControls controls;
    controls.aviChoice = input;
    controls.codec = codec;
    controls.texts[Field::OutputStem] = outputStem;
    controls.checks[Switch::FullFrame] = true;
    testing::RecordingPreview preview;
    std::unique_ptr<MediaBackend> media =
        MakeMediaBackend([&kernel](int inFd, off_t* inOffset, int outFd, size_t size) {
            return kernel(inFd, inOffset, outFd, size);
        });
    RunHooks hooks;
    FullFrameRun run;
    hooks.frameDone = [&run](const FrameRecord& record) { run.records.push_back(record); };
    run.outcome = ExecuteRun(state, controls, preview, *media, hooks);
    run.output = test::ReadText(outputStem + (codec == "ser" ? ".ser" : ".avi"));
    return run;
}

/// The output ends where frame `end`'s chunk would begin and holds the
/// capture's frames before it where the capture holds them.
void ExpectFramesBefore(const std::string& output, const Capture& capture, uint32_t end)
{
    ASSERT_EQ(output.size(), capture.frameAt[end] - 8);
    for (uint32_t i = 0; i < end; ++i) {
        const PackedDib& frame = capture.frames[i];
        const std::string rows(reinterpret_cast<const char*>(frame.pixels()), frame.header().biSizeImage);
        EXPECT_TRUE(output.compare(capture.frameAt[i], rows.size(), rows) == 0) << "frame " << i;
    }
}

TEST(VideoWholeFrames, TheOutputHoldsTheCapturesBytesWhicheverWayTheyTravel)
{
    struct Case {
        const char* name;
        int refusal;
        size_t most;
        bool stopEveryOther;
        bool kernelCopiesAll;
    };
    const Case cases[] = {
        {"kernel", 0, 0, false, true},
        {"kernel_in_pieces", 0, 1000, false, true},
        {"kernel_stops_early", 0, 1000, true, false},
        {"another_file_system", EXDEV, 0, false, false},
        {"refused_as_invalid", EINVAL, 0, false, false},
        {"no_such_call", ENOSYS, 0, false, false},
        {"not_supported", EOPNOTSUPP, 0, false, false},
    };
    for (const int32_t width : {96, 94}) {  // rows of 288 bytes, and of 282 padded to 284
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
            TempDir dir;
            const Capture capture = WriteCapture(dir.file("capture.avi"), width);
            const uint64_t frameBytes = capture.frames[0].header().biSizeImage;

            KernelStandIn standIn;
            standIn.refusal = c.refusal;
            standIn.most = c.most;
            standIn.stopEveryOther = c.stopEveryOther;
            const FullFrameRun run = RunFullFrame(capture.path, dir.file("out"), standIn);
            EXPECT_EQ(run.outcome.result, RunResult::OutputWritten);
            EXPECT_EQ(run.records.size(), kFrames);
            EXPECT_TRUE(run.output == test::ReadText(capture.path)) << "the capture, byte for byte";
            EXPECT_GT(standIn.calls, 0) << "the frames went to the kernel";
            // Frame 0 is cut like any crop: writing it opens the file and
            // settles the codec. The frames after it go to the kernel.
            if (c.kernelCopiesAll) {
                EXPECT_EQ(standIn.copied, (kFrames - 1) * frameBytes);
            }
            if (c.refusal) {
                EXPECT_EQ(standIn.calls, 1) << "after a refusal the file no longer asks";
            }
        }
    }
}

TEST(VideoWholeFrames, AFullDiskFailsTheWriterWithItsReasonAndKeepsTheFramesBefore)
{
    TempDir dir;
    const Capture capture = WriteCapture(dir.file("capture.avi"), 96);
    KernelStandIn standIn;
    standIn.failOnCall = 2;  // frame 2: frame 0 is cut, not copied by the kernel
    const FullFrameRun run = RunFullFrame(capture.path, dir.file("out"), standIn);
    ASSERT_TRUE(run.outcome.writerFailure);
    const WriterFailure& failure = *run.outcome.writerFailure;
    EXPECT_EQ(failure.step, WriterStep::Frame);
    EXPECT_EQ(failure.path, dir.file("out.avi"));
    EXPECT_EQ(failure.frame, 2u);
    EXPECT_EQ(failure.detail, "av_write_frame");
    EXPECT_EQ(failure.error, ENOSPC);
    // Cut back to the end of frame 1: the file reads as a capture of two
    // frames, without an index.
    ExpectFramesBefore(run.output, capture, 2);
}

TEST(VideoWholeFrames, ACaptureThatShrinksWhileTheKernelCopiesItEndsTheRunAtTheFrameBefore)
{
    constexpr uint32_t kCutFrame = 3;
    TempDir dir;
    const Capture capture = WriteCapture(dir.file("capture.avi"), 96);
    KernelStandIn standIn;
    standIn.beforeCall = [&capture](int call) {
        if (call == int(kCutFrame))  // frame 0 is cut, not copied by the kernel
            std::filesystem::resize_file(capture.path, capture.frameAt[kCutFrame] + 100);
    };
    const FullFrameRun run = RunFullFrame(capture.path, dir.file("out"), standIn);
    EXPECT_EQ(run.outcome.result, RunResult::OutputWritten);
    EXPECT_FALSE(run.outcome.writerFailure);
    EXPECT_TRUE(run.outcome.sourceExhausted);
    EXPECT_EQ(run.outcome.framesProcessed, kCutFrame);
    EXPECT_EQ(run.records.size(), kCutFrame) << "the frame not written is not logged";
    // Nothing of frame 3 is left: the file is cut back to the end of frame
    // 2 and holds the capture's bytes up to there.
    ExpectFramesBefore(run.output, capture, kCutFrame);
}

/// A SER capture written by the SER writer from frames of `layout` in
/// memory, each dated: what a full-frame run into a SER file gives back.
/// Returns the bytes of one frame.
size_t WriteSerCapture(const std::string& path, const PixelLayout& layout)
{
    SerWriter writer(path, CaptureFacts{"Me", "Cam", "Scope", 5, 6});
    for (uint32_t i = 0; i < kFrames; ++i) {
        PackedDib frame = AllocPackedDib(96, kHeight, layout.bitCount());
        frame.setLayout(layout);
        for (int32_t y = 0; y < kHeight; ++y)
            for (size_t s = 0; s < frame.stride(); ++s)
                frame.pixels()[size_t(y) * frame.stride() + s] = uint8_t(s * 37 + size_t(y) * 101 + i * 7);
        EXPECT_TRUE(writer.AddFrame(frame, 638000000000000000 + int64_t(i) * 333333));
    }
    return size_t{96} * kHeight * layout.bytesPerPixel();
}

// A SER capture read in place goes into a SER file as it lies: the output
// is the capture, header, frames and trailer, whichever way the bytes
// travel.
TEST(VideoWholeFrames, ASerCaptureGoesIntoASerFileAsItLies)
{
    struct Case {
        const char* name;
        PixelLayout layout;
        int refusal;
        size_t most;
        bool stopEveryOther;
    };
    const PixelLayout mono = PixelLayout::Of(SampleKind::Mono, 1, 8);
    const Case cases[] = {
        {"mono_kernel", mono, 0, 0, false},
        {"mono_kernel_in_pieces", mono, 0, 1000, false},
        {"mono_kernel_stops_early", mono, 0, 1000, true},
        {"mono_another_file_system", mono, EXDEV, 0, false},
        {"colour_kernel", PixelLayout::Bgr24(), 0, 0, false},
        {"mosaic_kernel", PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GBRG), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string capture = dir.file("capture.ser");
        const size_t frameBytes = WriteSerCapture(capture, c.layout);
        KernelStandIn standIn;
        standIn.refusal = c.refusal;
        standIn.most = c.most;
        standIn.stopEveryOther = c.stopEveryOther;
        const FullFrameRun run = RunFullFrame(capture, dir.file("out"), standIn, "ser");
        EXPECT_EQ(run.outcome.result, RunResult::OutputWritten);
        EXPECT_EQ(run.records.size(), kFrames);
        EXPECT_TRUE(run.output == test::ReadText(capture)) << "the capture, byte for byte";
        // Frame 0 is cut like any crop: writing it creates the file.
        if (!c.refusal && !c.stopEveryOther) {
            EXPECT_EQ(standIn.copied, (kFrames - 1) * frameBytes);
        }
        if (c.refusal) {
            EXPECT_EQ(standIn.calls, 1) << "after a refusal the file no longer asks";
        }
    }
}

TEST(VideoWholeFrames, ASerOutputKeepsItsWholeFramesWhenTheDiskFillsOrTheCaptureShrinks)
{
    constexpr uint32_t kCutFrame = 3;
    const PixelLayout mono = PixelLayout::Of(SampleKind::Mono, 1, 8);
    for (const bool diskFills : {true, false}) {
        SCOPED_TRACE(diskFills ? "the disk fills" : "the capture shrinks");
        TempDir dir;
        const std::string capture = dir.file("capture.ser");
        const size_t frameBytes = WriteSerCapture(capture, mono);
        const std::string captured = test::ReadText(capture);
        KernelStandIn standIn;
        if (diskFills)
            standIn.failOnCall = int(kCutFrame);  // frame 0 is cut, not copied by the kernel
        else
            standIn.beforeCall = [&](int call) {
                if (call == int(kCutFrame))
                    std::filesystem::resize_file(capture, kSerHeaderSize + kCutFrame * frameBytes + 100);
            };
        const FullFrameRun run = RunFullFrame(capture, dir.file("out"), standIn, "ser");
        if (diskFills) {
            ASSERT_TRUE(run.outcome.writerFailure);
            EXPECT_EQ(run.outcome.writerFailure->step, WriterStep::Frame);
            EXPECT_EQ(run.outcome.writerFailure->frame, kCutFrame);
            EXPECT_EQ(run.outcome.writerFailure->error, ENOSPC);
        } else {
            EXPECT_EQ(run.outcome.result, RunResult::OutputWritten);
            EXPECT_FALSE(run.outcome.writerFailure);
            EXPECT_TRUE(run.outcome.sourceExhausted);
            EXPECT_EQ(run.records.size(), kCutFrame) << "the frame not written is not logged";
        }
        // The frames before, and nothing of frame 3: the header counts
        // three frames, and the file ends behind them (a complete run adds
        // their times).
        ASSERT_GE(run.output.size(), kSerHeaderSize + kCutFrame * frameBytes);
        const std::optional<SerHeader> header =
            SerHeader::Parse(reinterpret_cast<const uint8_t*>(run.output.data()));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frameCount, int32_t(kCutFrame));
        EXPECT_EQ(run.output.compare(kSerHeaderSize, kCutFrame * frameBytes, captured, kSerHeaderSize,
                                     kCutFrame * frameBytes),
                  0);
        EXPECT_LE(run.output.size(), kSerHeaderSize + kCutFrame * (frameBytes + 8));
    }
}

}  // namespace
}  // namespace tessavo
