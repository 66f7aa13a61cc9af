#pragma once
/// @file The last step of a run: the drop count and the run's result.

#include "run/ProcessState.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// OutputWritten when every writer is OK and at least one frame was written;
/// NothingWritten when every writer is OK and none wrote; otherwise Error,
/// with the first failing writer's file and reason in `writerFailure`.
RunResult JudgeRun(const RunState& run, std::optional<WriterFailure>& writerFailure);

/// Shows the run's drop count and judges the run into `outcome`.
void FinishRun(const ProcessState& state, RunControls& controls, RunOutcome& outcome);

}  // namespace tessavo
