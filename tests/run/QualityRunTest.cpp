// Choosing frames by quality, through the whole run: which frames are
// written, in which order and with which times, what the log says of each,
// and what a stop or a failing temporary store leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Fakes.h"
#include "run/CropKeeper.h"
#include "run/QualityRecorder.h"
#include "run/RunLoop.h"

namespace tessavo {
namespace {

using testing::FakeControls;
using testing::FakeMedia;
using testing::FakeSource;
using testing::RecordingPreview;

constexpr int32_t kSide = 160;

/// One pass of [1 2 1] / 4 along rows and along columns.
std::vector<double> Smoothed(const std::vector<double>& plane)
{
    std::vector<double> rows(plane.size()), out(plane.size());
    const auto at = [](int32_t x, int32_t y) {
        return size_t(std::clamp(y, 0, kSide - 1)) * kSide + size_t(std::clamp(x, 0, kSide - 1));
    };
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            rows[at(x, y)] = (plane[at(x - 1, y)] + 2 * plane[at(x, y)] + plane[at(x + 1, y)]) / 4;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            out[at(x, y)] = (rows[at(x, y - 1)] + 2 * rows[at(x, y)] + rows[at(x, y + 1)]) / 4;
    return out;
}

/// A 160 × 160 grey-on-black frame: a disc of radius 50 with detail at many
/// scales and angles, smoothed `blur` times (0: sharp). More blur, less
/// detail: the frames' quality falls with `blur`.
PackedDib StripedDisc(int32_t blur)
{
    std::vector<double> plane(size_t(kSide) * kSide, 0);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (std::hypot(x - 80.0, y - 80.0) < 50)
                plane[size_t(y) * kSide + size_t(x)] =
                    150 + 18 * std::sin(0.35 * x + 0.2 * y) + 18 * std::sin(0.7 * y - 0.3 * x + 1) +
                    18 * std::sin(1.1 * x + 0.9 * y + 2) + 18 * std::sin(1.6 * y + 0.4 * x + 3);
    for (int32_t pass = 0; pass < blur; ++pass)
        plane = Smoothed(plane);
    PackedDib frame = AllocPackedDib(kSide, kSide, 24);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = frame.pixels() + size_t(y) * frame.stride() + 3 * size_t(x);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(plane[size_t(y) * kSide + size_t(x)]));
        }
    return frame;
}

struct QualityRun : ::testing::Test {
    ProcessState state;
    FakeControls controls;
    RecordingPreview preview;
    FakeMedia media;
    std::atomic<bool> stop{false};
    RunHooks hooks;
    std::vector<FrameRecord> streamed;

    QualityRun()
    {
        controls.texts[Field::CropWidth] = controls.texts[Field::CropHeight] = "130";
        hooks.stopRequested = &stop;
        hooks.frameDone = [this](const FrameRecord& record) { streamed.push_back(record); };
    }
    /// Frames blurred by `blurs`, frame i taken at 1000 + i.
    void Give(const std::vector<int32_t>& blurs)
    {
        std::vector<PackedDib> frames;
        for (const int32_t blur : blurs)
            frames.push_back(StripedDisc(blur));
        media.nextSource = std::make_unique<FakeSource>(std::move(frames), kSide, kSide);
        for (size_t i = 0; i < blurs.size(); ++i)
            media.nextSource->times.push_back(1000 + int64_t(i));
    }
    RunOutcome Run() { return ExecuteRun(state, controls, preview, media, hooks); }
};

// Frame 3 is sharp, 2 and 7 nearly so, 6 blurred most. Only the ends of the
// scale are asserted (with so few frames the reference is itself a little
// blurred, and a nearly sharp frame may match it best); the measure's finer
// ranking is the measure's own tests' business.
const std::vector<int32_t> kBlurs{2, 4, 1, 0, 3, 2, 5, 1};

/// The frames by quality, best first and the earlier of a tie.
std::vector<uint32_t> ByQuality(const std::vector<FrameRecord>& frames)
{
    std::vector<uint32_t> order;
    for (const FrameRecord& record : frames)
        order.push_back(record.frameIndex);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return *frames[a].quality > *frames[b].quality; });
    return order;
}

