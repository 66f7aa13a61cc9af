// Pass two's machinery: the shift search finds how far a frame lies from the
// reference, the reference stacks its frames on one another rather than
// smearing them, the builder and the match refuse what they cannot use, and
// the small rules around the passes (median, cloud factor, how many frames
// make the reference).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QualityScenes.h"
#include "tracking/FrameQuality.h"
#include "tracking/QualityPlane.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {
namespace {

constexpr int32_t kSize = 160;

/// The plane of a mono 8-bit frame of the banded disc 100 px across, its
/// centre moved by (dx, dy) px.
QualityPlane DiscPlane(double dx, double dy, uint64_t noiseSeed, double blur = 1.0, double noise = 0.004)
{
    test::SceneRecipe recipe;
    recipe.size = kSize;
    recipe.diameter = 100;
    recipe.centreX = dx;
    recipe.centreY = dy;
    recipe.blur = blur;
    test::Exposure exposure;
    exposure.noise = noise;
    exposure.noiseSeed = noiseSeed;
    const test::TestFrame frame =
        test::MakeTestFrame(test::RenderScene(recipe), kSize, PixelLayout::Of(SampleKind::Mono, 1, 8), exposure);
    QualityPlane plane;
    FillQualityPlane(plane, frame.view, CropWindow{0, 0, kSize, kSize});
    return plane;
}

TEST(TrackingQualityReference, TheShiftSearchFindsHowFarTheFrameLies)
{
    QualityWorkspace ws;
    const QualityPlane still = DiscPlane(0, 0, 1);
    const QualityReference ref = MakeReference(still.values.data(), kSize, kSize, kReferenceErosion, ws);
    ASSERT_FALSE(ref.empty());
    struct Shift {
        double dx, dy;
    };
    // Up to three whole pixels each way: the climb's three moves.
    for (const Shift s : {Shift{0, 0}, Shift{0.4, -0.3}, Shift{1.3, 0.6}, Shift{-2.2, 1.0}, Shift{2.6, -2.7}}) {
        SCOPED_TRACE(std::to_string(s.dx) + ", " + std::to_string(s.dy));
        const ReferenceMatch m = MatchReference(DiscPlane(s.dx, s.dy, 2), ref, ws);
        ASSERT_TRUE(m.matched);
        EXPECT_NEAR(m.dx, s.dx, 0.1);
        EXPECT_NEAR(m.dy, s.dy, 0.1);
        EXPECT_GT(m.peak, 0.97);
        EXPECT_LT(m.peak, 1.01);
    }
    // Farther than the climb reaches: it stops after three moves, inside the
    // reach, and the match is poorer.
    const ReferenceMatch far = MatchReference(DiscPlane(6.0, 0, 2), ref, ws);
    EXPECT_TRUE(far.matched);
    EXPECT_LE(std::abs(far.dx), kShiftReach);
    EXPECT_LT(far.peak, 0.9);
}

TEST(TrackingQualityReference, TheReferenceStacksItsFramesOnTheFirst)
{
    // Three sharp frames up to two pixels apart: aligned, their mean keeps
    // the detail of one; averaged as they lie, it would be smeared.
    QualityWorkspace ws;
    const double offsets[3][2] = {{0, 0}, {1.5, -1.0}, {-1.0, 1.6}};
    ReferenceBuilder builder;
    std::vector<double> plain(static_cast<size_t>(kSize * kSize), 0.0);
    for (uint64_t k = 0; k < 3; ++k) {
        const QualityPlane plane = DiscPlane(offsets[k][0], offsets[k][1], 10 + k);
        ASSERT_TRUE(builder.Add(plane, ws));
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] += plane.values[i] / 3.0;
    }
    EXPECT_EQ(builder.count(), 3u);
    const QualityReference stacked = builder.Finish(ws);
    const std::vector<float> plainValues(plain.begin(), plain.end());
    const QualityReference smeared = MakeReference(plainValues.data(), kSize, kSize, kReferenceErosion, ws);
    const QualityPlane one = DiscPlane(0, 0, 20);
    const QualityReference single = MakeReference(one.values.data(), kSize, kSize, kReferenceErosion, ws);
    const auto detail = [](const QualityReference& r) { return r.squareSum / r.pixels; };
    EXPECT_GT(detail(stacked), 0.95 * detail(single));
    EXPECT_LT(detail(smeared), 0.8 * detail(single));
    // A sharp frame matches the stacked reference as well as one frame.
    EXPECT_GT(MatchReference(DiscPlane(0.3, 0.2, 30), stacked, ws).peak, 0.97);
}

TEST(TrackingQualityReference, PlanesThatCannotBeUsedAreRefused)
{
    QualityWorkspace ws;
    ReferenceBuilder builder;
    EXPECT_TRUE(builder.Finish(ws).empty());  // nothing added

    QualityPlane blank;
    blank.width = blank.height = kSize;
    blank.values.assign(static_cast<size_t>(kSize * kSize), 0.2f);
    EXPECT_FALSE(builder.Add(blank, ws));  // no object: not the one to align to
    EXPECT_EQ(builder.count(), 0u);

    const QualityPlane disc = DiscPlane(0, 0, 1);
    EXPECT_TRUE(builder.Add(disc, ws));
    QualityPlane small = disc;
    small.width -= 1;
    small.values.resize(static_cast<size_t>(small.width * small.height));
    EXPECT_FALSE(builder.Add(small, ws));
    EXPECT_EQ(builder.count(), 1u);

    const QualityReference ref = builder.Finish(ws);
    ASSERT_FALSE(ref.empty());
    EXPECT_FALSE(MatchReference(small, ref, ws).matched);
    EXPECT_FALSE(MatchReference(disc, QualityReference{}, ws).matched);
    EXPECT_TRUE(MatchReference(disc, ref, ws).matched);

    // A picture too small to keep any pixel kShiftReach inside its edges.
    const std::vector<float> tiny(64, 0.5f);
    EXPECT_TRUE(MakeReference(tiny.data(), 8, 8, 0, ws).empty());
}

TEST(TrackingQualityReference, MedianCloudFactorAndReferenceSize)
{
    EXPECT_EQ(MedianOf({}), 0.0);
    EXPECT_EQ(MedianOf({3.0}), 3.0);
    EXPECT_EQ(MedianOf({5.0, 1.0, 4.0}), 4.0);
    EXPECT_EQ(MedianOf({5.0, 1.0, 4.0, 2.0}), 3.0);

    struct Light {
        double b, median, want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Light c : {Light{2, 1, 1}, Light{1, 1, 1}, Light{0.5, 1, 0.25}, Light{0.9, 1, 0.81}, Light{0, 1, 0},
                          Light{-1, 1, 0}, Light{nan, 1, 0}, Light{0.5, 0, 1}, Light{0.5, nan, 1}}) {
        SCOPED_TRACE(std::to_string(c.b) + " of " + std::to_string(c.median));
        EXPECT_DOUBLE_EQ(CloudFactor(c.b, c.median), c.want);
    }

    struct Count {
        uint32_t frames, want;
    };
    for (const Count c : {Count{0, 0}, Count{1, 1}, Count{2, 2}, Count{3, 3}, Count{29, 3}, Count{35, 4},
                          Count{44, 4}, Count{45, 5}, Count{400, 40}, Count{4294967295u, 429496730u}}) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(ReferenceFrameCount(c.frames), c.want);
    }
}

}  // namespace
}  // namespace tessavo
