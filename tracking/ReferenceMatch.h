#pragma once
/// @file Pass two of the quality measure: how well a frame's detail matches
/// the reference's, at the best shift between them.

#include "tracking/QualityPlane.h"
#include "tracking/QualityReference.h"
#include "tracking/QualityWorkspace.h"

namespace tessavo {

/// The best match of a frame with the reference.
struct ReferenceMatch {
    /// The Pearson correlation at the best shift, about −1 … 1 (the
    /// parabola's top may pass 1 by a little); 0 when not matched.
    double peak = 0;
    /// The shift, px in the picture's own coordinates: the frame at
    /// p + (dx, dy) matches the reference at p. |dx|, |dy| ≤ kShiftReach.
    double dx = 0;
    double dy = 0;
    /// False when the sizes differ or the reference is empty.
    bool matched = false;
};

/// Pearson correlation over the reference's mask of dog(p + (sx, sy)) with the
/// reference's D at p: (Σar − Σa Σr / n) / √((Σa² − (Σa)² / n)(Σr² − (Σr)² / n)),
/// 0 when either variance is 0. `dog` has the reference's size; |sx|, |sy| ≤
/// kShiftReach.
double CorrelationAt(const float* dog, const QualityReference& ref, int32_t sx, int32_t sy);

/// The shift search: from (0, 0), move to the best of the 3 × 3 neighbours
/// while it beats the centre, at most three moves; then along each axis the
/// parabola through the three values around the last centre, where it curves
/// down, gives the sub-pixel shift and raises the peak by
/// −(c₊ − c₋)² / (8 (c₋ − 2c₀ + c₊)) (its top taken at most a pixel from the
/// centre, should the climb have stopped short of the peak).
ReferenceMatch PeakCorrelation(const float* dog, const QualityReference& ref);

/// D = G1 − G3 into workspace.dog, from the G1 and G3 that SmoothPlane left
/// in `workspace`.
void DetailFromSmoothed(QualityWorkspace& workspace);

/// Pass two on a plane (for a mosaic: the Sliding one, like the reference):
/// its D, then PeakCorrelation. The plane must have the reference's size.
ReferenceMatch MatchReference(const QualityPlane& plane, const QualityReference& ref, QualityWorkspace& workspace);

}  // namespace tessavo
