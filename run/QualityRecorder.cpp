#include "run/QualityRecorder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tracking/FrameQuality.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {
namespace {

std::span<const uint8_t> BytesOf(const std::vector<float>& values)
{
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float)};
}

std::vector<double> CloudFactors(const std::vector<MeasuredFrame>& frames)
{
    std::vector<double> brightness;
    for (const MeasuredFrame& frame : frames)
        if (frame.sharpness.found)
            brightness.push_back(frame.sharpness.brightness);
    const double median = MedianOf(std::move(brightness));
    std::vector<double> factors;
    factors.reserve(frames.size());
    for (const MeasuredFrame& frame : frames)
        factors.push_back(CloudFactor(frame.sharpness.brightness, median));
    return factors;
}

}  // namespace

QualityRecorder::QualityRecorder(SpoolMaker makeSpool) : makeSpool_(std::move(makeSpool)) {}

void QualityRecorder::Measure(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop)
{
    const CropWindow whole{0, 0, crop.width, crop.height};
    // The binned plane's noise is white, as the single-frame sharpness's
    // noise estimate needs; the sliding one keeps the full resolution for
    // the comparison with the reference.
    FillQualityPlane(binned_, crop, whole, MosaicLuminance::Binned);
    const FrameSharpness sharpness = MeasureSharpness(binned_, workspace_);
    FillQualityPlane(sliding_, crop, whole, MosaicLuminance::Sliding);
    if (!planes_)
        planes_ = makeSpool_();
    planes_->Append(BytesOf(sliding_.values));
    frames_.push_back(MeasuredFrame{frameIndex, time, sharpness});
}

void QualityRecorder::ReadPlane(uint64_t ordinal)
{
    // Every crop of a run has one size, so the plane of the last frame
    // measured has the size of every plane in the spool.
    record_.resize(sliding_.values.size() * sizeof(float));
    planes_->Read(ordinal, record_);
    std::memcpy(sliding_.values.data(), record_.data(), record_.size());
}

std::vector<size_t> QualityRecorder::ByReferenceRank() const
{
    std::vector<size_t> order;
    for (size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].sharpness.found)
            order.push_back(i);
    // Of two frames of the same rank the earlier comes first, so the
    // reference does not depend on how the sort breaks ties.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return frames_[a].sharpness.referenceRank() > frames_[b].sharpness.referenceRank();
    });
    return order;
}

FrameScores QualityRecorder::Score()
{
    FrameScores scores;
    const std::vector<double> light = CloudFactors(frames_);
    const auto count = static_cast<uint32_t>(frames_.size());
    QualityReference reference;
    if (count >= kMinFramesForReference) {
        const std::vector<size_t> order = ByReferenceRank();
        ReferenceBuilder builder;
        const uint32_t wanted = ReferenceFrameCount(count);
        for (size_t i = 0; i < order.size() && builder.count() < wanted; ++i) {
            ReadPlane(order[i]);
            builder.Add(sliding_, workspace_);
        }
        if (builder.count() >= kMinFramesForReference)
            reference = builder.Finish(workspace_);
    }
    scores.againstReference = !reference.empty();
    scores.quality.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        const FrameSharpness& sharpness = frames_[i].sharpness;
        if (!sharpness.found) {
            scores.quality.push_back(0);
        } else if (scores.againstReference) {
            ReadPlane(i);
            scores.quality.push_back(
                TwoPassQuality(MatchReference(sliding_, reference, workspace_).peak, light[i]));
        } else {
            scores.quality.push_back(OnePassQuality(sharpness.s1, light[i]));
        }
    }
    return scores;
}

}  // namespace tessavo
