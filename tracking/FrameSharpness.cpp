/*
 * Runs pass one of the quality measure. SmoothPlane fills the workspace's G1 and G3.
 * MeasureSmoothed then masks the object in G3 and derives brightness, detail energy, noise and
 * sharpness from G1, G3 and the plane. The workspace must hold that same plane's G1 and G3 before
 * MeasureSmoothed runs.
 */
#include "tracking/FrameSharpness.h"

#include <algorithm>

#include "tracking/NoiseEstimate.h"

namespace tessavo {

void SmoothPlane(const QualityPlane& plane, QualityWorkspace& ws)
{
    // A non-positive width or height gives zero pixels, so both buffers are emptied and no filter
    // runs.
    const size_t pixels = plane.width > 0 && plane.height > 0
                              ? static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height)
                              : 0;
    ws.g1.resize(pixels);
    ws.g3.resize(pixels);
    if (pixels == 0)
        return;
    SmoothBinomial(plane.values.data(), ws.g1.data(), plane.width, plane.height, ws.filter);
    SmoothWide(ws.g1.data(), ws.g3.data(), plane.width, plane.height, ws.filter);
}

FrameSharpness MeasureSharpness(const QualityPlane& plane, QualityWorkspace& ws)
{
    SmoothPlane(plane, ws);
    return MeasureSmoothed(plane, ws);
}

FrameSharpness MeasureSmoothed(const QualityPlane& plane, QualityWorkspace& ws)
{
    const int32_t width = plane.width, height = plane.height;
    if (width <= 0 || height <= 0)
        return {};
    const ObjectLevels levels = FindObject(ws.g3.data(), width, height, kSharpnessErosion, ws.mask, ws.spans);
    const uint64_t maskPixels = SpanPixels(ws.spans);
    if (maskPixels == 0)
        return {};
    const auto n = static_cast<double>(maskPixels);
    FrameSharpness out;
    out.maskPixels = maskPixels;
    // The mean of G3 over the mask less the sky level. A result of zero or less, or NaN, means no
    // contrast, and the frame is returned as not found.
    out.brightness = SpanSum(ws.g3.data(), width, ws.spans) / n - levels.sky;
    if (!(out.brightness > 0))
        return {};
    out.energy = SpanDifferenceSquareSum(ws.g1.data(), ws.g3.data(), width, ws.spans) / n;
    out.noiseVariance = ImmerkaerNoiseVariance(plane.values.data(), width, height, ws.spans, ws.row);
    // Takes away the share of E that noise alone would give, floored at 0, so a noisy flat frame
    // gets s1 = 0 rather than a negative value.
    const double clean = std::max(out.energy - out.noiseVariance * kDogKernelEnergy, 0.0);
    out.s1 = clean / (out.brightness * out.brightness);
    out.snr = out.energy > 0 ? clean / out.energy : 0;
    out.found = true;
    return out;
}

}  // namespace tessavo
