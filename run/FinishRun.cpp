/*
 * Ends a run: shows the drop count, then judges the result from its writers.
 */
#include "run/FinishRun.h"

namespace tessavo {

RunResult JudgeRun(const RunState& run, std::optional<WriterFailure>& writerFailure)
{
    uint32_t framesWritten = 0;
    // Cleared first so a failure from an earlier call does not linger.
    writerFailure.reset();
    for (const auto& writer : run.writers) {
        framesWritten += writer->framesWritten();
        // Frames are summed over every writer, but only the first failing writer is recorded.
        if (!writer->IsOK() && !writerFailure)
            writerFailure = writer->failure();
    }
    // A failure wins even when frames were written.
    if (writerFailure)
        return RunResult::Error;
    return framesWritten == 0 ? RunResult::NothingWritten : RunResult::OutputWritten;
}

void FinishRun(const ProcessState& state, RunControls& controls, RunOutcome& outcome)
{
    controls.showDropCount(state.run.droppedCount);
    outcome.result = JudgeRun(state.run, outcome.writerFailure);
}

}  // namespace tessavo
