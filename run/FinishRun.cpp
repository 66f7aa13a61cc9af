#include "run/FinishRun.h"

namespace tessavo {

RunResult JudgeRun(const RunState& run, std::string& message)
{
    RunResult result = RunResult::AviCreated;
    uint32_t framesWritten = 0;
    const FrameWriter* failed = nullptr;
    for (const auto& writer : run.writers) {
        framesWritten += writer->framesWritten();
        if (!writer->IsOK() && !failed)
            failed = writer.get();
    }
    if (failed) {
        result = RunResult::Error;
        message = "Error\n'" + failed->path() + "': " + failed->failureReason();
    } else if (framesWritten == 0) {
        result = RunResult::NothingWritten;
        message = "AVI not created: no frame was written";
    } else {
        message = "AVI created";
    }
    if (run.sourceExhausted)
        message += "\nThe source promised " + std::to_string(run.frameCount) + " frames; " +
                   std::to_string(run.framesProcessed) + " could be read.";
    return result;
}

void FinishRun(const ProcessState& state, RunControls& controls, RunOutcome& outcome)
{
    controls.setDropSummary("Дроп: " + std::to_string(state.run.droppedCount) + " кадров");
    outcome.result = JudgeRun(state.run, outcome.message);
    controls.showMessage(outcome.message);
}

}  // namespace tessavo
