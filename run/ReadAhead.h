#pragma once
/// @file What a tracking run tells its source of the rows the next frames
/// need (FrameSource::willRead), from the tracker's memory: where the
/// tracker will look next.

#include <cstdint>
#include <optional>

#include "run/FrameSource.h"
#include "tracking/TrackerState.h"
#include "tracking/TrackingSettings.h"

namespace tessavo {

struct ProcessState;

/// Frames a hint covers, from the one about to be read on: enough for the
/// storage to have the next frames' rows on their way while this one is
/// tracked, few enough that a centre that moves is followed soon.
constexpr uint32_t kReadAheadFrames = 4;

/// The rows the frames from `frameIndex` on most likely need, kReadAheadFrames
/// of them:
///  - a whole-frame search next (the run's first frame, or every frame after
///    a marked one until one is accepted): the whole frame;
///  - otherwise the search window of the last accepted centre (Tracker.h:
///    the crop window widened by the margin, its origin held at 0 or above),
///    widened by half the margin on either side, for the centre's moves over
///    the frames ahead and for the crop window around the new centre, which
///    may reach a little past the search window.
/// A search that falls back to the whole frame reads the rest all the same.
/// Nullopt in full-frame mode, which reads every byte of every frame in order.
std::optional<ReadHint> NextReadHint(const TrackerState& tracker, const TrackingSettings& settings,
                                     uint32_t frameIndex);

/// Gives the source of the run in progress the hint for the frame about to
/// be read (state.run.frameIndex) and those after it, if any.
void HintReadAhead(ProcessState& state);

}  // namespace tessavo