TEST_F(QualityRun, TheBestFramesAreWrittenInTheChosenOrderWithTheirOwnTimes)
{
    struct Case {
        const char* best;
        bool bestFirst;
        size_t kept;
    };
    const Case cases[] = {
        {"3", true, 3},
        {"3", false, 3},
        {"30%", true, 3},  // 2.4 frames, rounded up
        {"", true, 8},     // all, best first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.best) + (c.bestFirst ? " best first" : " in time order"));
        state = ProcessState{};
        media.writers.clear();
        controls.texts[Field::BestFrames] = c.best;
        controls.checks[Switch::BestFirst] = c.bestFirst;
        Give(kBlurs);
        const RunOutcome outcome = Run();
        ASSERT_EQ(outcome.result, RunResult::OutputWritten);
        ASSERT_EQ(outcome.frames.size(), kBlurs.size());
        for (const FrameRecord& record : outcome.frames)
            ASSERT_TRUE(record.quality) << "frame " << record.frameIndex;
        const std::vector<uint32_t> ranked = ByQuality(outcome.frames);
        EXPECT_TRUE(ranked.front() == 3 || ranked.front() == 2 || ranked.front() == 7) << ranked.front();
        EXPECT_EQ(ranked.back(), 6u);

        std::vector<uint32_t> chosen(ranked.begin(), ranked.begin() + ptrdiff_t(c.kept));
        if (!c.bestFirst) {
            std::sort(chosen.begin(), chosen.end());
        } else if (c.kept < kBlurs.size()) {
            ASSERT_FALSE(std::is_sorted(chosen.begin(), chosen.end())) << "the case must tell the orders apart";
        }
        std::vector<std::optional<int64_t>> times;
        for (const uint32_t frame : chosen)
            times.push_back(1000 + int64_t(frame));
        EXPECT_EQ(media.writers[0]->times, times);
        for (const FrameRecord& record : outcome.frames) {
            const bool written = std::count(chosen.begin(), chosen.end(), record.frameIndex) > 0;
            EXPECT_EQ(record.verdict, written ? FrameVerdict::Kept : FrameVerdict::LeftOutByQuality)
                << "frame " << record.frameIndex;
        }

        ASSERT_TRUE(outcome.quality);
        EXPECT_TRUE(outcome.quality->againstReference);
        EXPECT_EQ(outcome.quality->keptByQuality, c.kept);
        EXPECT_EQ(outcome.quality->best, *outcome.frames[ranked.front()].quality);
        EXPECT_EQ(outcome.quality->worst, *outcome.frames[ranked.back()].quality);
        if (*c.best)
            EXPECT_EQ(outcome.quality->cutOff, outcome.frames[ranked[c.kept - 1]].quality);
        else
            EXPECT_FALSE(outcome.quality->cutOff);
        // Before the choice the frame step could only say "pending".
        for (const FrameRecord& record : streamed)
            EXPECT_EQ(record.verdict, FrameVerdict::Pending);
        streamed.clear();
    }
}

TEST_F(QualityRun, ARunThatWritesAsItGoesScoresEveryFrameAndWritesAll)
{
    Give(kBlurs);
    const RunOutcome outcome = Run();
    ASSERT_EQ(outcome.result, RunResult::OutputWritten);
    EXPECT_EQ(media.writers[0]->frames.size(), kBlurs.size());
    ASSERT_TRUE(outcome.quality);
    EXPECT_EQ(outcome.quality->measured, kBlurs.size());
    EXPECT_EQ(outcome.quality->keptByQuality + outcome.quality->leftOutByQuality, 0u);
    for (const FrameRecord& record : outcome.frames) {
        EXPECT_EQ(record.verdict, FrameVerdict::Kept);
        EXPECT_TRUE(record.quality);
    }
    // The same frames score the same whether or not the run chooses.
    const double sharpest = *outcome.frames[3].quality;
    state = ProcessState{};
    controls.texts[Field::BestFrames] = "1";
    Give(kBlurs);
    EXPECT_EQ(*Run().frames[3].quality, sharpest);
}

// A long run is compared with its reference on several threads at once:
// identical frames score alike wherever in the run they fall.
TEST_F(QualityRun, ALongRunScoresIdenticalFramesAlikeWhicheverThreadComparesThem)
{
    std::vector<int32_t> blurs;
    for (int repeat = 0; repeat < 12; ++repeat)
        blurs.insert(blurs.end(), kBlurs.begin(), kBlurs.end());
    Give(blurs);
    const RunOutcome outcome = Run();
    ASSERT_EQ(outcome.frames.size(), blurs.size());
    for (size_t i = kBlurs.size(); i < blurs.size(); ++i)
        EXPECT_EQ(outcome.frames[i].quality, outcome.frames[i % kBlurs.size()].quality) << "frame " << i;
}

TEST_F(QualityRun, AStopBeforeTheChoiceWritesNothingAndLeavesTheFramesPending)
{
    controls.texts[Field::BestFrames] = "1";
    hooks.frameDone = [this](const FrameRecord& record) {
        if (record.frameIndex == 4)
            stop = true;
    };
    Give(kBlurs);
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, RunResult::NothingWritten);
    EXPECT_TRUE(media.writers[0]->frames.empty());
    EXPECT_TRUE(media.writers[0]->closed);
    ASSERT_EQ(outcome.frames.size(), 5u);
    // The one frame the choice would have written is said to be pending.
    const uint32_t best = ByQuality(outcome.frames).front();
    for (const FrameRecord& record : outcome.frames)
        EXPECT_EQ(record.verdict,
                  record.frameIndex == best ? FrameVerdict::Pending : FrameVerdict::LeftOutByQuality)
            << "frame " << record.frameIndex;
}

