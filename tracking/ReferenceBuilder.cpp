/*
 * Averages aligned planes into the reference. The first plane's own reference, eroded
 * kSharpnessErosion px, is the anchor. Each later plane of the same size is matched against the
 * anchor, shifted onto it and added to double totals. Finish divides the totals by the count and
 * builds the final reference from that mean, eroded kReferenceErosion px.
 */
#include "tracking/ReferenceBuilder.h"

#include <algorithm>

#include "tracking/FrameQuality.h"
#include "tracking/FrameSharpness.h"
#include "tracking/PlaneShift.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {

uint32_t ReferenceFrameCount(uint32_t frames)
{
    // Example: 37 frames give (37 + 5) / 10 = 4, which is then raised to kMinFramesForReference
    // and capped at the run's length. The 64-bit sum keeps frames + 5 from wrapping.
    const uint32_t tenth = static_cast<uint32_t>((uint64_t{frames} + 5) / 10);
    return std::min(frames, std::max(tenth, kMinFramesForReference));
}

bool ReferenceBuilder::Add(const QualityPlane& plane, QualityWorkspace& ws)
{
    if (count_ == 0) {
        anchor_ = MakeReference(plane.values.data(), plane.width, plane.height, kSharpnessErosion, ws);
        if (anchor_.empty())
            return false;
        sum_.assign(plane.values.begin(), plane.values.end());
        count_ = 1;
        return true;
    }
    if (plane.width != anchor_.width || plane.height != anchor_.height)
        return false;
    // The sizes match and the anchor has a mask here, so a match is always returned.
    const ReferenceMatch match = MatchReference(plane, anchor_, ws);
    ws.plane.resize(plane.values.size());
    ShiftPlane(plane.values.data(), ws.plane.data(), plane.width, plane.height, match.dx, match.dy, ws.filter);
    std::transform(sum_.begin(), sum_.end(), ws.plane.begin(), sum_.begin(),
                   [](double total, float value) { return total + value; });
    ++count_;
    return true;
}

QualityReference ReferenceBuilder::Finish(QualityWorkspace& ws) const
{
    if (count_ == 0)
        return {};
    ws.plane.resize(sum_.size());
    const double scale = 1.0 / count_;
    std::transform(sum_.begin(), sum_.end(), ws.plane.begin(),
                   [scale](double total) { return static_cast<float>(total * scale); });
    return MakeReference(ws.plane.data(), anchor_.width, anchor_.height, kReferenceErosion, ws);
}

}  // namespace tessavo
