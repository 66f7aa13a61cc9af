/*
 * Checks PrepareRun, which reads the settings from the controls, opens the chosen AVI or image
 * folder, shows a plan and makes the output writers, and the order it keeps. A crop size is made
 * even and written back before the search factor is read. The frame rate is refused before any
 * input is opened. Output paths are refused before any writer exists. A cancelled chooser or a
 * declined plan returns false with no writer made. A fixture holds one ProcessState, fake
 * controls, a recording preview and fake media, whose logs record what was opened, listed and
 * written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Fakes.h"
#include "TempDir.h"
#include "run/PrepareRun.h"
#include "run/SettingsText.h"
#include "frame/RunError.h"

namespace tessavo {
namespace {

using testing::FakeControls;
using testing::FakeMedia;
using testing::FakeSource;
using testing::RecordingPreview;

// Every member lives for one test. State and the fakes' logs carry across repeated Prepare calls
// within that test unless a case resets them.
struct PrepareFixture : ::testing::Test {
    ProcessState state;
    FakeControls controls;
    RecordingPreview preview;
    FakeMedia media;

    // Hands the next Prepare a source of `frames` blank 24-bit pictures of the given size. Loops
    // call this again before each Prepare so every call gets a fresh source. With frames = 0 at 0
    // × 0 it gives an empty input.
    void GiveSource(int32_t width, int32_t height, uint32_t frames = 3)
    {
        std::vector<PackedDib> list;
        for (uint32_t i = 0; i < frames; ++i)
            list.push_back(AllocPackedDib(uint32_t(width), height, 24));
        media.nextSource = std::make_unique<FakeSource>(std::move(list), width, height);
    }
    // True when the run is ready. False when a chooser was cancelled or the plan declined.
    // Refusals throw.
    bool Prepare() { return PrepareRun(state, controls, preview, media); }
};

// 41 is odd and goes up to 42, while 40 stays. Both the setting and the text field receive the
// even value.
TEST_F(PrepareFixture, OddCropSizesAreMadeEvenAndWrittenBack)
{
    GiveSource(640, 480);
    controls.texts[Field::CropWidth] = "41";
    controls.texts[Field::CropHeight] = "40";
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(state.settings.cropWidth, 42);
    EXPECT_EQ(state.settings.cropHeight, 40);
    EXPECT_EQ(controls.texts[Field::CropWidth], "42");
    EXPECT_EQ(controls.texts[Field::CropHeight], "40");
}

TEST_F(PrepareFixture, SearchWindowAndMarginsComeFromTheStoredFactor)
{
    struct Case {
        const char* crop;
        const char* factor;
        int32_t search, margin;
    };
    // The comma is the decimal mark. Search is crop times factor cut to an integer from the factor
    // as stored, so 40 × 1,3 gives 51 rather than 52. Each margin is half of search minus crop
    // with the half dropped: (63 − 42)/2 = 10, (51 − 40)/2 = 5, (20 − 40)/2 = −10. A factor below
    // 1 gives negative margins.
    const Case cases[] = {
        {"40", "1,5", 60, 10},  {"42", "1,5", 63, 10}, {"40", "1,3", 51, 5},
        {"40", "0,5", 20, -10}, {"40", "1", 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.crop) + " × " + c.factor);
        GiveSource(640, 480);
        controls.texts[Field::CropWidth] = controls.texts[Field::CropHeight] = c.crop;
        controls.texts[Field::SearchFactor] = c.factor;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(state.settings.searchWidth, c.search);
        EXPECT_EQ(state.settings.searchHeight, c.search);
        EXPECT_EQ(state.settings.marginX, c.margin);
        EXPECT_EQ(state.settings.marginY, c.margin);
    }
}

TEST_F(PrepareFixture, FullFrameAviRunTakesTheFrameSizeAsItIs)
{
    // A full-frame AVI takes the source's 641 × 481 as it is, odd sizes included, and writes it
    // back. The search window and margins still come from the typed 40 × 40.
    GiveSource(641, 481);
    controls.checks[Switch::FullFrame] = true;
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(state.settings.cropWidth, 641);
    EXPECT_EQ(state.settings.cropHeight, 481);
    EXPECT_EQ(controls.texts[Field::CropWidth], "641");
    EXPECT_EQ(controls.texts[Field::CropHeight], "481");
    // The search window stays the one of the typed 40 × 40.
    EXPECT_EQ(state.settings.searchWidth, 60);
    EXPECT_EQ(state.settings.marginX, 10);
}

// A folder's frame size is known only once its first picture is decoded: the
// frame step takes it then (RunLoopTest).
TEST_F(PrepareFixture, FullFrameFolderRunKeepsTheTypedSizeUntilTheFirstPicture)
{
    GiveSource(641, 481);
    controls.checks[Switch::FullFrame] = true;
    controls.checks[Switch::ImageFolderInput] = true;
    controls.texts[Field::CropWidth] = "33";
    controls.folderChoice = "/data/frames";
    media.folderNames = {"a.png", "b.png"};
    ASSERT_TRUE(Prepare());
    // 33 is made even to 34. The height keeps the field's 40, since the folder's picture size is
    // not known yet.
    EXPECT_EQ(state.settings.cropWidth, 34);
    EXPECT_EQ(state.settings.cropHeight, 40);
    EXPECT_EQ(controls.folderStart, "/tmp/tessavo-test-out");  // the chooser starts at the stem's folder
    // The folder is opened with exactly the names the media listed, in that order.
    EXPECT_EQ(media.folderOpenedWith, media.folderNames);
}

TEST_F(PrepareFixture, WritersAreNamedByPlainConcatenationAndCreateNoFile)
{
    struct Case {
        bool perChannel;
        std::string stem;
        std::vector<std::string> paths;
    };
    // A path is the stem, then r, g or b for a per-channel run, then .avi, with no separator. A
    // stem ending in a slash therefore gives r.avi, or just .avi.
    const Case cases[] = {
        {false, "/out/jupiter", {"/out/jupiter.avi"}},
        {true, "/out/jupiter", {"/out/jupiterr.avi", "/out/jupiterg.avi", "/out/jupiterb.avi"}},
        {true, "/out/", {"/out/r.avi", "/out/g.avi", "/out/b.avi"}},
        {false, "/out/", {"/out/.avi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        // Each case begins from a fresh state and empty writer logs, so only its own writers are
        // counted.
        state = ProcessState{};
        media.writers.clear();
        GiveSource(64, 48);
        controls.checks[Switch::PerChannel] = c.perChannel;
        controls.texts[Field::OutputStem] = c.stem;
        ASSERT_TRUE(Prepare());
        std::vector<std::string> paths;
        for (auto& log : media.writers) {
            paths.push_back(log->path);
            // Preparing makes the writers but puts no frame into them.
            EXPECT_TRUE(log->frames.empty());
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_TRUE(controls.codecQuestions.empty());  // asked at the first frame, not here
        // This case's writers are dropped before the next case replaces the state and clears the
        // logs.
        state.run.writers.clear();
    }
}

TEST_F(PrepareFixture, ABadFactorEndsTheRunAfterTheCropSizeWasWrittenBack)
{
    GiveSource(64, 48);
    controls.texts[Field::CropWidth] = "41";
    controls.texts[Field::SearchFactor] = "one and a half";
    // The throw comes after the crop text was already changed to 42, and before the source is
    // opened or any writer made.
    EXPECT_THROW(Prepare(), RunError);
    EXPECT_EQ(controls.texts[Field::CropWidth], "42");
    EXPECT_TRUE(media.opened.empty());
    EXPECT_TRUE(media.writers.empty());
}

// The frame rate is a setting like the others: refused before the input is
// opened and before any writer exists, whatever the output format; a rate
// the run takes goes to every writer when it is made.
TEST_F(PrepareFixture, TheFrameRateIsCheckedBeforeAnyWriterAndGivenToEach)
{
    const struct {
        const char* text;
        FieldProblem problem;
    } refused[] = {
        {"thirty", FieldProblem::NotInteger},
        {"0", FieldProblem::NotPositive},
        {"-5", FieldProblem::NotPositive},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        GiveSource(64, 48);
        controls.texts[Field::FramesPerSecond] = c.text;
        // Each refusal is a FieldError carrying the field, the text as typed and the problem. A
        // word is NotInteger, and zero or a negative is NotPositive.
        try {
            Prepare();
            ADD_FAILURE() << "the rate was taken";
        } catch (const FieldError& error) {
            EXPECT_EQ(error.field(), Field::FramesPerSecond);
            EXPECT_EQ(error.text(), c.text);
            EXPECT_EQ(error.problem(), c.problem);
        }
        EXPECT_TRUE(media.opened.empty());
        EXPECT_TRUE(media.writers.empty());
    }

    GiveSource(64, 48);
    controls.checks[Switch::PerChannel] = true;
    // Spaces around the number are accepted, and 12 reaches each of the three per-channel writers.
    controls.texts[Field::FramesPerSecond] = " 12 ";
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(state.settings.framesPerSecond, 12);
    ASSERT_EQ(media.writers.size(), 3u);
    for (auto& log : media.writers)
        EXPECT_EQ(log->framesPerSecond, 12);
}

TEST_F(PrepareFixture, EmptyCropsAndEmptyFramesAreRefusedBeforeAnyWriter)
{
    // Zero and negative widths are refused with a RunError before any writer exists.
    for (const char* crop : {"0", "-3", "-1"}) {
        SCOPED_TRACE(crop);
        GiveSource(64, 48);
        controls.texts[Field::CropWidth] = crop;
        EXPECT_THROW(Prepare(), RunError);
        EXPECT_TRUE(media.writers.empty());
    }
    controls.texts[Field::CropWidth] = "40";
    // A 0 × 0 source with no frames is refused too, and the message names the input file,
    // capture.avi here.
    GiveSource(0, 0, 0);
    try {
        Prepare();
        ADD_FAILURE() << "a 0 × 0 source was accepted";
    } catch (const RunError& error) {
        EXPECT_NE(std::string(error.what()).find("capture.avi"), std::string::npos);
    }
    EXPECT_TRUE(media.writers.empty());
}

// A cancelled chooser ends the Start: nothing of an earlier run is opened or
// listed again, and no writer exists.
TEST_F(PrepareFixture, ACancelledChooserEndsTheStartWithNothingOpened)
{
    // With the AVI chooser cancelled, Prepare returns false and opens nothing.
    controls.aviChoice.reset();
    EXPECT_FALSE(Prepare());
    EXPECT_TRUE(media.opened.empty());

    controls.aviChoice = "first.avi";
    GiveSource(64, 48);
    ASSERT_TRUE(Prepare());
    state.run.writers.clear();

    // A later cancel does not reopen the earlier run's file, so opened still holds first.avi only
    // once.
    controls.aviChoice.reset();
    GiveSource(64, 48);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(media.opened, std::vector<std::string>{"first.avi"});
    EXPECT_TRUE(state.run.writers.empty());

    controls.checks[Switch::ImageFolderInput] = true;
    controls.folderChoice = "/frames";
    media.folderNames = {"1.jpg"};
    GiveSource(64, 48);
    ASSERT_TRUE(Prepare());
    state.run.writers.clear();
    // Cancelling the folder chooser neither reopens nor relists the earlier folder.
    controls.folderChoice.reset();
    GiveSource(64, 48);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(media.folderOpenedWith, std::vector<std::string>{"1.jpg"});
    EXPECT_EQ(media.listed.size(), 1u);
    EXPECT_TRUE(state.run.writers.empty());
}

// The plan the controls see: the frame size of an AVI input (none for a
// folder, whose size comes with its first picture), the even crop and every
// output, before any writer exists; declining it leaves none.
TEST_F(PrepareFixture, ThePlanIsShownBeforeAnyWriterAndCanBeDeclined)
{
    GiveSource(64, 48);
    controls.texts[Field::CropWidth] = "81";
    controls.texts[Field::CropHeight] = "30";
    controls.checks[Switch::PerChannel] = true;
    // Declining returns false with no writer made, yet the plan was shown once. It carries the
    // source's 64 × 48, the width 81 made 82, and three per-channel outputs from the default stem.
    controls.confirm = false;
    EXPECT_FALSE(Prepare());
    EXPECT_TRUE(media.writers.empty());
    ASSERT_EQ(controls.plans.size(), 1u);
    const RunPlan& plan = controls.plans[0];
    EXPECT_EQ(plan.frameWidth, 64);
    EXPECT_EQ(plan.frameHeight, 48);
    EXPECT_EQ(plan.cropWidth, 82);
    EXPECT_EQ(plan.cropHeight, 30);
    const std::string stem = "/tmp/tessavo-test-out";
    EXPECT_EQ(plan.outputs, (std::vector<std::string>{stem + "r.avi", stem + "g.avi", stem + "b.avi"}));

    controls.checks[Switch::ImageFolderInput] = true;
    controls.folderChoice = "/frames";
    media.folderNames = {"1.jpg"};
    GiveSource(64, 48);
    controls.confirm = true;
    EXPECT_TRUE(Prepare());
    // A folder input shows frame width 0 in the plan, and once the plan is confirmed the three
    // writers are made.
    EXPECT_EQ(controls.plans.back().frameWidth, 0);
    EXPECT_EQ(media.writers.size(), 3u);
}

TEST_F(PrepareFixture, AnOutputThatIsTheInputVideoIsRefusedBeforeAnyWriter)
{
    namespace fs = std::filesystem;
    // Each input file is written into a scratch folder so it exists on disk. The "./capture" case
    // shows the check compares files, not spellings.
    const test::TempDir scratch;
    const fs::path& dir = scratch.path();
    struct Case {
        bool perChannel;
        std::string input, stem;
    };
    // A stem clashes when stem plus .avi, or plus a channel letter for a per-channel run, names
    // the input. A .ser input clashes the same way.
    const Case cases[] = {
        {false, "capture.avi", "capture"},   {true, "clipb.avi", "clip"},
        {false, "capture.avi", "./capture"},  // another spelling of the same file
        {false, "capture.ser", "capture"},    // the writer may yet choose SER
        {true, "clipg.ser", "clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const fs::path input = dir / c.input;
        std::ofstream(input) << "a capture";
        GiveSource(64, 48);
        controls.aviChoice = input.string();
        controls.checks[Switch::PerChannel] = c.perChannel;
        controls.texts[Field::OutputStem] = (dir / c.stem).string();
        media.writers.clear();
        try {
            Prepare();
            ADD_FAILURE() << "the input would have been replaced";
        } catch (const RunError& error) {
            EXPECT_NE(std::string(error.what()).find("is the input video"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(media.writers.empty());
        // Resets the run state so the next case starts without this case's input or writers.
        state.run = RunState{};
    }
}

TEST_F(PrepareFixture, StartsTheTrackerAfresh)
{
    GiveSource(64, 48);
    // What an earlier run of the process left.
    state.tracker.needFullSearch = false;
    state.tracker.threshold = 77;
    state.tracker.centerX = state.tracker.centerY = 5;
    state.tracker.windowSum = 99;
    state.tracker.lastX = state.tracker.lastY = 6;
    state.tracker.lastSum = 12345;
    state.tracker.referenceSum = 54321;
    state.tracker.dropFrame = true;
    ASSERT_TRUE(Prepare());
    const TrackerState& t = state.tracker;
    EXPECT_TRUE(t.needFullSearch);
    EXPECT_EQ(t.threshold, 0);
    EXPECT_EQ(t.centerX, 0);
    EXPECT_EQ(t.centerY, 0);
    EXPECT_EQ(t.windowSum, 0);
    EXPECT_EQ(t.lastX, 0);
    EXPECT_EQ(t.lastY, 0);
    EXPECT_EQ(t.lastSum, 0);
    EXPECT_EQ(t.referenceSum, 0);
    EXPECT_FALSE(t.dropFrame);
    // Prepare also sets the preview's pen and opens the new source's decoder.
    EXPECT_TRUE(preview.penSet);
    EXPECT_TRUE(media.lastSource->decoderOpened);
}

}  // namespace
}  // namespace tessavo
