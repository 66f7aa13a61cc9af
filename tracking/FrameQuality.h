#pragma once
/// @file A frame's quality from the passes of the measure, with the cloud
/// factor that keeps dimmed frames out of the best.

#include <cstdint>
#include <vector>

namespace tessavo {

/// Runs of fewer frames than this take the one-pass quality: a reference of
/// fewer frames would be one noisy frame compared with itself.
inline constexpr uint32_t kMinFramesForReference = 3;

/// The median of `values` (the mean of the two middle ones for an even
/// count), 0 for none. Taken by value: it reorders its copy.
double MedianOf(std::vector<double> values);

/// The cloud factor light = min(1, b / median b)² from a frame's brightness
/// b (FrameSharpness::brightness) and the run's median brightness: 1 for
/// every frame at least as bright as the median, so clear frames keep their
/// order, and falling fast as cloud dims a frame. 0 when b ≤ 0; 1 when the
/// median is not positive (nothing to compare with).
double CloudFactor(double brightness, double medianBrightness);

/// The two-pass quality: the peak correlation with the reference times the
/// cloud factor.
inline double TwoPassQuality(double peakCorrelation, double light) { return peakCorrelation * light; }

/// The one-pass quality, for runs that make no reference: the single-frame
/// sharpness s1 times the cloud factor. Not on the two-pass scale; compare
/// only within one run.
inline double OnePassQuality(double s1, double light) { return s1 * light; }

}  // namespace tessavo
