#pragma once
/// @file The series the report's plots draw, built from a run's frame
/// records: what the picture shows, in numbers, so that it can be checked
/// without looking at pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "report/ReportFacts.h"
#include "tracking/FrameQuality.h"

namespace tessavo::report {

/// One point a tracked frame (Whole or Concealed), in the frames' order.
struct TrackedFrame {
    uint32_t frameIndex = 0;
    /// The centre less the median of the run's centres, in pixels; x to the
    /// right, y up (the frame's rows count from the bottom).
    double dx = 0;
    double dy = 0;
    double windowSum = 0;
    /// The sum below which this frame was marked: the last accepted frame's
    /// sum × the drop fall factor; nullopt while no frame was accepted yet.
    std::optional<double> dropThreshold;
    FrameVerdict verdict = FrameVerdict::Kept;
    bool marked = false;
    std::optional<double> quality;
};

struct Histogram {
    double low = 0;   ///< the left edge of the first bin
    double high = 0;  ///< the right edge of the last bin; equal to low when every value is the same
    std::vector<uint32_t> counts;
};

struct ReportSeries {
    uint32_t positions = 0;  ///< every position the run got to: the x axis runs 0 … last index
    uint32_t lastIndex = 0;
    double medianX = 0;  ///< pixels, of the tracked frames
    double medianY = 0;
    std::vector<TrackedFrame> tracked;
    std::vector<uint32_t> notRead;  ///< positions without a picture: gaps in the plots
    uint32_t kept = 0;
    uint32_t droppedOnFall = 0;
    uint32_t droppedOutOfBounds = 0;
    uint32_t leftOutByQuality = 0;
    std::optional<double> cutOff;  ///< from the quality summary
    Histogram quality;             ///< of the frames with a quality
};

inline constexpr int kHistogramBins = 40;

/// The series of `facts.outcome.frames`. Linear in the number of records.
ReportSeries BuildSeries(const ReportFacts& facts);

}  // namespace tessavo::report
