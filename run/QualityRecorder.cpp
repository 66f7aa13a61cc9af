#include "run/QualityRecorder.h"

#include <algorithm>
#include <future>
#include <numeric>
#include <thread>

#include "tracking/FrameQuality.h"
#include "tracking/FrameSharpness.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {
namespace {

std::span<const uint8_t> BytesOf(const std::vector<float>& values)
{
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float)};
}

/// The values' bytes, for a spool to read a record straight into.
std::span<uint8_t> BytesOf(std::vector<float>& values)
{
    return {reinterpret_cast<uint8_t*>(values.data()), values.size() * sizeof(float)};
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

/// Crops waiting for pass one beside the run, besides the one in measure:
/// enough to ride out a frame that takes the tracking longer, few enough
/// that their copies cost little memory.
constexpr size_t kQueueDepth = 4;

QualityRecorder::QualityRecorder(SpoolMaker makeSpool, uint32_t framesAtMost, bool beside)
    : makeSpool_(std::move(makeSpool)), referenceAtMost_(framesAtMost ? ReferenceFrameCount(framesAtMost) : 0)
{
    if (beside && std::thread::hardware_concurrency() > 1)
        queue_ =
            std::make_unique<QualityQueue>([this](uint32_t frameIndex, std::optional<int64_t> time,
                                                  const DibView& crop) { MeasureHere(frameIndex, time, crop); },
                                           kQueueDepth);
}

QualityRecorder::~QualityRecorder() = default;

void QualityRecorder::Measure(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop)
{
    // The spools are made here, on the run's thread, so that a folder that
    // refuses them stops the measure at the first frame.
    if (!planes_) {
        planes_ = makeSpool_();
        details_ = makeSpool_();
    }
    if (queue_)
        queue_->Push(frameIndex, time, crop);
    else
        MeasureHere(frameIndex, time, crop);
}

const std::vector<MeasuredFrame>& QualityRecorder::frames() const
{
    if (queue_)
        queue_->Wait();
    return frames_;
}

void QualityRecorder::MeasureHere(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop)
{
    const CropWindow whole{0, 0, crop.width, crop.height};
    // The binned plane's noise is white, as the single-frame sharpness's
    // noise estimate needs; the sliding one keeps the full resolution for
    // the comparison with the reference. Only a mosaic tells them apart:
    // any other crop gives one plane, filtered once for both passes.
    FillQualityPlane(binned_, crop, whole, MosaicLuminance::Binned);
    SmoothPlane(binned_, workspace_);
    const FrameSharpness sharpness = MeasureSmoothed(binned_, workspace_);
    const QualityPlane* plane = &binned_;
    if (crop.layout.kind == SampleKind::Mosaic) {
        FillQualityPlane(sliding_, crop, whole, MosaicLuminance::Sliding);
        SmoothPlane(sliding_, workspace_);
        plane = &sliding_;
    }
    DetailFromSmoothed(workspace_);
    const bool keepPlane = MayServeTheReference(sharpness);
    details_->Append(BytesOf(workspace_.dog));
    if (keepPlane)
        planes_->Append(BytesOf(plane->values));
    planeRecord_.push_back(keepPlane ? planes_->count() - 1 : kNotKept);
    plane_.width = plane->width;
    plane_.height = plane->height;
    frames_.push_back(MeasuredFrame{frameIndex, time, sharpness});
}

bool QualityRecorder::MayServeTheReference(const FrameSharpness& sharpness)
{
    if (!sharpness.found)
        return false;  // never offered to the reference
    if (referenceAtMost_ == 0)
        return true;
    // The reference takes the best frames by rank, of two alike the earlier:
    // a frame with that many earlier ones ranked as high can never be among
    // them, however the run goes on.
    const double rank = sharpness.referenceRank();
    if (bestRanks_.size() == referenceAtMost_ && bestRanks_.top() >= rank)
        return false;
    bestRanks_.push(rank);
    if (bestRanks_.size() > referenceAtMost_)
        bestRanks_.pop();
    return true;
}

bool QualityRecorder::ReadPlane(uint64_t ordinal)
{
    if (planeRecord_[ordinal] == kNotKept)
        return false;
    plane_.values.resize(static_cast<size_t>(plane_.width) * static_cast<size_t>(plane_.height));
    planes_->Read(planeRecord_[ordinal], BytesOf(plane_.values));
    return true;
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
        // Only when the best frames cannot start a reference (none shows
        // an object on the full-size plane) do the ones past them come in
        // question, whose planes may not have been kept.
        if (ReadPlane(order[i]))
            builder.Add(plane_, workspace_);
    }
    return builder.count() >= kMinFramesForReference ? builder.Finish(workspace_) : QualityReference{};
}

FrameScores QualityRecorder::Score()
{
    if (queue_)
        queue_->Drain();  // rethrows pass one's failure to keep a plane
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
    // reads its own frames' D back and writes only their scores.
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
    std::vector<float> dog(static_cast<size_t>(plane_.width) * static_cast<size_t>(plane_.height));
    for (size_t i = first; i < last; ++i) {
        if (!frames_[i].sharpness.found)
            continue;  // no object: 0
        details_->Read(i, BytesOf(dog));
        quality[i] = TwoPassQuality(PeakCorrelation(dog.data(), reference).peak, light[i]);
    }
}

}  // namespace tessavo
