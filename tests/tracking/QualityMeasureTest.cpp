// What the frame-quality measure promises, checked on every sample layout
// with planet-like frames made by code (QualityScenes.h): sharper frames
// score higher in both passes, noise and cloud do not buy a frame a better
// place, a mosaic's colour pattern is not detail, 16-bit frames score as the
// 8-bit ones they were made from, and a blurred limb is not detail.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "QualityScenes.h"
#include "tracking/FrameQuality.h"
#include "tracking/FrameSharpness.h"
#include "tracking/QualityPlane.h"
#include "tracking/ReferenceBuilder.h"
#include "tracking/ReferenceMatch.h"

namespace tessavo {
namespace {

using test::Exposure;
using test::MakeTestFrame;
using test::SceneRecipe;
using test::TestFrame;

struct LayoutCase {
    const char* name;
    PixelLayout layout;
};

const LayoutCase kLayouts[] = {
    {"8-bit colour", PixelLayout::Bgr24()},
    {"8-bit mono", PixelLayout::Of(SampleKind::Mono, 1, 8)},
    {"16-bit mono", PixelLayout::Of(SampleKind::Mono, 2, 16)},
    {"8-bit mosaic", PixelLayout::Of(SampleKind::Mosaic, 1, 8)},
    {"16-bit mosaic", PixelLayout::Of(SampleKind::Mosaic, 2, 16)},
};

constexpr int32_t kSize = 240;

/// The banded disc 150 px across in a 240 px crop (a binned mosaic sees
/// it 75 px across), blurred by `blur` px, its centre moved by (cx, cy),
/// `disc` and `sky` bright; each scene rendered once.
const std::vector<double>& Scene(double blur, double cx = 0, double cy = 0, double disc = 0.7, double sky = 0.03)
{
    static std::map<std::tuple<double, double, double, double, double>, std::vector<double>> scenes;
    auto& scene = scenes[{blur, cx, cy, disc, sky}];
    if (scene.empty()) {
        SceneRecipe recipe;
        recipe.size = kSize;
        recipe.diameter = 150;
        recipe.blur = blur;
        recipe.centreX = cx;
        recipe.centreY = cy;
        recipe.disc = disc;
        recipe.sky = sky;
        scene = test::RenderScene(recipe);
    }
    return scene;
}

TestFrame Frame(const PixelLayout& layout, const std::vector<double>& scene, uint64_t noiseSeed,
                double noise = 0.004)
{
    Exposure exposure;
    exposure.noise = noise;
    exposure.noiseSeed = noiseSeed;
    return MakeTestFrame(scene, kSize, layout, exposure);
}

QualityPlane PlaneOf(const TestFrame& frame, MosaicLuminance mosaic)
{
    QualityPlane plane;
    FillQualityPlane(plane, frame.view, CropWindow{0, 0, frame.view.width, frame.view.height}, mosaic);
    return plane;
}

FrameSharpness PassOne(const TestFrame& frame, QualityWorkspace& ws)
{
    return MeasureSharpness(PlaneOf(frame, MosaicLuminance::Binned), ws);
}

double PassTwo(const TestFrame& frame, const QualityReference& ref, QualityWorkspace& ws)
{
    const ReferenceMatch match = MatchReference(PlaneOf(frame, MosaicLuminance::Sliding), ref, ws);
    EXPECT_TRUE(match.matched);
    return match.peak;
}

/// The reference of three sharp frames a little apart, as a run would make it.
QualityReference SharpReference(const PixelLayout& layout, QualityWorkspace& ws, uint32_t factor = 0)
{
    ReferenceBuilder builder;
    const double offsets[3][2] = {{0, 0}, {0.4, -0.3}, {-0.5, 0.6}};
    for (uint64_t k = 0; k < 3; ++k) {
        TestFrame frame = Frame(factor ? PixelLayout::Of(layout.kind, 1, 8) : layout,
                                Scene(1.0, offsets[k][0], offsets[k][1]), 100 + k);
        if (factor)
            frame = test::Widened(frame, layout, factor);
        EXPECT_TRUE(builder.Add(PlaneOf(frame, MosaicLuminance::Sliding), ws));
    }
    return builder.Finish(ws);
}

TEST(TrackingQualityMeasure, SharperFramesScoreHigherInBothPasses)
{
    QualityWorkspace ws;
    for (const LayoutCase& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const QualityReference ref = SharpReference(l.layout, ws);
        ASSERT_FALSE(ref.empty());
        double lastOne = 1e9, lastTwo = 1e9;
        for (double blur : {1.0, 1.6, 2.4}) {
            SCOPED_TRACE("blur " + std::to_string(blur));
            const TestFrame frame = Frame(l.layout, Scene(blur, 0.7, -1.2), 7);
            const FrameSharpness one = PassOne(frame, ws);
            ASSERT_TRUE(one.found);
            const double two = PassTwo(frame, ref, ws);
            EXPECT_LT(one.s1, lastOne);
            EXPECT_LT(two, lastTwo);
            lastOne = one.s1;
            lastTwo = two;
        }
        EXPECT_GT(lastTwo, 0.3);  // still the same planet
    }
}

TEST(TrackingQualityMeasure, NoiseAloneDoesNotRaisePassOne)
{
    QualityWorkspace ws;
    for (const LayoutCase& l : kLayouts) {
        SCOPED_TRACE(l.name);
        // The same frame with little noise and with a lot: enough that its
        // energy alone would make the noisy frame look sharper. (Binning
        // halves a mosaic's noise.) A bright sky and a dimmer disc, so that
        // no sample is clipped at 0 or at the top: a clipped sky would rise
        // with the noise and lower the brightness b.
        const double lot = l.layout.kind == SampleKind::Mosaic ? 0.07 : 0.04;
        const std::vector<double>& scene = Scene(1.6, 0, 0, 0.4, 0.25);
        const FrameSharpness quiet = PassOne(Frame(l.layout, scene, 3, 0.004), ws);
        const FrameSharpness noisy = PassOne(Frame(l.layout, scene, 4, lot), ws);
        const auto raw = [](const FrameSharpness& s) { return s.energy / (s.brightness * s.brightness); };
        EXPECT_GT(raw(noisy), 1.15 * raw(quiet));
        EXPECT_LT(noisy.s1, 1.03 * quiet.s1);
        EXPECT_GT(noisy.s1, 0.75 * quiet.s1);  // and the detail is still measured
        EXPECT_LT(noisy.snr, quiet.snr);
        EXPECT_LT(noisy.referenceRank(), quiet.referenceRank());
    }
}

TEST(TrackingQualityMeasure, CloudDoesNotRaiseTheFinalQuality)
{
    QualityWorkspace ws;
    for (const LayoutCase& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const QualityReference ref = SharpReference(l.layout, ws);
        // A run of clear frames and the same sky with the planet dimmed to
        // 60 % and to 85 %; the noise stays the sky's.
        std::vector<double> brightness;
        std::vector<FrameSharpness> one;
        std::vector<double> two;
        for (double disc : {0.7, 0.7, 0.7, 0.7, 0.7 * 0.6, 0.7 * 0.85}) {
            const TestFrame frame = Frame(l.layout, Scene(1.2, 0, 0, disc), 20 + one.size());
            one.push_back(PassOne(frame, ws));
            two.push_back(PassTwo(frame, ref, ws));
            brightness.push_back(one.back().brightness);
        }
        const double median = MedianOf(brightness);
        for (size_t dim : {4u, 5u}) {
            SCOPED_TRACE(dim == 4 ? "60 %" : "85 %");
            const double light = CloudFactor(one[dim].brightness, median);
            EXPECT_NEAR(light, dim == 4 ? 0.36 : 0.7225, 0.05);
            for (size_t clear = 0; clear < 4; ++clear) {
                const double clearLight = CloudFactor(one[clear].brightness, median);
                EXPECT_LT(OnePassQuality(one[dim].s1, light), OnePassQuality(one[clear].s1, clearLight));
                EXPECT_LT(TwoPassQuality(two[dim], light), TwoPassQuality(two[clear], clearLight));
            }
        }
    }
}

TEST(TrackingQualityMeasure, AMosaicsColourPatternIsNotDetail)
{
    // A featureless disc of a strong colour: as a mosaic every sample of the
    // disc differs from its neighbours, as mono none does.
    SceneRecipe recipe;
    recipe.size = kSize;
    recipe.diameter = 150;
    recipe.detail = false;
    const std::vector<double> scene = test::RenderScene(recipe);
    Exposure exposure;
    exposure.noise = 0;
    exposure.gain[0] = 0.25;  // B
    exposure.gain[1] = 0.9;   // G
    exposure.gain[2] = 0.55;  // R
    QualityWorkspace ws;
    for (uint8_t bytes : {1, 2}) {
        SCOPED_TRACE(bytes == 1 ? "8-bit" : "16-bit");
        const uint8_t bits = bytes == 1 ? 8 : 16;
        const TestFrame mosaic =
            MakeTestFrame(scene, kSize, PixelLayout::Of(SampleKind::Mosaic, bytes, bits), exposure);
        const TestFrame mono =
            MakeTestFrame(scene, kSize, PixelLayout::Of(SampleKind::Mono, bytes, bits), exposure);
        const FrameSharpness binned = PassOne(mosaic, ws);
        const FrameSharpness grey = PassOne(mono, ws);
        const FrameSharpness sliding = MeasureSharpness(PlaneOf(mosaic, MosaicLuminance::Sliding), ws);
        ASSERT_TRUE(binned.found);
        EXPECT_LT(binned.s1, 2e-5);
        EXPECT_LT(sliding.s1, 2e-5);
        EXPECT_NEAR(binned.s1, grey.s1, 2e-5);
        EXPECT_LT(binned.noiseVariance, 1e-6);
        EXPECT_LT(sliding.noiseVariance, 1e-6);
        // The same samples taken for a grey picture: the pattern is there,
        // seen as strong noise (the smoothing removes it from D, but the
        // noise estimate would then bury any real detail).
        DibView raw = mosaic.view;
        raw.layout.kind = SampleKind::Mono;
        QualityPlane rawPlane;
        FillQualityPlane(rawPlane, raw, CropWindow{0, 0, kSize, kSize});
        EXPECT_GT(MeasureSharpness(rawPlane, ws).noiseVariance, 1e-3);
    }
}

TEST(TrackingQualityMeasure, SixteenBitFramesScoreAsTheEightBitFramesTheyWidened)
{
    struct WideCase {
        const char* name;
        SampleKind kind;
        uint8_t bits;
        uint32_t factor;
    };
    const WideCase cases[] = {
        {"colour × 257", SampleKind::Colour, 16, 257},        {"mono × 257", SampleKind::Mono, 16, 257},
        {"mono × 16, 12 bits", SampleKind::Mono, 12, 16},     {"mosaic × 257", SampleKind::Mosaic, 16, 257},
        {"mosaic × 16, 12 bits", SampleKind::Mosaic, 12, 16},
    };
    QualityWorkspace ws;
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelLayout narrowLayout = PixelLayout::Of(c.kind, 1, 8);
        const PixelLayout wideLayout = PixelLayout::Of(c.kind, 2, c.bits);
        const TestFrame narrow = Frame(narrowLayout, Scene(1.6, 0.3, 0.8), 41, 0.01);
        const TestFrame wide = test::Widened(narrow, wideLayout, c.factor);
        const FrameSharpness a = PassOne(narrow, ws), b = PassOne(wide, ws);
        ASSERT_TRUE(a.found);
        EXPECT_NEAR(b.s1 / a.s1, 1.0, 1e-4);
        EXPECT_NEAR(b.snr, a.snr, 1e-5);
        // The plane's scale is the layout's largest sample: 255 × 16 of
        // 4095 at 12 bits.
        EXPECT_NEAR(b.brightness / a.brightness, c.factor * 255.0 / ((1u << c.bits) - 1), 1e-5);
        const QualityReference refNarrow = SharpReference(narrowLayout, ws);
        const QualityReference refWide = SharpReference(wideLayout, ws, c.factor);
        EXPECT_NEAR(PassTwo(wide, refWide, ws), PassTwo(narrow, refNarrow, ws), 1e-5);
    }
}

TEST(TrackingQualityMeasure, TheLimbOfAFeaturelessBlurredDiscIsNotDetail)
{
    // A 60 px disc (120 px in a mosaic, which bins it to 60): with its limb
    // in the mask, blur would pass for detail about as strong as a real
    // planet's at its worst.
    QualityWorkspace ws;
    for (const LayoutCase& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const int32_t scale = l.layout.kind == SampleKind::Mosaic ? 2 : 1;
        SceneRecipe recipe;
        recipe.size = 120 * scale;
        recipe.diameter = 60 * scale;
        recipe.detail = false;
        Exposure exposure;
        exposure.noise = 0.002;
        double detailed = 0, worstFlat = 0;
        for (double blur : {0.5, 1.0, 2.0, 3.0, 4.5}) {
            SCOPED_TRACE("blur " + std::to_string(blur));
            recipe.blur = blur * scale;
            recipe.detail = false;
            const FrameSharpness flat =
                MeasureSharpness(PlaneOf(MakeTestFrame(test::RenderScene(recipe), recipe.size, l.layout, exposure),
                                         MosaicLuminance::Binned),
                                 ws);
            ASSERT_TRUE(flat.found);
            EXPECT_LT(flat.s1, 1e-4);  // eroded by 6 px instead of 10: about 7e-4
            worstFlat = std::max(worstFlat, flat.s1);
            if (blur == 3.0) {
                recipe.detail = true;
                detailed = MeasureSharpness(PlaneOf(MakeTestFrame(test::RenderScene(recipe), recipe.size, l.layout,
                                                                  exposure),
                                                    MosaicLuminance::Binned),
                                            ws)
                               .s1;
            }
        }
        // The same disc with detail, at the worst blur but one.
        EXPECT_GT(detailed, 5 * worstFlat);
    }
}

}  // namespace
}  // namespace tessavo
