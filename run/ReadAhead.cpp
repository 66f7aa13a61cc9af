/*
 * Turns the tracker's last accepted centre into the rows the source should fetch for the next few
 * frames, and hands that range to the run's source. NextReadHint computes the range; HintReadAhead
 * forwards it only when a source exists and a hint applies.
 */
#include "run/ReadAhead.h"

#include <algorithm>
#include <limits>

#include "run/ProcessState.h"

namespace tessavo {

std::optional<ReadHint> NextReadHint(const TrackerState& tracker, const TrackingSettings& settings,
                                     uint32_t frameIndex)
{
    if (settings.fullFrameMode)
        return std::nullopt;
    constexpr int64_t kTop = std::numeric_limits<int32_t>::max();
    // Starts as rows 0 to the int32 maximum, the whole frame, which a pending full search returns
    // unchanged.
    ReadHint hint{frameIndex, kReadAheadFrames, 0, static_cast<int32_t>(kTop)};
    if (tracker.needFullSearch)
        return hint;
    // The search window's rows, as the tracker places them, in 64 bits so
    // that no setting can overflow them.
    const int64_t origin =
        std::max<int64_t>(0, int64_t{tracker.lastY} - (int64_t{settings.cropHeight} - 1) / 2 - settings.marginY);
    const int64_t slack = std::max<int64_t>(0, settings.marginY / 2);
    const int64_t first = std::max<int64_t>(0, origin - slack);
    // With lastY 500, cropHeight 200, marginY 40 and searchHeight 280: origin 361, slack 20, rows
    // 341 to 661.
    const int64_t end = origin + std::max<int64_t>(0, settings.searchHeight) + slack;
    hint.firstRow = static_cast<int32_t>(std::min(first, kTop));
    // Clamping keeps the end at or past the start and within int32 before narrowing.
    hint.endRow = static_cast<int32_t>(std::clamp(end, first, kTop));
    return hint;
}

void HintReadAhead(ProcessState& state)
{
    RunState& run = state.run;
    if (!run.source)
        return;
    if (const std::optional<ReadHint> hint = NextReadHint(state.tracker, state.settings, run.frameIndex))
        run.source->willRead(*hint);
}

}  // namespace tessavo
