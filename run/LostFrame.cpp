#include "run/LostFrame.h"

namespace tessavo {
namespace {

/// The one answer behind every question: the source's own.
bool EndAtLostFrame(RunState& run)
{
    if (!run.source->lastFrameLost())
        return false;
    --run.framesProcessed;
    run.sourceExhausted = true;
    return true;
}

}  // namespace

bool LostWhileTracked(RunState& run) { return EndAtLostFrame(run); }

bool LostBeforeTheWrite(RunState& run) { return EndAtLostFrame(run); }

bool LostDuringTheWholeFrameWrite(RunState& run, const FrameWriter& writer, bool written)
{
    return !written && writer.IsOK() && EndAtLostFrame(run);
}

}  // namespace tessavo
