#include "tracking/Percentiles.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "frame/VectorClones.h"

namespace tessavo {
namespace {

constexpr int32_t kBins = 4096;
/// The histogram is counted in kCopies interleaved copies: the sky puts long
/// stretches of values into the same few bins, and one copy would make every
/// count wait for the one before. The copies lie a cache line more than
/// 16 KiB apart: at a multiple of 4 KiB the processor would take a count in
/// one copy for the same count in another (4K aliasing) and wait all the same.
constexpr size_t kCopies = 8, kStride = kBins + 16;

struct Range {
    float low;
    float high;
};

/// A key for every float whose unsigned order is the floats' order: the
/// bits of a positive float with the sign bit set, all bits flipped for a
/// negative one.
[[gnu::always_inline]] inline uint32_t OrderKey(float value)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
}

float FromOrderKey(uint32_t key) { return std::bit_cast<float>(key & 0x80000000u ? key ^ 0x80000000u : ~key); }

/// The smallest and the largest value, found on order keys: integer minima
/// vectorise, where float ones stay serial without fast-math.
TESSAVO_VECTOR_CLONES
Range RangeOf(const float* __restrict values, size_t count)
{
    uint32_t low = UINT32_MAX, high = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t key = OrderKey(values[i]);
        low = std::min(low, key);
        high = std::max(high, key);
    }
    return Range{FromOrderKey(low), FromOrderKey(high)};
}

/// bins[i] = the bin of values[i], 0 … kBins − 1.
TESSAVO_VECTOR_CLONES
void BinsOf(const float* __restrict values, float low, float perUnit, uint16_t* __restrict bins, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bins[i] = static_cast<uint16_t>(std::min(static_cast<int32_t>((values[i] - low) * perUnit), kBins - 1));
}

void CountBins(const float* values, size_t count, float low, float perUnit, std::vector<uint32_t>& histogram)
{
    constexpr size_t kChunk = 1024;
    histogram.assign(kCopies * kStride, 0);
    uint32_t* copies = histogram.data();
    uint16_t bins[kChunk];
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t n = std::min(kChunk, count - start);
        BinsOf(values + start, low, perUnit, bins, n);
        size_t i = 0;
        for (; i + kCopies <= n; i += kCopies)
            for (size_t copy = 0; copy < kCopies; ++copy)
                ++copies[copy * kStride + bins[i + copy]];
        for (; i < n; ++i)
            ++copies[bins[i]];
    }
}

/// The counted histogram, read a bin at a time (the copies added up only
/// for the bins a percentile walks past: those near the ends).
class Histogram {
public:
    Histogram(const std::vector<uint32_t>& copies, size_t count, double low, double binWidth)
        : copies_(copies.data()), count_(static_cast<double>(count)), low_(low), width_(binWidth)
    {}

    /// The value of order statistic `rank` (0-based): its bin's start plus
    /// the share of the bin's values ranked before it, a half value
    /// included. Walked from the nearer end.
    double ValueOfRank(double rank) const
    {
        const bool fromTop = rank >= count_ / 2;
        double outside = 0;  // values in the bins already walked past
        for (int32_t step = 0; step < kBins; ++step) {
            const int32_t bin = fromTop ? kBins - 1 - step : step;
            const double inBin = Count(bin);
            const double before = fromTop ? count_ - outside - inBin : outside;
            if (inBin > 0 && rank >= before && rank < before + inBin)
                return low_ + (bin + (rank - before + 0.5) / inBin) * width_;
            outside += inBin;
        }
        return low_ + (fromTop ? kBins : 0) * width_;
    }

    /// Linear between the order statistics around q (count − 1).
    double Percentile(double q) const
    {
        const double position = q * (count_ - 1);
        const double below = std::floor(position);
        const double a = ValueOfRank(below);
        const double b = below + 1 < count_ ? ValueOfRank(below + 1) : a;
        return a + (position - below) * (b - a);
    }

private:
    double Count(int32_t bin) const
    {
        uint32_t sum = 0;
        for (size_t copy = 0; copy < kCopies; ++copy)
            sum += copies_[copy * kStride + static_cast<size_t>(bin)];
        return sum;
    }

    const uint32_t* copies_;
    double count_, low_, width_;
};

}  // namespace

PercentilePair EstimatePercentiles(const float* values, size_t count, double qLow, double qHigh,
                                   std::vector<uint32_t>& histogram)
{
    const Range range = RangeOf(values, count);
    if (!(range.high > range.low))
        return PercentilePair{range.low, range.low};
    const double binWidth = (static_cast<double>(range.high) - range.low) / kBins;
    CountBins(values, count, range.low, static_cast<float>(1.0 / binWidth), histogram);
    const Histogram bins(histogram, count, range.low, binWidth);
    return PercentilePair{bins.Percentile(qLow), bins.Percentile(qHigh)};
}

}  // namespace tessavo
