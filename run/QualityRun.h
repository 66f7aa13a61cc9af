#pragma once
/// @file The parts of a run that deal with its frames' quality: setting up
/// pass one, and once the frames' pass is over, pass two, the choice of the
/// best frames and their write.

#include <atomic>
#include <optional>

#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// Sets up run.quality when the run measures quality (a full-frame run only
/// when it chooses by it: its crop is the whole frame, dear to measure), and
/// run.chosenLater when it chooses; both spool to `media`'s temporary store
/// in the outputs' folder. Throws RunError when that cannot be made.
void StartQuality(RunState& run, const RunSettings& settings, MediaBackend& media);

/// After the frames' pass: scores the measured frames (pass two). A run
/// that chooses then writes the frames chosen (RunSettings::bestFrames),
/// best first or in time order, from run.chosenLater, unless it was
/// `stoppedBefore`; a stop request met during that write ends it after the
/// frame in hand, and so does a failed write. Each measured record in
/// run.records gets its quality and final verdict. Returns the summary, or
/// nullopt when the run measured no frame. When the spool cannot give back
/// what it kept, throws RunError if the run chooses, and otherwise notes the
/// failure in run.qualityLost and returns nullopt: the frames are written.
std::optional<QualitySummary> FinishQuality(RunState& run, const RunSettings& settings, Preview& preview,
                                            bool stoppedBefore, const std::atomic<bool>* stopRequested);

}  // namespace tessavo
