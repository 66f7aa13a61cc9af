#pragma once
/// @file The record a frame step leaves for the caller's log (FrameRecord),
/// made in one place whatever became of the frame.

#include <cstdint>
#include <functional>

#include "run/ProcessState.h"
#include "run/RunOutcome.h"
#include "tracking/TrackerState.h"

namespace tessavo {

/// What the caller is told at each frame step; may be empty.
using FrameDone = std::function<void(const FrameRecord&)>;

/// The record of frame `frameIndex`. `tracked`: the tracker after the frame,
/// whose centre, window sum and mark the record gives; null for a position
/// left out before it was tracked. `verdict`: what the frame step decided;
/// the record is `dropped` for a drop by a rule or a frame not read.
/// `fault`: what was wrong with the frame (left out, or concealed and kept),
/// whose state becomes the record's; null for a whole frame.
FrameRecord MakeFrameRecord(uint32_t frameIndex, const TrackerState* tracked, FrameVerdict verdict,
                            const FrameFault* fault);

/// Keeps `record` for the run's outcome (without the fault's details, which
/// run.frameFaults holds) and hands it to `frameDone`, when the caller gave
/// one.
void LogFrame(RunState& run, const FrameDone& frameDone, const FrameRecord& record);

}  // namespace tessavo
