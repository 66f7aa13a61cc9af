// Where the planet lands in the crops of whole runs: make-sample captures with
// their true centres, run through tessavo-cli, the output read back. Every
// written crop must be the frame's pixels at the place its centre gives,
// and the true centre must sit on the crop's middle and stay there.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "DecodedVideo.h"
#include "TextFiles.h"
#include "TempDir.h"
#include "frame/PackedDib.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

using test::DecodedFrame;

/// Runs `args`; its exit code, its outputs appended to `log`.
int RunLogged(std::vector<std::string> args, std::string& log)
{
    const test::ChildResult run = test::Run(std::move(args));
    log += run.out + run.err;
    return run.exitCode;
}

std::vector<std::vector<std::string>> Csv(const fs::path& path) { return test::ReadCsv(path); }

/// The crop the rules prescribe, worked out here independently: columns
/// cx − (w − 1) / 2 … + w − 1 and the same for rows, each frame pixel at its
/// own place, black where the window leaves the frame.
DecodedFrame ExpectedCrop(const DecodedFrame& frame, int32_t cx, int32_t cy, int32_t w, int32_t h)
{
    DecodedFrame crop{w, h, 3, std::vector<uint8_t>(3 * size_t(w) * size_t(h), 0)};
    const int32_t left = cx - (w - 1) / 2, top = cy - (h - 1) / 2;
    for (int32_t dy = 0; dy < h; ++dy)
        for (int32_t dx = 0; dx < w; ++dx) {
            const int32_t x = left + dx, y = top + dy;
            if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
                std::copy_n(frame.at(x, y), 3, crop.bytes.begin() + 3 * (size_t(dy) * w + dx));
        }
    return crop;
}

class Centring : public ::testing::Test {
protected:
    /// make-sample with extra options, typed as text; returns the AVI's path.
    fs::path Sample(const std::string& name, const std::string& options)
    {
        const fs::path avi = dir_ / (name + ".avi");
        std::vector<std::string> args = test::Words(options);
        args.insert(args.begin(), {MAKE_SAMPLE, "-o", avi.string()});
        std::string log;
        EXPECT_EQ(RunLogged(args, log), 0) << log;
        return avi;
    }

    /// tessavo-cli on `input`, output stem `stem`; true when it succeeded.
    bool Cli(const fs::path& input, const fs::path& stem, std::vector<std::string> options)
    {
        options.insert(options.begin(), {TESSAVO_CLI, input.string(), "-q", "-o", stem.string()});
        std::string log;
        const int code = RunLogged(options, log);
        EXPECT_EQ(code, 0) << log;
        return code == 0;
    }

    test::TempDir scratch_;
    const fs::path dir_ = scratch_.path();
};

struct CentringCase {
    const char* name;
    int width, height, diameter;
    int crop;
    int direction;  ///< degrees: 45 up-right, 135 up-left, 225 down-left, 315 down-right
};

