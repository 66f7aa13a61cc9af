/*
 * MakeFrameRecord fills a FrameRecord from the tracker, verdict and fault. LogFrame stores it in
 * run.records and hands it to the caller.
 */
#include "run/FrameLog.h"

namespace tessavo {

FrameRecord MakeFrameRecord(uint32_t frameIndex, const TrackerState* tracked, FrameVerdict verdict,
                            const FrameFault* fault)
{
    FrameRecord record;
    record.frameIndex = frameIndex;
    // A null tracker leaves the centre, sum and flags at their defaults.
    if (tracked) {
        record.centerX = tracked->centerX;
        record.centerY = tracked->centerY;
        record.windowSum = tracked->windowSum;
        record.marked = tracked->dropFrame;
        record.centerHeld = tracked->centerHeld;
    }
    record.verdict = verdict;
    // LeftOutByQuality, Pending and Kept do not count as dropped.
    record.dropped = verdict == FrameVerdict::DroppedOnFall || verdict == FrameVerdict::DroppedOutOfBounds ||
                     verdict == FrameVerdict::NotRead;
    if (fault) {
        record.state = fault->state;
        record.fault = *fault;
    }
    return record;
}

void LogFrame(RunState& run, const FrameDone& frameDone, const FrameRecord& record)
{
    run.records.push_back(record);
    // Only the stored copy loses the fault. frameDone receives the record with its fault.
    run.records.back().fault.reset();
    if (frameDone)
        frameDone(record);
}

}  // namespace tessavo
