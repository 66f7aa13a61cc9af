#include "run/FaultSummary.h"

namespace tessavo {

std::vector<FaultGroup> SummariseFaults(const std::vector<FrameFault>& faults)
{
    // Frames left out first, then those kept repaired, then the markers a
    // capture left for frames it never had.
    constexpr FrameState kOrder[] = {FrameState::Damaged, FrameState::OtherSize, FrameState::Concealed,
                                     FrameState::Skipped};
    std::vector<FaultGroup> groups;
    for (const FrameState state : kOrder) {
        FaultGroup group;
        group.state = state;
        for (const FrameFault& fault : faults) {
            if (fault.state != state)
                continue;
            group.Add(fault.facts.frame.value_or(0));
        }
        if (group.count > 0)
            groups.push_back(std::move(group));
    }
    return groups;
}

FrameIndexes SummariseHeldCentres(const std::vector<FrameRecord>& frames)
{
    FrameIndexes held;
    for (const FrameRecord& record : frames)
        if (record.centerHeld && (record.verdict == FrameVerdict::Kept || record.verdict == FrameVerdict::Pending))
            held.Add(record.frameIndex);
    return held;
}

}  // namespace tessavo
