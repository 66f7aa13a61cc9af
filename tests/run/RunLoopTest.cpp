/*
 * Tests for ExecuteRun driven entirely through fakes: FakeControls supplies the field texts, check
 * boxes and dialog answers, FakeMedia hands each run the FakeSource queued by Give and records
 * which frame indices were requested and what each writer received, and RecordingPreview keeps
 * every screen and progress text. Each test sets up the fixture, calls Run, then checks the
 * RunOutcome, the FrameRecords gathered by the frameDone hook and the writer logs. The fixture's
 * state, fakes and hooks carry over from one Run to the next within a test, so tests that run
 * several times reset what they check before each run.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "run/RunLoop.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

using testing::FakeControls;
using testing::FakeMedia;
using testing::FakeSource;
using testing::FrameWithSquare;
using testing::RecordingPreview;
using testing::Screen;

/// A 64 × 48 video of `count` frames with a 6 × 6 square at (20, 20),
/// `level` bright (per frame when given).
std::vector<PackedDib> SquareVideo(uint32_t count, std::vector<uint8_t> levels = {})
{
    std::vector<PackedDib> frames;
    // An empty levels list gives 250 to every frame; a non-empty one is indexed by frame number,
    // so it must hold at least count entries.
    for (uint32_t i = 0; i < count; ++i)
        frames.push_back(FrameWithSquare(64, 48, 20, 20, 6, levels.empty() ? 250 : levels[i]));
    return frames;
}

// One ProcessState, set of fakes and hooks shared by every Run call of a test, which is why
// multi-run tests clear state, preview, writers and logs themselves.
struct RunFixture : ::testing::Test {
    ProcessState state;
    FakeControls controls;
    RecordingPreview preview;
    FakeMedia media;
    // Handed to the run through hooks.stopRequested; a frameDone hook can set it to stop the run
    // partway through.
    std::atomic<bool> stop{false};
    RunHooks hooks;
    // Filled by the frameDone hook, one record per frame position in the order the run reports
    // them.
    std::vector<FrameRecord> records;

    RunFixture()
    {
        // A 10 × 10 crop, large enough to hold the whole 6 × 6 square.
        controls.texts[Field::CropWidth] = controls.texts[Field::CropHeight] = "10";
        hooks.stopRequested = &stop;
        hooks.frameDone = [this](const FrameRecord& record) { records.push_back(record); };
    }
    // Queues the source the next Run opens; the returned reference lets a test set promised,
    // damagedAt, concealedAt or failAt before calling Run.
    FakeSource& Give(std::vector<PackedDib> frames)
    {
        // 64 × 48 is the size every frame is expected to have; a frame of another size is dropped
        // and reported against it.
        media.nextSource = std::make_unique<FakeSource>(std::move(frames), 64, 48);
        return *media.nextSource;
    }
    RunOutcome Run() { return ExecuteRun(state, controls, preview, media, hooks); }
};

TEST_F(RunFixture, EveryFrameIsTrackedCutAndWrittenThenTheFilesAreClosed)
{
    Give(SquareVideo(3));
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    EXPECT_FALSE(outcome.writerFailure);
    EXPECT_FALSE(outcome.failure);
    // One drop count is shown per finished run, zero here since every frame was kept.
    EXPECT_EQ(controls.dropCounts, std::vector<int32_t>{0});
    // Frames are asked for in order, each exactly once.
    EXPECT_EQ(media.requested, (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_EQ(media.writers.size(), 1u);
    EXPECT_EQ(media.writers[0]->frames.size(), 3u);
    // Colour frames are written as 24 bits per pixel.
    EXPECT_EQ(media.writers[0]->bitCounts, (std::vector<int32_t>{24, 24, 24}));
    EXPECT_TRUE(media.writers[0]->closed);
    EXPECT_EQ(controls.texts[Field::Threshold], "375");  // 750 × 0,5
    // One progress text per frame, counting from one over the total.
    EXPECT_EQ(preview.progress, (std::vector<std::string>{"1 из 3", "2 из 3", "3 из 3"}));
    EXPECT_EQ(outcome.filesWritten, std::vector<std::string>{"/tmp/tessavo-test-out.avi"});
    // The centre of the 6 × 6 square at (20, 20) is (22, 22); the 10 × 10
    // crop window around it (columns and rows 18 … 27) holds the whole square.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].centerX, 22);
    EXPECT_EQ(records[2].centerY, 22);
    // Each of the 36 square pixels sums 250 in each of three channels, 750, so the window sum is
    // 36 × 750 = 27000.
    EXPECT_EQ(records[2].windowSum, 36 * 750);
}

// What a user sees after each frame: the frame with its crop window and the
// progress; a kept frame's crops (one colour crop, or the red, green and blue
// planes); a dropped frame's window marked, with the last kept frame's crops
// left standing.
TEST_F(RunFixture, ThePreviewShowsEachFrameAndTheCropsOfTheLastKeptOne)
{
    // Two passes in one fixture; everything the checks below read is reset first, including
    // codecQuestions, so after the loop only the per-channel pass's questions remain.
    for (const bool perChannel : {false, true}) {
        SCOPED_TRACE(perChannel ? "per channel" : "colour");
        state = ProcessState{};
        preview = RecordingPreview{};
        media.writers.clear();
        controls.codecQuestions.clear();
        controls.checks[Switch::PerChannel] = perChannel;
        controls.checks[Switch::DropOnFall] = true;
        // Frame 1 falls in brightness and is dropped; frame 2 comes back.
        Give(SquareVideo(3, {250, 100, 240}));
        const RunOutcome outcome = Run();
        EXPECT_EQ(outcome.droppedCount, 1);

        // Per channel writes three planes with one writer each; colour writes one crop with one
        // writer.
        const size_t views = perChannel ? 3 : 1;
        const auto crops = [&](uint8_t level) { return std::vector<uint8_t>(views, level); };
        ASSERT_EQ(preview.screens.size(), 3u);
        const struct {
            bool written;
            uint8_t frame;
            std::vector<uint8_t> crops;
        } expected[] = {{true, 250, crops(250)}, {false, 100, crops(250)}, {true, 240, crops(240)}};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Screen& screen = preview.screens[i];
            EXPECT_EQ(screen.written, expected[i].written);
            EXPECT_EQ(screen.frameLevel, expected[i].frame);
            EXPECT_EQ(screen.cropLevels, expected[i].crops);
            EXPECT_EQ(screen.progress, std::to_string(i + 1) + " из 3");
            ASSERT_TRUE(screen.overlay);
            EXPECT_EQ(screen.overlay->dropFrame, i == 1) << "the fall is marked on the frame view";
            EXPECT_TRUE(screen.overlay->dropOnFall);
        }
        // Each writer receives only the two kept frames, 0 and 2.
        ASSERT_EQ(media.writers.size(), views);
        for (const auto& writer : media.writers)
            EXPECT_EQ(writer->frames.size(), 2u);
    }
    // One question per plane file, in red, green, blue order, each path followed by 8; the colour
    // pass's question was cleared.
    EXPECT_EQ(controls.codecQuestions,
              (std::vector<std::string>{"/tmp/tessavo-test-outr.avi@8", "/tmp/tessavo-test-outg.avi@8",
                                        "/tmp/tessavo-test-outb.avi@8"}));

    // Every frame leaves the picture: each one is dropped, no crop is ever
    // shown and nothing is written.
    state = ProcessState{};
    preview = RecordingPreview{};
    media.writers.clear();
    // Assigning the whole map clears PerChannel and DropOnFall left from the loop, leaving only
    // DropOutOfBounds on.
    controls.checks = {{Switch::DropOutOfBounds, true}};
    std::vector<PackedDib> edge;
    for (int i = 0; i < 4; ++i)
        edge.push_back(FrameWithSquare(64, 48, 0, 0, 2));
    Give(std::move(edge));
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.droppedCount, 4);
    // back() is this run's summary; earlier runs in the test appended their own counts.
    EXPECT_EQ(controls.dropCounts.back(), 4);
    EXPECT_EQ(outcome.result, RunResult::NothingWritten);
    // A writer is still opened, but with no frame written the result is NothingWritten and no file
    // is listed.
    EXPECT_TRUE(media.writers[0]->frames.empty());
    EXPECT_TRUE(outcome.filesWritten.empty());
    ASSERT_EQ(preview.screens.size(), 4u);
    for (const Screen& screen : preview.screens) {
        EXPECT_FALSE(screen.written);
        EXPECT_TRUE(screen.cropLevels.empty());
        ASSERT_TRUE(screen.overlay);
        EXPECT_TRUE(screen.overlay->dropOutOfBounds);
    }
}

TEST_F(RunFixture, StopAfterFrameKProcessesExactlyKPlusOneFrames)
{
    // k = 0 stops at the very first frame; k = 2 stops partway through the six.
    for (uint32_t k : {0u, 2u}) {
        SCOPED_TRACE(k);
        state = ProcessState{};
        media.writers.clear();
        media.requested.clear();
        records.clear();
        stop = false;
        Give(SquareVideo(6));
        // Setting the flag inside frameDone for frame k means the run sees it before asking for
        // frame k + 1, so k + 1 frames are read and written.
        hooks.frameDone = [&](const FrameRecord& record) {
            records.push_back(record);
            if (record.frameIndex == k)
                stop = true;  // Stop pressed while frame k is in progress
        };
        const RunOutcome outcome = Run();
        EXPECT_EQ(media.requested.size(), k + 1);
        EXPECT_EQ(media.writers[0]->frames.size(), k + 1);
        // A stop is not an error: what was written still counts and the file is closed.
        EXPECT_EQ(outcome.result, RunResult::OutputWritten);
        EXPECT_TRUE(media.writers[0]->closed);
    }
}

TEST_F(RunFixture, AFailedWriteEndsTheLoopAndOnlyTheBlueWriteDecides)
{
    // failAt is the zero-based index of the write that fails, so 1 is the second write;
    // framesRequested is how many frames the run reads before it ends.
    struct Case {
        bool perChannel;
        std::string failingPath;
        int failAt;
        bool cancel;
        size_t framesRequested;
    };
    const std::string stem = "/tmp/tessavo-test-out";
    const Case cases[] = {
        {false, stem + ".avi", 1, false, 2},  // the second write fails: the loop ends after it
        {false, stem + ".avi", 0, true, 1},   // codec chooser cancelled at the first frame
        {true, stem + "b.avi", 0, true, 1},   // blue cancelled: ends after the first frame
        {true, stem + "r.avi", 0, true, 4},   // red cancelled: the run goes on to the end
        {true, stem + "g.avi", 2, false, 4},  // green fails later: still to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingPath + (c.cancel ? " cancelled" : " failing"));
        state = ProcessState{};
        media.writers.clear();
        media.failWriteAt.clear();
        media.requested.clear();
        controls.cancelCodecFor.clear();
        controls.checks[Switch::PerChannel] = c.perChannel;
        // A cancel answers the codec chooser for that path with Cancel; otherwise the writer for
        // that path fails at its failAt write.
        if (c.cancel)
            controls.cancelCodecFor[c.failingPath] = true;
        else
            media.failWriteAt[c.failingPath] = c.failAt;
        Give(SquareVideo(4));
        const RunOutcome outcome = Run();
        // Red and green failures let the run read all 4 frames, since only the blue write decides
        // whether the loop ends; the single colour file and blue end it at once.
        EXPECT_EQ(media.requested.size(), c.framesRequested);
        // The run reports Error in every case, including those that went on to the last frame.
        EXPECT_EQ(outcome.result, RunResult::Error);
        ASSERT_TRUE(outcome.writerFailure);
        EXPECT_EQ(outcome.writerFailure->path, c.failingPath);
        EXPECT_EQ(outcome.writerFailure->step, c.cancel ? WriterStep::Cancelled : WriterStep::Frame);
        // Every writer is closed, the failing one included.
        for (auto& log : media.writers)
            EXPECT_TRUE(log->closed);
    }
}

TEST_F(RunFixture, TheFilesAreCompletedBeforeTheResultIsJudged)
{
    // A codec that holds frames back writes them when the file is completed:
    // a failure there is an error, not an AVI created.
    Give(SquareVideo(3));
    // Every frame writes, but completing the file fails.
    media.failCompletionOf["/tmp/tessavo-test-out.avi"] = true;
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::Error);
    ASSERT_TRUE(outcome.writerFailure);
    EXPECT_EQ(outcome.writerFailure->path, "/tmp/tessavo-test-out.avi");
    // The failure is named as the completion step of that file.
    EXPECT_EQ(outcome.writerFailure->step, WriterStep::Complete);
    // Completion was attempted before the close.
    EXPECT_TRUE(media.writers[0]->completed);
    EXPECT_TRUE(media.writers[0]->closed);
}

TEST_F(RunFixture, ASourceWithNoFramesWritesNothingAndSaysSo)
{
    // A source with zero frames.
    Give({});
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::NothingWritten);
    // The summary is still shown, with zero drops.
    EXPECT_EQ(controls.dropCounts, std::vector<int32_t>{0});
    // No frame is written, so no codec is asked for.
    EXPECT_TRUE(controls.codecQuestions.empty());
}

TEST_F(RunFixture, ATruncatedCaptureIsProcessedAsFarAsItGoes)
{
    FakeSource& source = Give(SquareVideo(3));
    // The source promises 5 frames but holds only 3.
    source.promised = 5;
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    // The missing frames end the run normally: 3 processed and written, frameCount still the
    // promised 5.
    EXPECT_TRUE(outcome.sourceExhausted);
    EXPECT_EQ(outcome.framesProcessed, 3u);
    EXPECT_EQ(media.writers[0]->frames.size(), 3u);
    EXPECT_EQ(outcome.frameCount, 5u);
}

TEST_F(RunFixture, ADamagedFrameIsLeftOutNamedAndTheRunGoesOn)
{
    FakeSource& source = Give(SquareVideo(6));
    source.damagedAt = {0, 3};  // frame 0 damaged: the first picture starts the tracker
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    // 6 positions less the 2 damaged ones leaves 4 processed; damaged frames are not counted among
    // the drops although their records mark them dropped.
    EXPECT_EQ(outcome.framesProcessed, 4u);
    EXPECT_EQ(outcome.droppedCount, 0);
    EXPECT_FALSE(outcome.sourceExhausted);
    EXPECT_EQ(media.writers[0]->frames.size(), 4u);
    ASSERT_EQ(outcome.frameFaults.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(outcome.frameFaults[i].state, FrameState::Damaged);
        // i * 3 gives the damaged positions 0 and 3.
        EXPECT_EQ(outcome.frameFaults[i].facts.frame, i * 3);
        EXPECT_EQ(outcome.frameFaults[i].facts.reason, "bad data");
    }
    // records[1] is the first readable frame, after the damaged frame 0.
    EXPECT_GT(records[1].windowSum, 0) << "the first picture found the square";
    // The log has a row for every position, the damaged ones untracked.
    ASSERT_EQ(records.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(records[i].frameIndex, i);
        const bool damaged = i == 0 || i == 3;
        EXPECT_EQ(records[i].state, damaged ? FrameState::Damaged : FrameState::Whole) << i;
        EXPECT_EQ(records[i].dropped, damaged) << i;
    }
}

// A frame the decoder repaired is kept, tracked and written, and named.
TEST_F(RunFixture, AConcealedFrameIsKeptAndNamed)
{
    FakeSource& source = Give(SquareVideo(4));
    // Frame 2 comes back repaired by the decoder.
    source.concealedAt = {2};
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    // All 4 frames are written, the concealed one included.
    EXPECT_EQ(media.writers[0]->frames.size(), 4u);
    ASSERT_EQ(outcome.frameFaults.size(), 1u);
    EXPECT_EQ(outcome.frameFaults[0].state, FrameState::Concealed);
    EXPECT_EQ(outcome.frameFaults[0].facts.frame, 2u);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].state, FrameState::Concealed);
    EXPECT_FALSE(records[2].dropped);
    // The concealed frame was tracked and found the square.
    EXPECT_GT(records[2].windowSum, 0);
}

TEST_F(RunFixture, AFrameOfAnotherSizeIsDroppedAndNamedWithBothSizes)
{
    std::vector<PackedDib> frames = SquareVideo(3);
    // Frame order 64 × 48, 80 × 60, 64 × 48, 64 × 48: 4 processed, 1 dropped, 3 written.
    frames.insert(frames.begin() + 1, FrameWithSquare(80, 60, 20, 20, 6, 250));
    Give(std::move(frames));
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    EXPECT_EQ(outcome.framesProcessed, 4u);
    EXPECT_EQ(outcome.droppedCount, 1);
    EXPECT_EQ(media.writers[0]->frames.size(), 3u);
    ASSERT_EQ(outcome.frameFaults.size(), 1u);
    const ErrorFacts& facts = outcome.frameFaults[0].facts;
    EXPECT_EQ(outcome.frameFaults[0].state, FrameState::OtherSize);
    EXPECT_EQ(facts.frame, 1u);
    // Width and height are reported as 64-bit integers.
    EXPECT_EQ(std::make_pair(facts.width, facts.height), std::make_pair(int64_t{80}, int64_t{60}));
    EXPECT_EQ(std::make_pair(facts.expectedWidth, facts.expectedHeight), std::make_pair(int64_t{64}, int64_t{48}));
}

TEST_F(RunFixture, AFailureInsideAStepEndsTheRunWithItsReasonAndKeepsTheFilesWritten)
{
    FakeSource& source = Give(SquareVideo(5));
    // Reading frame 2 throws, after frames 0 and 1 were written.
    source.failAt = 2;
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::Failed);
    try {
        // The stored exception is rethrown so its type and facts can be checked; an exception of
        // another type escapes this handler and fails the test.
        std::rethrow_exception(outcome.failure);
    } catch (const RunError& e) {
        EXPECT_EQ(e.facts().kind, ErrorKind::ReadFrame);
        EXPECT_EQ(e.facts().file, "capture.avi");
        EXPECT_EQ(e.facts().frame, 2u);
    }
    EXPECT_EQ(media.requested, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(media.writers[0]->frames.size(), 2u);
    EXPECT_TRUE(media.writers[0]->closed);
    EXPECT_EQ(outcome.filesWritten, std::vector<std::string>{"/tmp/tessavo-test-out.avi"});
    EXPECT_TRUE(controls.dropCounts.empty());  // no summary for a failed run

    // An unreadable field fails before anything is opened.
    controls.texts[Field::BrightnessFactor] = "half";
    // A fresh source, which this run never opens.
    Give(SquareVideo(1));
    const RunOutcome bad = Run();
    EXPECT_EQ(bad.result, RunResult::Failed);
    try {
        std::rethrow_exception(bad.failure);
    } catch (const FieldError& e) {
        EXPECT_EQ(e.field(), Field::BrightnessFactor);
        EXPECT_EQ(e.text(), "half");
    }
    // opened still holds only the first run's entry, so the second run opened nothing.
    EXPECT_TRUE(media.opened.size() == 1u) << "the field is read before the input is opened";
}

// One line per record, index, centre, window sum and the marked and dropped flags, so whole runs
// compare as one string.
std::string Describe(const std::vector<FrameRecord>& records)
{
    std::string text;
    for (const FrameRecord& r : records)
        text += std::to_string(r.frameIndex) + ": (" + std::to_string(r.centerX) + ", " +
                std::to_string(r.centerY) + ") " + std::to_string(r.windowSum) + (r.marked ? " marked" : "") +
                (r.dropped ? " dropped" : "") + "\n";
    return text;
}

TEST_F(RunFixture, EveryRunStartsAfreshWhateverRanBefore)
{
    // A fainter video with a smaller crop, dropping on fall: what it gives in
    // a fresh process.
    const auto secondRun = [](RunFixture& f) {
        f.controls.checks[Switch::DropOnFall] = true;
        // Crop reset to 10, since this fixture's first run used 20.
        f.controls.texts[Field::CropWidth] = f.controls.texts[Field::CropHeight] = "10";
        f.records.clear();
        f.Give(SquareVideo(4, {100, 100, 200, 100}));
        return f.Run();
    };
    // A second fixture object in the same test; TestBody must be overridden because it is pure
    // virtual in ::testing::Test.
    struct Fresh : RunFixture {
        void TestBody() override {}
    } fresh;
    // Level 100 sums 36 × 300 = 10800 and level 200 sums 21600; 0,6 × 21600 = 12960 is above
    // 10800, so frame 3 is marked and dropped.
    const RunOutcome alone = secondRun(fresh);
    // 200 after 100 raises the last good sum; 100 after it falls below 0,6.
    EXPECT_EQ(Describe(fresh.records), "0: (22, 22) 10800\n1: (22, 22) 10800\n2: (22, 22) 21600\n"
                                       "3: (22, 22) 10800 marked dropped\n");

    // The same after a brighter run with a larger crop in the same process.
    controls.texts[Field::CropWidth] = controls.texts[Field::CropHeight] = "20";
    // A brighter run with a larger crop; its outcome is not checked.
    Give(SquareVideo(2, {250, 250}));
    Run();
    const RunOutcome after = secondRun(*this);
    EXPECT_EQ(Describe(records), Describe(fresh.records));
    EXPECT_EQ(after.droppedCount, alone.droppedCount);
    EXPECT_EQ(controls.texts[Field::Threshold], fresh.controls.texts[Field::Threshold]);
    // One writer from the first run, one from the second.
    ASSERT_EQ(media.writers.size(), 2u);
    EXPECT_EQ(media.writers[1]->frames, fresh.media.writers[0]->frames);
}

TEST_F(RunFixture, FullFrameFolderRunWritesEveryPictureWholeAndKeepsItsMode)
{
    // FullFrame and ImageFolderInput are both read when the run starts.
    controls.checks[Switch::FullFrame] = true;
    controls.checks[Switch::ImageFolderInput] = true;
    controls.folderChoice = "/data/frames";
    // Three picture names in the chosen folder, read in order.
    media.folderNames = {"a.png", "b.png", "c.png"};
    Give(SquareVideo(3));
    // The box is read at Start only: unticking it during the run changes
    // nothing.
    hooks.frameDone = [this](const FrameRecord& record) {
        records.push_back(record);
        // Unticking FullFrame after each frame.
        controls.checks[Switch::FullFrame] = false;
    };
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::OutputWritten);
    // The typed 10 × 10 gives way to the first picture's size.
    EXPECT_EQ(controls.texts[Field::CropWidth], "64");
    EXPECT_EQ(controls.texts[Field::CropHeight], "48");
    ASSERT_EQ(records.size(), 3u);
    const std::vector<PackedDib> input = SquareVideo(3);
    ASSERT_EQ(media.writers.size(), 1u);
    ASSERT_EQ(media.writers[0]->frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The centre of the whole 64 × 48 frame, each midpoint rounded down: 63 / 2 = 31 and 47 /
        // 2 = 23.
        EXPECT_EQ(records[i].centerX, 31);
        EXPECT_EQ(records[i].centerY, 23);
        // Each written frame equals the input picture byte for byte, over biSizeImage bytes.
        EXPECT_EQ(media.writers[0]->frames[i],
                  std::vector<uint8_t>(input[i].pixels(), input[i].pixels() + input[i].header().biSizeImage))
            << "frame " << i;
    }
}

TEST_F(RunFixture, ACancelledChoiceOrADeclinedPlanEndsQuietly)
{
    // No AVI chosen: the run ends as Cancelled before opening anything, showing no summary and
    // opening no writer.
    controls.aviChoice.reset();
    RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::Cancelled);
    EXPECT_TRUE(controls.dropCounts.empty());
    EXPECT_TRUE(media.writers.empty());

    controls.aviChoice = "capture.avi";
    // The file is chosen but the plan is declined.
    controls.confirm = false;
    Give(SquareVideo(2));
    outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::Cancelled);
    EXPECT_TRUE(media.writers.empty());
    EXPECT_TRUE(media.requested.empty()) << "no frame is read after a declined plan";
    EXPECT_TRUE(controls.codecQuestions.empty());
}

}  // namespace
}  // namespace tessavo
