/*
 * Builds the pass-two reference from one picture. The picture is smoothed into G1, and G1 is
 * smoothed into G3, both in workspace buffers. The object is found on G3, and its mask is pulled
 * kShiftReach px in from each edge. The reference keeps D = G1 − G3, the mask's pixel count, Σr
 * and Σr².
 */
#include "tracking/QualityReference.h"

#include <algorithm>
#include <functional>

namespace tessavo {

QualityReference MakeReference(const float* picture, int32_t width, int32_t height, int32_t erosion,
                               QualityWorkspace& ws)
{
    QualityReference ref;
    // A zero or negative size returns a reference with no mask, which empty() reports.
    if (width <= 0 || height <= 0)
        return ref;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    ws.g1.resize(pixels);
    ws.g3.resize(pixels);
    SmoothBinomial(picture, ws.g1.data(), width, height, ws.filter);
    // G3 is formed from G1, not from the picture, so G1 must be filled first.
    SmoothWide(ws.g1.data(), ws.g3.data(), width, height, ws.filter);
    FindObject(ws.g3.data(), width, height, erosion, ws.mask, ref.mask);
    ClipSpans(ref.mask, kShiftReach, kShiftReach, width - kShiftReach, height - kShiftReach);
    ref.width = width;
    ref.height = height;
    ref.dog.resize(pixels);
    std::transform(ws.g1.begin(), ws.g1.end(), ws.g3.begin(), ref.dog.begin(), std::minus<>());
    ref.pixels = static_cast<double>(SpanPixels(ref.mask));
    ref.sum = SpanSum(ref.dog.data(), width, ref.mask);
    ref.squareSum = SpanSquareSum(ref.dog.data(), width, ref.mask);
    return ref;
}

}  // namespace tessavo
