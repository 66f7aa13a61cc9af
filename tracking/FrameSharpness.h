#pragma once
/// @file Pass one of the quality measure: how sharp one frame is, from the
/// frame alone.

#include <cstdint>

#include "tracking/QualityPlane.h"
#include "tracking/QualityWorkspace.h"

namespace tessavo {

/// The erosion of the object mask for the single-frame sharpness, px: the
/// reach of D's kernel (8 px) and 2 more, so that the contrast of a blurred
/// limb does not count as detail.
inline constexpr int32_t kSharpnessErosion = 10;

/// What pass one finds in a frame. All zero (found false) when the plane
/// shows no object: an empty plane, or one without contrast.
struct FrameSharpness {
    /// Ec / b²: the detail energy over the square of the brightness, so the
    /// same for a frame at 8 and at 16 bits, or under a thin veil of cloud.
    double s1 = 0;
    /// b: the mean of G3 · X over the object mask less the sky, in the
    /// plane's units (the layout's largest sample = 1). Cloud lowers it.
    double brightness = 0;
    /// Ec / E: the share of the detail energy that is not noise, 0 … 1.
    double snr = 0;
    /// E: the mean of D² over the mask, plane units squared.
    double energy = 0;
    /// σn²: the noise variance (Immerkaer), plane units squared.
    double noiseVariance = 0;
    /// Pixels in the mask.
    uint64_t maskPixels = 0;
    bool found = false;

    /// The order in which frames are offered to the reference: sharp and
    /// little noise first.
    double referenceRank() const { return s1 * snr; }
};

/// Pass one on a plane (for a mosaic: the Binned one, whose noise is white):
///   G1, G3 and D of the plane; the object mask eroded kSharpnessErosion px;
///   b = mean_mask(G3 · X) − sky; E = mean_mask(D²);
///   Ec = max(E − σn² · kDogKernelEnergy, 0), the noise's own share removed;
///   s1 = Ec / b², snr = Ec / E (0 when E = 0).
FrameSharpness MeasureSharpness(const QualityPlane& plane, QualityWorkspace& workspace);

/// G1 · X into workspace.g1 and G3 · X into workspace.g3, each of the plane's
/// size; both empty for an empty plane.
void SmoothPlane(const QualityPlane& plane, QualityWorkspace& workspace);

/// MeasureSharpness on a plane whose G1 and G3 SmoothPlane has just left in
/// `workspace`; it leaves them there, unchanged, so that the caller can go on
/// to the plane's D without filtering the plane again.
FrameSharpness MeasureSmoothed(const QualityPlane& plane, QualityWorkspace& workspace);

}  // namespace tessavo
