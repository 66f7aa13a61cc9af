// The pieces of the quality measure against plain formulations written here:
// the smoothing passes (each pass replicating its own input's edges), the
// percentile estimate, the eroded mask, the noise estimate and the
// sub-pixel shift. Pictures are small and odd-sized so that edges, the
// vector loops' remainders and the column sums' restarts all come into play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "QualityScenes.h"
#include "tracking/NoiseEstimate.h"
#include "tracking/ObjectMask.h"
#include "tracking/Percentiles.h"
#include "tracking/PlaneFilters.h"
#include "tracking/PlaneShift.h"

namespace tessavo {
namespace {

using Picture = std::vector<double>;

/// One pass of a symmetric kernel along x (axis 0) or y (axis 1), indices
/// clamped to the picture: what numpy's correlate1d(mode="nearest") does.
Picture Pass(const Picture& in, int32_t w, int32_t h, const std::vector<double>& kernel, int axis)
{
    const auto reach = static_cast<int32_t>(kernel.size() / 2);
    Picture out(in.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double sum = 0;
            for (int32_t k = -reach; k <= reach; ++k) {
                const int32_t sx = axis == 0 ? std::clamp(x + k, 0, w - 1) : x;
                const int32_t sy = axis == 1 ? std::clamp(y + k, 0, h - 1) : y;
                sum += kernel[static_cast<size_t>(k + reach)] * in[static_cast<size_t>(sy * w + sx)];
            }
            out[static_cast<size_t>(y * w + x)] = sum;
        }
    return out;
}

const std::vector<double> kBinomial = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
const std::vector<double> kBox(7, 1 / 7.0);

Picture ReferenceG1(const Picture& x, int32_t w, int32_t h)
{
    return Pass(Pass(x, w, h, kBinomial, 1), w, h, kBinomial, 0);
}

Picture ReferenceG3(const Picture& g1, int32_t w, int32_t h)
{
    Picture p = g1;
    for (int i = 0; i < 2; ++i)
        p = Pass(Pass(p, w, h, kBox, 1), w, h, kBox, 0);
    return p;
}

std::vector<float> RandomPicture(int32_t w, int32_t h, uint64_t seed)
{
    test::SplitMix64 random(seed);
    std::vector<float> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (float& v : p)
        v = static_cast<float>(random.Uniform());
    return p;
}

TEST(TrackingQualityFilters, SmoothingMatchesPassByPassConvolutionWithReplicatedEdges)
{
    struct Size {
        int32_t w, h;
    };
    // 1 × 1 and thin pictures: the edge repeats through the whole kernel;
    // 70 rows: the running column sums restart twice.
    for (const Size s : {Size{1, 1}, Size{3, 2}, Size{23, 70}, Size{41, 9}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::vector<float> x = RandomPicture(s.w, s.h, 5);
        const Picture g1 = ReferenceG1(Picture(x.begin(), x.end()), s.w, s.h);
        const Picture g3 = ReferenceG3(g1, s.w, s.h);
        FilterScratch scratch;
        std::vector<float> gotG1(x.size()), gotG3(x.size());
        SmoothBinomial(x.data(), gotG1.data(), s.w, s.h, scratch);
        SmoothWide(gotG1.data(), gotG3.data(), s.w, s.h, scratch);
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(gotG1[i], g1[i], 2e-6) << "G1 at " << i;
            ASSERT_NEAR(gotG3[i], g3[i], 2e-6) << "G3 at " << i;
        }
    }
}

TEST(TrackingQualityFilters, DogKernelEnergyIsTheSumOfSquaresOfTheImpulseResponse)
{
    const int32_t size = 41;
    std::vector<float> impulse(size * size, 0.0f), g1(impulse.size()), g3(impulse.size());
    impulse[size * size / 2] = 1.0f;
    FilterScratch scratch;
    SmoothBinomial(impulse.data(), g1.data(), size, size, scratch);
    SmoothWide(g1.data(), g3.data(), size, size, scratch);
    double energy = 0;
    for (size_t i = 0; i < impulse.size(); ++i)
        energy += (double{g1[i]} - g3[i]) * (double{g1[i]} - g3[i]);
    EXPECT_NEAR(energy, kDogKernelEnergy, 1e-7);
}

/// numpy's percentile (linear), on a sorted copy.
double ExactPercentile(std::vector<float> v, double q)
{
    std::sort(v.begin(), v.end());
    const double pos = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (pos - static_cast<double>(lo)) * (double{v[hi]} - v[lo]);
}

TEST(TrackingQualityFilters, PercentilesAreWithinABinOfNumpys)
{
    struct Case {
        const char* name;
        std::vector<float> values;
    };
    test::SplitMix64 random(9);
    std::vector<float> sky(20000), negative(999), single{0.25f}, equal(50, 0.5f);
    for (size_t i = 0; i < sky.size(); ++i)  // dark sky, a bright disc, one hot pixel
        sky[i] = static_cast<float>(i % 3 == 0 ? 0.6 + 0.1 * random.Normal() : 0.02 + 0.003 * random.Normal());
    sky[77] = 1.0f;
    for (float& v : negative)
        v = static_cast<float>(-5 + 3 * random.Uniform());
    const Case cases[] = {{"sky and disc", sky},
                          {"negative", negative},
                          {"one value", single},
                          {"all equal", equal}};
    std::vector<uint32_t> histogram;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
        const double bin = (double{*high} - *low) / 4096;
        const PercentilePair got = EstimatePercentiles(c.values.data(), c.values.size(), 0.05, 0.995, histogram);
        EXPECT_NEAR(got.low, ExactPercentile(c.values, 0.05), bin + 1e-7);
        EXPECT_NEAR(got.high, ExactPercentile(c.values, 0.995), bin + 1e-7);
    }
}

/// Square erosion by definition: every pixel within `radius` along both
/// axes over the level, and inside the picture.
std::vector<uint8_t> ReferenceErosion(const std::vector<float>& g3, int32_t w, int32_t h, float level, int32_t r)
{
    std::vector<uint8_t> out(g3.size(), 0);
    for (int32_t y = r; y < h - r; ++y)
        for (int32_t x = r; x < w - r; ++x) {
            bool all = true;
            for (int32_t j = -r; j <= r && all; ++j)
                for (int32_t i = -r; i <= r && all; ++i)
                    all = g3[static_cast<size_t>((y + j) * w + x + i)] > level;
            out[static_cast<size_t>(y * w + x)] = all;
        }
    return out;
}

TEST(TrackingQualityFilters, ErosionKeepsThePixelsWhoseWholeSquareIsOver)
{
    // Blobs of noise smoothed a little: ragged shapes touching the edges,
    // holes and separate pieces on one row.
    const int32_t w = 61, h = 47;
    std::vector<float> x = RandomPicture(w, h, 3), g3(x.size());
    FilterScratch scratch;
    SmoothBinomial(x.data(), g3.data(), w, h, scratch);
    MaskScratch maskScratch;
    for (int32_t radius : {0, 1, 3, 10, 30}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        std::vector<MaskSpan> spans{{0, 0, 1}};  // replaced
        ThresholdAndErode(g3.data(), w, h, 0.45f, radius, maskScratch, spans);
        std::vector<uint8_t> got(g3.size(), 0);
        for (const MaskSpan& s : spans) {
            ASSERT_LT(s.x0, s.x1);
            for (int32_t i = s.x0; i < s.x1; ++i)
                got[static_cast<size_t>(s.y * w + i)] = 1;
        }
        EXPECT_EQ(got, ReferenceErosion(g3, w, h, 0.45f, radius));
    }
}

TEST(TrackingQualityFilters, AnObjectSmallerThanTheErosionFallsBackToTheBrightHalf)
{
    // A 9 px square of 1 on 0: eroded by 10 nothing would be left.
    const int32_t w = 40, h = 30;
    std::vector<float> g3(static_cast<size_t>(w * h), 0.0f);
    for (int32_t y = 10; y < 19; ++y)
        for (int32_t x = 20; x < 29; ++x)
            g3[static_cast<size_t>(y * w + x)] = 1.0f;
    MaskScratch scratch;
    std::vector<MaskSpan> spans;
    const ObjectLevels levels = FindObject(g3.data(), w, h, 10, scratch, spans);
    EXPECT_NEAR(levels.sky, 0.0, 1.0 / 4096);
    EXPECT_NEAR(levels.top, 1.0, 1.0 / 4096);
    EXPECT_EQ(SpanPixels(spans), 81u);

    std::fill(g3.begin(), g3.end(), 0.3f);  // blank: no object at all
    FindObject(g3.data(), w, h, 10, scratch, spans);
    EXPECT_TRUE(spans.empty());
}

TEST(TrackingQualityFilters, NoiseEstimateFindsWhiteNoiseAndIgnoresSmoothShading)
{
    const int32_t w = 120, h = 90;
    const std::vector<MaskSpan> all = [&] {
        std::vector<MaskSpan> s;
        for (int32_t y = 0; y < h; ++y)
            s.push_back({y, 0, w});
        return s;
    }();
    std::vector<float> scratch;
    // A quadratic surface: N cancels it exactly, at the edges too.
    std::vector<float> smooth(static_cast<size_t>(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            smooth[static_cast<size_t>(y * w + x)] =
                static_cast<float>(0.3 + 0.002 * x + 0.001 * y + 1e-5 * x * x);
    EXPECT_NEAR(ImmerkaerNoiseVariance(smooth.data(), w, h, all, scratch), 0.0, 1e-12);

    // The same surface with Gaussian-like noise of σ = 0.01.
    test::SplitMix64 random(4);
    for (float& v : smooth)
        v += static_cast<float>(0.01 * random.Normal());
    EXPECT_NEAR(ImmerkaerNoiseVariance(smooth.data(), w, h, all, scratch) / 1e-4, 1.0, 0.05);
    EXPECT_EQ(ImmerkaerNoiseVariance(smooth.data(), w, h, {}, scratch), 0.0);
}

TEST(TrackingQualityFilters, ShiftMovesAPictureByWholeAndPartPixels)
{
    const int32_t w = 50, h = 37;
    const auto wave = [](double x, double y) { return 0.5 + 0.2 * std::sin(0.31 * x + 0.7) * std::cos(0.23 * y); };
    std::vector<float> in(static_cast<size_t>(w * h)), out(in.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            in[static_cast<size_t>(y * w + x)] = static_cast<float>(wave(x, y));
    FilterScratch scratch;
    struct Shift {
        double dx, dy;
    };
    for (const Shift s : {Shift{0, 0}, Shift{2, -3}, Shift{0.5, 0.25}, Shift{-1.7, 2.4}, Shift{-0.3, -0.9}}) {
        SCOPED_TRACE(std::to_string(s.dx) + ", " + std::to_string(s.dy));
        ShiftPlane(in.data(), out.data(), w, h, s.dx, s.dy, scratch);
        const bool whole = s.dx == std::floor(s.dx) && s.dy == std::floor(s.dy);
        // Away from the edges (where the edge values repeat) out(p) = in(p + d).
        for (int32_t y = 4; y < h - 4; ++y)
            for (int32_t x = 4; x < w - 4; ++x)
                ASSERT_NEAR(out[static_cast<size_t>(y * w + x)], wave(x + s.dx, y + s.dy), whole ? 1e-6 : 2e-3)
                    << x << ", " << y;
    }
    // Far past the edge every value is the edge's.
    ShiftPlane(in.data(), out.data(), w, h, 500.0, 0.0, scratch);
    for (int32_t y = 0; y < h; ++y)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(y * w)], in[static_cast<size_t>(y * w + w - 1)]);
}

}  // namespace
}  // namespace tessavo