TEST_F(QualityRun, ATemporaryStoreThatFailsCostsTheQualityOrTheChoiceNeverTheFrames)
{
    media.spoolFails = true;
    Give(kBlurs);
    const RunOutcome writing = Run();
    EXPECT_EQ(writing.result, RunResult::OutputWritten);
    EXPECT_EQ(media.writers[0]->frames.size(), kBlurs.size());
    EXPECT_FALSE(writing.quality);
    ASSERT_TRUE(writing.qualityLost);
    EXPECT_EQ(writing.qualityLost->kind, ErrorKind::TemporaryFile);

    // A run that chooses cannot begin without its store: it ends before the
    // frames' pass, with nothing written.
    state = ProcessState{};
    media.writers.clear();
    controls.texts[Field::BestFrames] = "2";
    Give(kBlurs);
    const RunOutcome choosing = Run();
    EXPECT_EQ(choosing.result, RunResult::Failed);
    EXPECT_TRUE(media.requested.size() == kBlurs.size());  // only the first run read frames
}

// Pass one runs beside the run, so a plane that cannot be kept shows only at
// a later frame or at the end of the frames' pass: the run that writes as it
// goes still writes every frame, and the one that chooses still fails.
TEST_F(QualityRun, AStoreThatFillsUpDuringTheRunCostsTheQualityOrTheChoiceNeverTheFrames)
{
    media.spoolRoom = 3;
    Give(kBlurs);
    const RunOutcome writing = Run();
    EXPECT_EQ(writing.result, RunResult::OutputWritten);
    EXPECT_EQ(media.writers[0]->frames.size(), kBlurs.size());
    EXPECT_FALSE(writing.quality);
    ASSERT_TRUE(writing.qualityLost);
    EXPECT_EQ(writing.qualityLost->kind, ErrorKind::TemporaryFile);
    for (const FrameRecord& record : writing.frames)
        EXPECT_FALSE(record.quality) << "frame " << record.frameIndex;

    state = ProcessState{};
    controls.texts[Field::BestFrames] = "2";
    Give(kBlurs);
    EXPECT_EQ(Run().result, RunResult::Failed);
}

// Measured beside the run and keeping the planes only of frames that may
// still serve the reference, a recorder scores every frame exactly as one
// that measures in step and keeps every plane. The blurs come in an order
// where the best frames turn up late.
TEST(QualityRecorderTest, KeepingFewerPlanesBesideTheRunScoresAsKeepingAllInStep)
{
    std::vector<PackedDib> frames;
    for (int32_t blur = 0; blur <= 5; ++blur)
        frames.push_back(StripedDisc(blur));
    std::vector<int32_t> blurs;
    for (int32_t i = 0; i < 70; ++i)
        blurs.push_back(std::min(5, i * 7 % 11 / 2 + (i < 35 ? 1 : 0)));
    const auto record = [&](uint32_t framesAtMost, bool beside) {
        QualityRecorder recorder([] { return std::make_unique<MemorySpool>(); }, framesAtMost, beside);
        for (size_t i = 0; i < blurs.size(); ++i)
            recorder.Measure(uint32_t(i), std::nullopt, frames[size_t(blurs[i])].view());
        return recorder.Score();
    };
    const FrameScores all = record(0, false);
    const FrameScores fewer = record(uint32_t(blurs.size()), true);
    ASSERT_TRUE(all.againstReference);
    EXPECT_TRUE(fewer.againstReference);
    EXPECT_EQ(fewer.quality, all.quality);
}

/// Takes each kept frame's one-pass sharpness, as a report does.
struct SharpnessKeeper final : CropKeeper {
    void InputPicture(const DibView&) override {}
    void FrameTime(uint32_t, int64_t) override {}
    void KeptCrop(uint32_t, const DibView&, std::optional<double> s) override { sharpness.push_back(s); }
    std::vector<std::optional<double>> sharpness;
};

// A run that draws a report measures each frame as it goes (the report takes
// its sharpness at once); one without measures beside the run. Both score
// every frame alike.
TEST_F(QualityRun, ARunThatKeepsCropsForAReportScoresAsOneThatDoesNot)
{
    Give(kBlurs);
    const RunOutcome beside = Run();
    SharpnessKeeper keeper;
    hooks.cropKeeper = &keeper;
    state = ProcessState{};
    Give(kBlurs);
    const RunOutcome inStep = Run();
    ASSERT_EQ(keeper.sharpness.size(), kBlurs.size());
    ASSERT_EQ(inStep.frames.size(), beside.frames.size());
    for (size_t i = 0; i < kBlurs.size(); ++i) {
        EXPECT_TRUE(keeper.sharpness[i]) << "frame " << i;
        EXPECT_TRUE(inStep.frames[i].quality) << "frame " << i;
        EXPECT_EQ(inStep.frames[i].quality, beside.frames[i].quality) << "frame " << i;
    }
}

}  // namespace
}  // namespace tessavo
