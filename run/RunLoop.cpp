#include "run/RunLoop.h"

#include "run/FinishRun.h"
#include "run/FrameStep.h"
#include "run/PrepareRun.h"
#include "run/QualityRun.h"

namespace tessavo {
namespace {

bool StopRequested(const RunHooks& hooks) { return hooks.stopRequested && hooks.stopRequested->load(); }

/// Closes the source and deletes the writers in their order (colour, or red,
/// green, blue), which completes their files; records the files written and
/// how many frames each holds.
void CloseRun(RunState& run, RunOutcome& outcome)
{
    outcome.filesWritten.clear();
    outcome.framesInFiles.clear();
    if (run.totalAhead)
        run.totalAhead->Forget();
    if (run.source) {
        outcome.measuredDepth = run.source->measuredDepth();
        outcome.headerUndercount = run.source->headerUndercount();
    }
    run.source.reset();
    for (auto& writer : run.writers) {
        if (writer->framesWritten() > 0) {
            outcome.filesWritten.push_back(writer->path());
            outcome.framesInFiles.push_back(writer->framesWritten());
        }
        writer.reset();
    }
    run.writers.clear();
    run.crops.clear();
    run.quality.reset();
    run.qualityCrop.clear();
    run.chosenLater.reset();
    run.cropKeeper = nullptr;
}

/// What the previous run of the process left here is done with; the
/// settings and the tracker are set afresh by PrepareRun.
void StartAfresh(RunState& run, const RunHooks& hooks)
{
    if (run.totalAhead)
        run.totalAhead->Forget();
    run.source.reset();
    run.writers.clear();
    run.frameCount = 0;
    run.framesProcessed = 0;
    run.sourceExhausted = false;
    run.frameFaults.clear();
    run.records.clear();
    run.quality.reset();
    run.chosenLater.reset();
    run.qualityLost.reset();
    run.cropKeeper = hooks.cropKeeper;
}

}  // namespace

RunOutcome ExecuteRun(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media,
                      const RunHooks& hooks)
{
    RunState& run = state.run;
    StartAfresh(run, hooks);
    RunOutcome outcome;
    try {
        if (!PrepareRun(state, controls, preview, media)) {
            outcome.result = RunResult::Cancelled;
            CloseRun(run, outcome);
            return outcome;
        }
        run.droppedCount = 0;
        run.frameIndex = 0;
        while (run.frameIndex < run.frameCount) {
            if (StopRequested(hooks))
                break;
            const bool writesWent = ProcessFrame(state, controls, preview, hooks.frameDone);
            if (run.sourceExhausted || !writesWent)
                break;
            ++run.frameIndex;
        }
        outcome.quality = FinishQuality(run, state.settings, preview, StopRequested(hooks), hooks.stopRequested);
        // The files are completed before the result is judged: a codec that
        // holds frames back writes them only now, and a failure there must
        // not be reported as an output created.
        for (auto& writer : run.writers)
            writer->Complete();
        FinishRun(state, controls, outcome);
    } catch (...) {
        // The files written so far must stay readable: close them before the
        // front end tells the user.
        outcome.result = RunResult::Failed;
        outcome.failure = std::current_exception();
        CloseRun(run, outcome);
    }
    if (outcome.result != RunResult::Failed)
        CloseRun(run, outcome);
    outcome.frameCount = run.frameCount;
    outcome.framesProcessed = run.framesProcessed;
    outcome.droppedCount = run.droppedCount;
    outcome.threshold = state.tracker.threshold;
    outcome.sourceExhausted = run.sourceExhausted;
    outcome.frameFaults = std::move(run.frameFaults);
    outcome.frames = std::move(run.records);
    outcome.qualityLost = std::move(run.qualityLost);
    if (state.settings.imageFolderInput && state.imageFolder)
        outcome.otherFilesLeftOut = state.imageFolder->otherFiles;
    return outcome;
}

}  // namespace tessavo
