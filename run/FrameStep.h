#pragma once
/// @file One frame of a run, from the source to the writers.

#include <functional>

#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// Handles the frame at run.frameIndex: reads and shows it, tracks it, draws
/// the overlay, decides whether it is dropped, and for a kept frame cuts,
/// shows and writes the crops. Sets lastWriteOk from the frame's last write
/// (true when nothing was written); counts a dropped frame in droppedCount.
/// A source that has run out sets run.sourceExhausted and does nothing else.
/// Throws RunError when the frame cannot be read or a crop cannot be had.
void ProcessFrame(ProcessState& state, RunControls& controls, Preview& preview,
                  const std::function<void(const FrameRecord&)>& frameDone);

}  // namespace tessavo
