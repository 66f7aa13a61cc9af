#pragma once
/// @file Which frames a run's output lacks, or holds repaired, gathered by
/// kind for the reports: every front end lists the same kinds, in the same
/// order, with the same indexes, and words them in its own language.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/RunOutcome.h"

namespace tessavo {

/// How many frame indexes a report lists for each kind of fault; the rest
/// are only counted.
inline constexpr size_t kFaultIndexesShown = 20;

/// Frames of one kind, as a report lists them.
struct FrameIndexes {
    uint32_t count = 0;  ///< frames of the kind in the run
    /// The source indexes of the first kFaultIndexesShown of them, in the
    /// source's order.
    std::vector<uint32_t> shown;
    /// Frames of the kind beyond those shown.
    uint32_t more() const { return count - static_cast<uint32_t>(shown.size()); }
    void Add(uint32_t index)
    {
        if (count++ < kFaultIndexesShown)
            shown.push_back(index);
    }
};

/// The faults of one kind (count ≥ 1; a fault without an index counts as
/// frame 0).
struct FaultGroup : FrameIndexes {
    FrameState state = FrameState::Damaged;
};

/// One group for each state that occurs in `faults`, in the order Damaged,
/// OtherSize, Concealed, Skipped; a state without faults has no group. Empty
/// when there are no faults.
std::vector<FaultGroup> SummariseFaults(const std::vector<FrameFault>& faults);

/// The frames written, or kept for a choice by quality the run did not get
/// to, whose centre was held at the last accepted frame's because nothing
/// reached the threshold (FrameRecord::centerHeld): crops of where the object
/// was, not of the object. A drop on a fall leaves such a frame out, as its
/// brightness fell to nothing.
FrameIndexes SummariseHeldCentres(const std::vector<FrameRecord>& frames);

}  // namespace tessavo
