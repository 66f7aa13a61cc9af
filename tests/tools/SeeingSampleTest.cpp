// make-sample's seeing model: the truth of quality orders frames as the
// seeing orders them, and the captures written with it are flagged, dimmed
// and reproducible as their truth CSV says. (Without --seeing, the goldens
// hold make-sample's output to its old bytes.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "TextFiles.h"
#include "sample/Seeing.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;
using sample::PlanetKind;
using sample::SeeingModel;
using sample::SeeingSettings;
using sample::SeeingState;

/// The quality of the first frame of a fresh model under `state`.
double QualityUnder(const SeeingState& state, PlanetKind planet = PlanetKind::Jupiter)
{
    SeeingModel model(SeeingSettings{planet, planet == PlanetKind::Jupiter ? 60.0 : 120.0,
                                     planet == PlanetKind::Jupiter ? 64 : 192, 3, 1});
    std::vector<double> light[3];
    return model.Next(state, 0, 0, light);
}

SeeingState Blur(double strehl, double halo, double warp = 0)
{
    SeeingState s;
    s.strehl = strehl;
    s.haloSigma = halo;
    s.warpRms = warp;
    return s;
}

TEST(SeeingModelTest, QualityFallsAsTheCoreWeakensTheHaloWidensOrTheWarpGrows)
{
    // Each row's states worsen from left to right.
    struct Case {
        const char* what;
        PlanetKind planet;
        std::vector<SeeingState> states;
    };
    const Case cases[] = {
        {"blur, jupiter", PlanetKind::Jupiter, {Blur(1, 2), Blur(0.6, 2), Blur(0.3, 3.1), Blur(0.05, 4.5)}},
        {"warp, jupiter", PlanetKind::Jupiter, {Blur(0.6, 2, 0.3), Blur(0.6, 2, 1), Blur(0.6, 2, 2)}},
        {"blur, crescent", PlanetKind::Crescent, {Blur(1, 2), Blur(0.6, 2), Blur(0.05, 4.5)}},
        {"warp, crescent", PlanetKind::Crescent, {Blur(0.6, 2, 0.3), Blur(0.6, 2, 2)}},
    };
    for (const Case& c : cases) {
        std::vector<double> q;
        for (const SeeingState& s : c.states)
            q.push_back(QualityUnder(s, c.planet));
        for (size_t i = 1; i < q.size(); ++i)
            EXPECT_LT(q[i], q[i - 1]) << c.what << ", state " << i;
        EXPECT_GT(q.back(), 0) << c.what;
    }
    // Light all in the core is the perfect frame itself.
    EXPECT_NEAR(QualityUnder(Blur(1, 2)), 1.0, 1e-9);
}

TEST(SeeingModelTest, TheShiftMovesTheLightAndLeavesTheQuality)
{
    SeeingModel still(SeeingSettings{PlanetKind::Jupiter, 40, 64, 11, 1});
    SeeingModel moved(SeeingSettings{PlanetKind::Jupiter, 40, 64, 11, 1});
    std::vector<double> a[3], b[3];
    const double qa = still.Next(Blur(0.4, 3, 1), 0, 0, a);
    const double qb = moved.Next(Blur(0.4, 3, 1), 0.4, -0.3, b);
    EXPECT_NEAR(qa, qb, 1e-12);
    const auto centroid = [](const std::vector<double>& light, bool rows) {
        double sum = 0, moment = 0;
        for (size_t p = 0; p < light.size(); ++p) {
            sum += light[p];
            moment += light[p] * double(rows ? p / 128 : p % 128);
        }
        return moment / sum;
    };
    EXPECT_NEAR(centroid(b[0], true) - centroid(a[0], true), 0.4, 0.01);
    EXPECT_NEAR(centroid(b[0], false) - centroid(a[0], false), -0.3, 0.01);
}

class SeeingSampleTest : public ::testing::Test {
protected:
    /// make-sample writing `name` (an 8-bit mono SER capture) with `options`
    /// and `size`; its truth rows.
    std::vector<std::vector<std::string>> Make(
        const std::string& name, const std::string& options,
        const std::string& size = "--width 200 --height 180 --frames 60 --diameter 48")
    {
        std::vector<std::string> args = test::Words("--colour mono --bits 8 " + size + " " + options);
        args.insert(args.begin(), {MAKE_SAMPLE, "-o", (dir_ / name).string()});
        const test::ChildResult made = test::Run(args);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const fs::path truth = dir_ / (fs::path(name).stem().string() + "_truth.csv");
        EXPECT_EQ(test::Lines(test::ReadText(truth)).at(0), "frame,centerX,centerY,clouded,quality,cloudFactor");
        return test::ReadCsv(truth);
    }
    std::string Bytes(const std::string& name) const { return test::ReadText(dir_ / name); }

