#include "run/FrameLog.h"

namespace tessavo {

FrameRecord MakeFrameRecord(uint32_t frameIndex, const TrackerState* tracked, bool dropped,
                            const FrameFault* fault)
{
    FrameRecord record;
    record.frameIndex = frameIndex;
    if (tracked) {
        record.centerX = tracked->centerX;
        record.centerY = tracked->centerY;
        record.windowSum = tracked->windowSum;
        record.marked = tracked->dropFrame;
    }
    record.dropped = dropped;
    if (fault) {
        record.state = fault->state;
        record.fault = *fault;
    }
    return record;
}

void LogFrame(const FrameDone& frameDone, const FrameRecord& record)
{
    if (frameDone)
        frameDone(record);
}

}  // namespace tessavo
