/*
 * Turns a run's frame records into the numbers the report plots: a count for each verdict, the
 * tracked frames with centres taken relative to their median, each frame's drop threshold, and a
 * histogram of qualities. BuildSeries walks the records once. It then subtracts the medians and
 * calls DropThresholds and QualityHistogram on the finished tracked list. The thresholds need that
 * list whole, since each one depends on earlier frames' sums.
 */
#include "report/ReportSeries.h"

#include <algorithm>
#include <cmath>

namespace tessavo::report {

namespace {

// Only these two states carry a tracked centre. BuildSeries puts a record in any other state with
// the not-read gaps.
bool Tracked(const FrameRecord& record)
{
    return record.state == FrameState::Whole || record.state == FrameState::Concealed;
}

void Count(ReportSeries& series, FrameVerdict verdict)
{
    // Each record raises at most one count. NotRead and Pending raise none, so the four counts can
    // add up to less than positions.
    switch (verdict) {
    case FrameVerdict::Kept: ++series.kept; break;
    case FrameVerdict::DroppedOnFall: ++series.droppedOnFall; break;
    case FrameVerdict::DroppedOutOfBounds: ++series.droppedOutOfBounds; break;
    case FrameVerdict::LeftOutByQuality: ++series.leftOutByQuality; break;
    case FrameVerdict::NotRead:
    case FrameVerdict::Pending: break;  // a stopped choice's frames: neither written nor left out
    }
}

Histogram QualityHistogram(const std::vector<TrackedFrame>& tracked)
{
    Histogram histogram;
    // The flag seeds low and high from the first usable value, so the zero defaults never widen
    // the range.
    bool any = false;
    for (const TrackedFrame& frame : tracked) {
        if (!frame.quality || !std::isfinite(*frame.quality))
            continue;
        histogram.low = any ? std::min(histogram.low, *frame.quality) : *frame.quality;
        histogram.high = any ? std::max(histogram.high, *frame.quality) : *frame.quality;
        any = true;
    }
    // With no finite quality, counts stay empty and low and high stay 0.
    if (!any)
        return histogram;
    histogram.counts.assign(kHistogramBins, 0);
    const double width = histogram.high - histogram.low;
    for (const TrackedFrame& frame : tracked) {
        if (!frame.quality || !std::isfinite(*frame.quality))
            continue;
        // Example: with low 2 and high 4, a quality of 3 gives at = 1/2 × 40 = 20, which is bin
        // 20. When every value is equal, width is 0 and all of them go to bin 0.
        const double at = width > 0 ? (*frame.quality - histogram.low) / width * kHistogramBins : 0;
        // The top value gives exactly kHistogramBins. The clamp puts it in the last bin.
        const int bin = std::clamp(static_cast<int>(at), 0, kHistogramBins - 1);
        ++histogram.counts[static_cast<size_t>(bin)];
    }
    return histogram;
}

/// The drop thresholds as the tracker had them: each frame is compared with
/// the sum of the last frame it accepted (not marked). A full-frame run's
/// first picture only sets that reference, and its record holds no sum.
void DropThresholds(std::vector<TrackedFrame>& tracked, const PlotSettings& plot)
{
    // This stays empty until a frame is accepted, so frames before the first accepted one keep a
    // nullopt threshold.
    std::optional<double> lastSum;
    for (size_t i = 0; i < tracked.size(); ++i) {
        TrackedFrame& frame = tracked[i];
        // The threshold is set before this frame can replace lastSum, so it uses the previous
        // accepted frame. Example: with sums 100 and 80 and a factor of 0.5, the second frame gets
        // 50.
        if (lastSum)
            frame.dropThreshold = *lastSum * plot.dropFallFactor;
        // Index 0 is the first tracked frame, not the first record. In full-frame mode its sum is
        // never used as the reference.
        if (plot.fullFrameMode && i == 0)
            continue;
        if (!frame.marked)
            lastSum = frame.windowSum;
    }
}

}  // namespace

ReportSeries BuildSeries(const ReportFacts& facts)
{
    ReportSeries series;
    const std::vector<FrameRecord>& frames = facts.outcome.frames;
    series.positions = static_cast<uint32_t>(frames.size());
    std::vector<double> xs;
    std::vector<double> ys;
    series.tracked.reserve(frames.size());
    xs.reserve(frames.size());
    ys.reserve(frames.size());
    for (const FrameRecord& record : frames) {
        series.lastIndex = std::max(series.lastIndex, record.frameIndex);
        Count(series, record.verdict);
        // Not-read positions add to lastIndex and the counts, but not to the medians or the
        // tracked list.
        if (!Tracked(record) || record.verdict == FrameVerdict::NotRead) {
            series.notRead.push_back(record.frameIndex);
            continue;
        }
        TrackedFrame frame;
        frame.frameIndex = record.frameIndex;
        frame.dx = record.centerX;
        frame.dy = record.centerY;
        frame.windowSum = static_cast<double>(record.windowSum);
        frame.verdict = record.verdict;
        frame.marked = record.marked;
        frame.quality = record.quality;
        xs.push_back(record.centerX);
        ys.push_back(record.centerY);
        series.tracked.push_back(frame);
    }
    series.medianX = MedianOf(std::move(xs));
    series.medianY = MedianOf(std::move(ys));
    // The medians need every centre first, so the subtraction is a second pass.
    for (TrackedFrame& frame : series.tracked) {
        frame.dx -= series.medianX;
        frame.dy -= series.medianY;
    }
    DropThresholds(series.tracked, facts.plot);
    // Without a quality summary, cutOff stays nullopt.
    if (facts.outcome.quality)
        series.cutOff = facts.outcome.quality->cutOff;
    series.quality = QualityHistogram(series.tracked);
    return series;
}

}  // namespace tessavo::report