    test::TempDir scratch_;
    const fs::path dir_ = scratch_.path();
};

TEST_F(SeeingSampleTest, CloudyFramesAreFlaggedAndDimmedAndTheirQualityIsTheSkysAlone)
{
    const auto rows = Make("full.ser", "--seeing full --seed 4");
    const auto clear = Make("clear.ser", "--seeing full --seed 4 --no-clouds");
    ASSERT_EQ(rows.size(), 60u);
    ASSERT_EQ(clear.size(), 60u);
    // The planet's light per frame, the sky's 6 ADU a pixel taken off; the
    // frame's bytes.
    const size_t frameBytes = 200 * 180;
    const auto frames = [&](const std::string& name, std::vector<double>& light, std::vector<std::string>& bytes) {
        const std::string ser = Bytes(name);
        ASSERT_EQ(ser.size(), 178 + 60 * frameBytes + 60 * 8);
        for (size_t f = 0; f < 60; ++f) {
            bytes.push_back(ser.substr(178 + f * frameBytes, frameBytes));
            light.push_back(std::accumulate(bytes.back().begin(), bytes.back().end(), 0.0,
                                            [](double sum, char b) { return sum + double(uint8_t(b)) - 6.0; }));
        }
    };
    std::vector<double> light, clearLight;
    std::vector<std::string> bytes, clearBytes;
    frames("full.ser", light, bytes);
    frames("clear.ser", clearLight, clearBytes);
    int cloudy = 0;
    for (size_t f = 0; f < 60; ++f) {
        const bool flagged = rows[f][3] == "1";
        const double factor = std::stod(rows[f][5]);
        EXPECT_EQ(flagged, factor < 1) << "frame " << f;
        EXPECT_EQ(clear[f][3], "0");
        // Cloud dims the light and nothing else: the same truth, the same
        // clear frames, the cloudy ones dimmed by their factor.
        EXPECT_EQ(rows[f][4], clear[f][4]) << "frame " << f;
        if (flagged)
            EXPECT_NEAR(light[f] / clearLight[f], factor, 0.01) << "frame " << f;
        else
            EXPECT_EQ(bytes[f], clearBytes[f]) << "frame " << f;
        cloudy += flagged;
    }
    EXPECT_GT(cloudy, 0) << "seed 4 has cloud in its first 60 frames";
}

TEST_F(SeeingSampleTest, WarpingLowersEveryFramesQualityBelowItsBlurAlone)
{
    const auto blur = Make("blur.ser", "--seeing blur --seed 9");
    const auto full = Make("full.ser", "--seeing full --seed 9");
    ASSERT_EQ(blur.size(), full.size());
    for (size_t f = 0; f < blur.size(); ++f) {
        EXPECT_LT(std::stod(full[f][4]), std::stod(blur[f][4])) << "frame " << f;
        EXPECT_GT(std::stod(blur[f][4]), 0.5) << "frame " << f;
    }
}

TEST_F(SeeingSampleTest, TheSameSeedGivesTheSameCaptureAndAnotherSeedAnother)
{
    const std::string size = "--diameter 120 --width 200 --height 180 --frames 6";
    const auto a = Make("a.ser", "--seeing full --planet crescent --seed 2", size);
    const auto b = Make("b.ser", "--seeing full --planet crescent --seed 2", size);
    const auto c = Make("c.ser", "--seeing full --planet crescent --seed 3", size);
    EXPECT_EQ(Bytes("a.ser"), Bytes("b.ser"));
    EXPECT_EQ(a, b);
    EXPECT_NE(Bytes("a.ser"), Bytes("c.ser"));
    EXPECT_NE(a[0][4], c[0][4]);
}

TEST_F(SeeingSampleTest, OptionsOutsideTheModelAreRefused)
{
    const char* const refused[] = {
        "--diameter 48 --planet crescent",                // a planet with detail needs seeing
        "--diameter 48 --seeing fog",                     // no such seeing
        "--diameter 48 --seeing full --planet saturn",    // no such planet
        "--diameter 400 --seeing full",                   // beyond the model's canvas
        "--diameter 48 --seeing full --planet crescent",  // too thin a crescent to measure
    };
    for (const char* options : refused) {
        std::vector<std::string> args = test::Words(std::string("--width 128 --height 112 --frames 2 ") + options);
        args.insert(args.begin(), {MAKE_SAMPLE, "-o", (dir_ / "x.avi").string()});
        const test::ChildResult made = test::Run(args);
        EXPECT_EQ(made.exitCode, 1) << options;
        EXPECT_NE(made.err.find("make-sample: "), std::string::npos) << options << ": " << made.err;
    }
}

}  // namespace
}  // namespace tessavo
