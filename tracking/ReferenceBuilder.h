#pragma once
/// @file The reference of pass two, made between the passes: the best frames
/// of the run stacked on the best one.

#include <cstdint>
#include <vector>

#include "tracking/QualityPlane.h"
#include "tracking/QualityReference.h"
#include "tracking/QualityWorkspace.h"

namespace tessavo {

/// How many frames make the reference, of a run of `frames` frames: a tenth
/// of them (half up), at least kMinFramesForReference (FrameQuality.h), at
/// most all.
uint32_t ReferenceFrameCount(uint32_t frames);

/// Stacks planes of one size into the reference. The caller chooses the
/// planes (the best frames by FrameSharpness::referenceRank) and gives the
/// best first: every later plane is aligned to it.
class ReferenceBuilder {
public:
    /// Adds a plane. The first plane fixes the size and is the one the others
    /// are aligned to (its D over its object mask eroded kSharpnessErosion
    /// px); a later plane is shifted by the sub-pixel shift of
    /// PeakCorrelation (bicubic, see ShiftPlane) so that it lies on the first,
    /// then added. False, and nothing added, for a plane of another size or,
    /// as the first, one that shows no object; the next plane may then be
    /// the first.
    bool Add(const QualityPlane& plane, QualityWorkspace& workspace);

    /// Planes added so far.
    uint32_t count() const { return count_; }

    /// The mean of the planes added, as a QualityReference with its mask
    /// eroded kReferenceErosion px. Empty when nothing was added. The
    /// builder is left as it was; more planes may still be added.
    QualityReference Finish(QualityWorkspace& workspace) const;

private:
    QualityReference anchor_;
    std::vector<double> sum_;
    uint32_t count_ = 0;
};

}  // namespace tessavo
