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

/// The faults of one kind.
struct FaultGroup {
    FrameState state = FrameState::Damaged;
    uint32_t count = 0;  ///< faults of this state in the run, ≥ 1
    /// The source indexes of the first kFaultIndexesShown of them, in the
    /// source's order (a fault without an index counts as frame 0).
    std::vector<uint32_t> shown;
    /// Faults of this state beyond those shown.
    uint32_t more() const { return count - static_cast<uint32_t>(shown.size()); }
};

/// One group for each state that occurs in `faults`, in the order Damaged,
/// OtherSize, Concealed, Skipped; a state without faults has no group. Empty
/// when there are no faults.
std::vector<FaultGroup> SummariseFaults(const std::vector<FrameFault>& faults);

}  // namespace tessavo