TEST_F(Centring, TheTrueCentreSitsOnTheCropsMiddleAndStaysThere)
{
    // Planets of 40 and 70 pixels, crops of 0.8, 1.2 and 2 diameters, drift
    // toward each corner; and a crop of a third of a 120-pixel planet, whose
    // search window lies inside the planet.
    std::vector<CentringCase> cases;
    for (const auto& [diameter, crops] :
         {std::pair{40, std::array{32, 48, 80}}, std::pair{70, std::array{56, 84, 140}}})
        for (int crop : crops)
            for (int direction : {45, 135, 225, 315})
                cases.push_back({"", 240, 200, diameter, crop, direction});
    cases.push_back({"crop 40 on a 120-pixel planet", 320, 240, 120, 40, 225});
    cases.push_back({"crop 40 on a 120-pixel planet", 320, 240, 120, 40, 45});

    constexpr int kFrames = 30;
    for (const CentringCase& c : cases) {
        const std::string label = "planet " + std::to_string(c.diameter) + ", crop " + std::to_string(c.crop) +
                                  ", drift " + std::to_string(c.direction) + "°";
        SCOPED_TRACE(label);
        const fs::path avi =
            Sample("sample", "--width " + std::to_string(c.width) + " --height " + std::to_string(c.height) +
                                 " --frames " + std::to_string(kFrames) + " --diameter " +
                                 std::to_string(c.diameter) + " --drift-direction " + std::to_string(c.direction) +
                                 " --drift-speed 0.7");
        const fs::path csv = dir_ / "frames.csv";
        const std::string size = std::to_string(c.crop);
        ASSERT_TRUE(
            Cli(avi, dir_ / "out", {"--crop-width", size, "--crop-height", size, "--frames-csv", csv.string()}));
        const auto truth = Csv(dir_ / "sample_truth.csv");
        const auto tracked = Csv(csv);
        const std::vector<DecodedFrame> input = test::DecodeVideo(avi);
        const std::vector<DecodedFrame> output = test::DecodeVideo(dir_ / "out.avi");
        ASSERT_EQ(truth.size(), size_t(kFrames));
        ASSERT_EQ(tracked.size(), size_t(kFrames));
        ASSERT_EQ(input.size(), size_t(kFrames));
        ASSERT_EQ(output.size(), size_t(kFrames)) << "no frame is dropped without the drop options";

        // Where the true centre lies in the crop, against the crop's middle.
        const double middle = (c.crop - 1) / 2.0;
        double sumX = 0, sumY = 0, sumDistance = 0;
        int clear = 0;
        std::optional<std::pair<double, double>> previous;
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const int32_t cx = std::stoi(tracked[i][1]), cy = std::stoi(tracked[i][2]);
            const DecodedFrame expected = ExpectedCrop(input[i], cx, cy, c.crop, c.crop);
            ASSERT_EQ(output[i].width, c.crop);
            ASSERT_TRUE(output[i].bytes == expected.bytes) << "the crop is not the frame's pixels at their place";
            const double dx = std::stod(truth[i][1]) - (cx - (c.crop - 1) / 2) - middle;
            const double dy = std::stod(truth[i][2]) - (cy - (c.crop - 1) / 2) - middle;
            if (truth[i][3] == "1") {
                // Behind a cloud there may be no planet to centre on: the
                // crop stays where it was a few frames before, never at the
                // frame's corner, so a stacker aligning on it is not thrown.
                EXPECT_LE(std::hypot(dx, dy), 6.0) << "a clouded frame's crop left the planet";
                continue;
            }
            sumX += dx;
            sumY += dy;
            sumDistance += std::hypot(dx, dy);
            ++clear;
            if (previous) {
                EXPECT_LE(std::abs(dx - previous->first), 3.0) << "the crop jumped";
                EXPECT_LE(std::abs(dy - previous->second), 3.0) << "the crop jumped";
            }
            previous = std::pair{dx, dy};
        }
        ASSERT_GT(clear, kFrames / 2);
        EXPECT_LE(sumDistance / clear, 1.0) << "mean offset (" << sumX / clear << ", " << sumY / clear << ")";
    }
}

TEST_F(Centring, FullFrameModeWritesEveryFrameUnchanged)
{
    // Odd sizes too: the crop takes the frame's size as it is, not the typed one.
    for (const auto& [width, height] : {std::pair{96, 64}, std::pair{75, 49}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const fs::path avi = Sample("whole", "--width " + std::to_string(width) + " --height " +
                                                 std::to_string(height) + " --frames 6");
        ASSERT_TRUE(Cli(avi, dir_ / "full", {"--full-frame", "--crop-width", "40", "--crop-height", "40"}));
        const std::vector<DecodedFrame> input = test::DecodeVideo(avi);
        const std::vector<DecodedFrame> output = test::DecodeVideo(dir_ / "full.avi");
        ASSERT_EQ(output.size(), input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            EXPECT_EQ(output[i].width, width);
            EXPECT_EQ(output[i].height, height);
            EXPECT_TRUE(output[i].bytes == input[i].bytes) << "frame " << i;
        }

        // The same frames as a folder of PNGs: the first picture gives the size.
        const fs::path folder = dir_ / "pictures";
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string log;
        ASSERT_EQ(RunLogged({"ffmpeg", "-v", "error", "-i", avi.string(), (folder / "img%02d.png").string()}, log),
                  0)
            << log;
        ASSERT_TRUE(Cli(folder, dir_ / "folder", {"--full-frame", "--crop-width", "40", "--crop-height", "40"}));
        const std::vector<DecodedFrame> fromFolder = test::DecodeVideo(dir_ / "folder.avi");
        ASSERT_EQ(fromFolder.size(), input.size());
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_TRUE(fromFolder[i].bytes == input[i].bytes) << "folder frame " << i;
    }
}

}  // namespace
}  // namespace tessavo
