#pragma once
/// @file One frame of a run, from the source to the writers.

#include "run/FrameLog.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"

namespace tessavo {

/// Handles the frame at run.frameIndex: reads and shows it, tracks it, draws
/// the overlay, decides whether it is dropped, tells `frameDone`, and for a
/// kept frame cuts, shows and writes the crops (FrameRead.h, FrameOutput.h).
/// Counts a dropped frame in droppedCount. A source that has run out, or a
/// frame whose file shrank under the step (LostFrame.h), sets
/// run.sourceExhausted.
///
/// Returns false when the frame's last write failed, which ends the run;
/// true otherwise, a frame that writes nothing included. Throws RunError
/// when the frame cannot be read or a crop cannot be had.
bool ProcessFrame(ProcessState& state, RunControls& controls, Preview& preview, const FrameDone& frameDone);

}  // namespace tessavo
