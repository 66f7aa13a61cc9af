#include "run/QualityRecorder.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <numeric>
#include <thread>

#include "tracking/FrameQuality.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {
namespace {

std::span<const uint8_t> BytesOf(const std::vector<float>& values)
{
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float)};
}

/// How many parts pass two is cut into: one per core, each of at least a
/// few dozen frames, so that a short run starts no thread.
size_t PartsFor(size_t frames)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(frames / 32, 1, std::min<size_t>(cores, 8));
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

QualityReference QualityRecorder::BuildReference()
{
    const auto count = static_cast<uint32_t>(frames_.size());
    if (count < kMinFramesForReference)
        return {};
    const std::vector<size_t> order = ByReferenceRank();
    ReferenceBuilder builder;
    const uint32_t wanted = ReferenceFrameCount(count);
    for (size_t i = 0; i < order.size() && builder.count() < wanted; ++i) {
        ReadPlane(order[i]);
        builder.Add(sliding_, workspace_);
    }
    return builder.count() >= kMinFramesForReference ? builder.Finish(workspace_) : QualityReference{};
}

FrameScores QualityRecorder::Score()
{
    FrameScores scores;
    const std::vector<double> light = CloudFactors(frames_);
    const QualityReference reference = BuildReference();
    scores.againstReference = !reference.empty();
    scores.quality.assign(frames_.size(), 0);
    if (!scores.againstReference) {
        for (size_t i = 0; i < frames_.size(); ++i)
            scores.quality[i] = OnePassQuality(frames_[i].sharpness.s1, light[i]);
        return scores;
    }
    // The frames are compared with the reference on every core: each part
    // reads its own planes back and writes only its own frames' scores.
    const size_t parts = PartsFor(frames_.size());
    std::vector<std::future<void>> others;
    for (size_t part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, [&, part] {
            MatchPart(part * frames_.size() / parts, (part + 1) * frames_.size() / parts, reference, light,
                      scores.quality);
        }));
    MatchPart(0, frames_.size() / parts, reference, light, scores.quality);
    for (std::future<void>& other : others)
        other.get();  // rethrows a part's failure to read its planes back
    return scores;
}

void QualityRecorder::MatchPart(size_t first, size_t last, const QualityReference& reference,
                                const std::vector<double>& light, std::vector<double>& quality) const
{
    QualityPlane plane{sliding_.width, sliding_.height, std::vector<float>(sliding_.values.size())};
    std::vector<uint8_t> record(plane.values.size() * sizeof(float));
    QualityWorkspace workspace;
    for (size_t i = first; i < last; ++i) {
        if (!frames_[i].sharpness.found)
            continue;  // no object: 0
        planes_->Read(i, record);
        std::memcpy(plane.values.data(), record.data(), record.size());
        quality[i] = TwoPassQuality(MatchReference(plane, reference, workspace).peak, light[i]);
    }
}

}  // namespace tessavo
