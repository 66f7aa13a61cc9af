#pragma once
/// @file The last step of a run: the drop summary and the result message.

#include <string>

#include "run/ProcessState.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// "AVI created" when every writer is OK and at least one frame was written;
/// "AVI not created: no frame was written" when every writer is OK and none
/// wrote; otherwise "Error" and, on a second line, the first failing
/// writer's file and reason. A source that delivered fewer frames than it
/// promised adds a line saying how many were read.
RunResult JudgeRun(const RunState& run, std::string& message);

/// Writes "Дроп: N кадров" to Label10 and shows the result message, which it
/// also returns in `outcome`.
void FinishRun(const ProcessState& state, RunControls& controls, RunOutcome& outcome);

}  // namespace tessavo
