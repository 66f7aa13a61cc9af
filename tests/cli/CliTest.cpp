// tessavo-cli end to end: samples made by make-sample in the test itself,
// outputs read back through FFmpeg.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Child.h"
#include "DecodedVideo.h"
#include "TextFiles.h"
#include "TempDir.h"
#include "frame/PackedDib.h"
#include "tracking/Crop.h"
#include "video/Media.h"
#include "video/ser/SerReader.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

using test::ChildResult;
using test::ReadCsv;

// Returns a whole file as one string, so the tests can check that a file stayed unchanged or that
// two runs wrote the same output.
std::string ReadAll(const fs::path& path) { return test::ReadText(path); }

// Gives each test its own scratch folder. Every sample, CSV, report and output of a test is
// written under dir_, so tests never see each other's files.
class CliTest : public ::testing::Test {
protected:
    // Runs any program, such as ffmpeg, with no program path added.
    static ChildResult Run(std::vector<std::string> args) { return test::Run(std::move(args)); }
    // Lets callers pass only tessavo-cli's arguments. The binary's path is put in front, where the
    // child expects its program name.
    static ChildResult Cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), TESSAVO_CLI);
        return test::Run(std::move(args));
    }
    /// make-sample writing `path`, with `options` typed as text.
    static ChildResult MakeSample(const fs::path& path, const std::string& options)
    {
        std::vector<std::string> args = test::Words(options);
        // The program, -o and the sample's path go first, and the typed options follow.
        args.insert(args.begin(), {MAKE_SAMPLE, "-o", path.string()});
        return test::Run(std::move(args));
    }

    /// A sample of `frames` frames of width × height; returns its path.
    fs::path Sample(int width, int height, int frames, int seed = 7, const std::string& name = "sample.avi")
    {
        // The sample is written into the scratch folder. make-sample also writes a truth CSV
        // beside it, named stem_truth.csv, for example sample_truth.csv for sample.avi.
        const fs::path avi = dir_ / name;
        const ChildResult made =
            MakeSample(avi, "--width " + std::to_string(width) + " --height " + std::to_string(height) +
                                " --frames " + std::to_string(frames) + " --seed " + std::to_string(seed));
        // An EXPECT rather than an ASSERT, because an ASSERT cannot be used in a function that
        // returns a value. If make-sample fails, the path is still returned and the caller's later
        // checks fail.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return avi;
    }

    // One vector of fields per row. In the frames CSV, field 0 is the frame index, 1 and 2 are the
    // tracked centre and 5 is the drop flag. In a truth CSV, 1 and 2 are the true centre and 3 is
    // the cloud flag.
    static std::vector<std::vector<std::string>> Csv(const fs::path& path) { return ReadCsv(path); }

    // scratch_ is declared before dir_, so it is built before dir_ copies its path. Swapping the
    // two would read the path of an unbuilt object.
    test::TempDir scratch_;
    const fs::path dir_ = scratch_.path();
};

// The full pipeline on one AVI: tracking against the truth, dropping the clouded frames with
// --drop-on-fall, and checking each written crop's pixels. The search factor is typed "2,0", with
// a decimal comma.
TEST_F(CliTest, TracksTheTrueCentreDropsTheCloudedFramesAndWritesTheCrops)
{
    const fs::path avi = Sample(320, 240, 80);
    const fs::path csv = dir_ / "frames.csv";
    // The disc is 60 pixels across; a search factor of 2 gives a search
    // window that holds all of it.
    const ChildResult run = Cli({avi.string(), "--crop-width", "80", "--crop-height", "80", "--search-factor",
                                 "2,0", "--drop-on-fall", "-q", "--frames-csv", csv.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Without -q the summary lines are still printed to stdout, and the test looks for them there.
    EXPECT_NE(run.out.find("result: AVI created"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frames processed: 80 of 80"), std::string::npos) << run.out;

    const auto truth = Csv(dir_ / "sample_truth.csv");
    const auto frames = Csv(csv);
    // The frames CSV has one row for each input frame, dropped ones included. This is why its rows
    // line up with the truth rows by index.
    ASSERT_EQ(frames.size(), 80u);
    ASSERT_EQ(truth.size(), 80u);
    int clouded = 0, dropped = 0;
    std::vector<size_t> kept;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + frames[i][0]);
        EXPECT_EQ(frames[i][0], std::to_string(i));
        // Frames are compared one by one in both directions: no clear frame may be dropped, and no
        // clouded frame may be kept.
        EXPECT_EQ(frames[i][5], truth[i][3]);  // dropped exactly when clouded
        clouded += truth[i][3] == "1";
        dropped += frames[i][5] == "1";
        // A dropped frame has no crop in the output, so it is left out of both the centre check
        // and the list of written frames.
        if (frames[i][5] == "1")
            continue;
        // The indices are pushed in ascending order. The pixel check below relies on this to pair
        // output frame k with source frame kept[k].
        kept.push_back(i);
        // The integer centroid truncates a mean that noise moves a little.
        EXPECT_NEAR(std::stoi(frames[i][1]), std::stod(truth[i][1]), 1.6);
        EXPECT_NEAR(std::stoi(frames[i][2]), std::stod(truth[i][2]), 1.6);
    }
    // Without any clouded frame, the drop comparison above would pass trivially.
    EXPECT_GT(clouded, 0) << "the sample should have clouded frames";
    // The count in the summary must equal the drops recorded in the CSV.
    EXPECT_NE(run.out.find("frames dropped: " + std::to_string(dropped)), std::string::npos);

    // The output holds one 80 × 80 crop per kept frame, cut at the tracked
    // centre from the source frame.
    const auto output = test::DecodeVideo(dir_ / "sample_crop.avi");
    // Exactly one output frame for each kept frame, as a count and in order.
    ASSERT_EQ(output.size(), kept.size());
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output[0].width, 80);
    EXPECT_EQ(output[0].height, 80);
    // Reads the source through the library's own media backend. Each expected crop is rebuilt with
    // PlaceCrop and CutCrops from the centre in the CSV, and then compared with what FFmpeg
    // decodes from the output.
    auto source = MakeMediaBackend()->OpenVideoSource(avi.string());
    // The frame decoder is opened once, before the loop that reads frames.
    source->OpenFrameDecoder();
    size_t written = 0;
    // i walks the source frames and written walks the output frames. The loop stops as soon as
    // every kept frame has been matched.
    for (uint32_t i = 0; i < 80 && written < kept.size(); ++i) {
        const std::optional<DibView> frame = source->readFrame(i);
        ASSERT_TRUE(frame);
        // Skipped frames are still read, so the source keeps being read in order.
        if (i != kept[written])
            continue;
        // The centre comes from the CSV; the crop is 80 × 80 and bounded by this frame's size.
        const auto rect = PlaceCrop(CropRequest{std::stoi(frames[i][1]), std::stoi(frames[i][2]), false, 80, 80,
                                                false, false, frame->width, frame->height});
        ASSERT_TRUE(rect);
        // In colour mode only the first cut crop is used.
        const PackedDib crop = std::move(CutCrops(*frame, *rect, ChannelMode::ColourMode, 80, 80)[0]);
        std::vector<uint8_t> expected;
        // 240 bytes per row is 80 pixels × 3 bytes. Copying row by row leaves out any stride
        // padding, so the result matches the packed bytes that DecodeVideo returns.
        for (int32_t y = 0; y < 80; ++y)
            expected.insert(expected.end(), crop.view().row(y), crop.view().row(y) + 240);
        EXPECT_EQ(output[written].bytes, expected) << "written frame " << written;
        ++written;
    }
}

// Each SER sample format: mono, Bayer and RGB, at 8 to 16 bits. Written back as SER, the crops
// must keep their layout, the header's observer and every kept frame's timestamp.
TEST_F(CliTest, SerCapturesOfEverySampleFormatLandCentredAndStayInTheirFormat)
{
    struct Case {
        const char* colour;
        int bits;
    };
    for (const Case c : {Case{"mono", 8}, Case{"rggb", 8}, Case{"mono", 12}, Case{"gbrg", 16}, Case{"rgb", 16}}) {
        // For example "gbrg16". This name is the stem of the capture, its CSV, its truth file and
        // its crop output.
        const std::string name = std::string(c.colour) + std::to_string(c.bits);
        SCOPED_TRACE(name);
        const fs::path ser = dir_ / (name + ".ser");
        const ChildResult made =
            MakeSample(ser, std::string("--colour ") + c.colour + " --bits " + std::to_string(c.bits) +
                                " --width 200 --height 150 --frames 30 --seed 3");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const fs::path csv = dir_ / (name + ".csv");
        // --codec ser keeps the capture's own format instead of converting it for an AVI.
        const ChildResult run = Cli({ser.string(), "--crop-width", "60", "--crop-height", "50", "--search-factor",
                                     "2", "--drop-on-fall", "--codec", "ser", "-q", "--frames-csv", csv.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const auto truth = Csv(dir_ / (name + "_truth.csv"));
        const auto frames = Csv(csv);
        ASSERT_EQ(frames.size(), 30u);
        std::vector<uint32_t> kept;
        for (size_t i = 0; i < frames.size(); ++i) {
            // As in the AVI test, a frame is dropped exactly when the truth marks it clouded.
            EXPECT_EQ(frames[i][5], truth[i][3]) << "frame " << i;  // dropped exactly when clouded
            if (frames[i][5] == "1")
                continue;
            kept.push_back(uint32_t(i));
            EXPECT_NEAR(std::stoi(frames[i][1]), std::stod(truth[i][1]), 1.6) << "frame " << i;
            EXPECT_NEAR(std::stoi(frames[i][2]), std::stod(truth[i][2]), 1.6) << "frame " << i;
        }
        // The crops keep the capture's samples, and each its frame's time.
        SerReader input(ser.string());
        SerReader output((dir_ / (name + "_crop.ser")).string());
        // The crops keep the capture's sample layout, whatever its depth or mosaic.
        EXPECT_EQ(output.layout(), input.layout());
        // The observer field comes from the input's header, here the name make-sample writes.
        EXPECT_EQ(output.header().observer, "make-sample");
        // Dropped frames are not written, so the output holds only the kept ones.
        ASSERT_EQ(output.wholeFrames(), kept.size());
        // The per-frame timestamps live in the trailer, which must be present for frameTime below.
        ASSERT_TRUE(output.hasTrailer());
        // Written frame k came from input frame kept[k], so it must carry that frame's time and
        // not its own position.
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(output.frameTime(uint32_t(k)), input.frameTime(kept[k])) << "written frame " << k;
    }
}

// Two parts. First, picture codecs with --per-channel write one folder of numbered TIFFs for each
// plane. Second, a SER whose header claims more bits than its samples use gets its depth measured
// and reported.
TEST_F(CliTest, PictureCodecsWriteAFolderPerPlaneAndAClaimedDepthIsMeasuredAndSaid)
{
    // Per channel: one folder a plane, each named after it, one picture a
    // kept frame.
    const fs::path avi = Sample(120, 90, 6);
    const ChildResult run = Cli({avi.string(), "--per-channel", "--codec", "tiff", "--crop-width", "40",
                                 "--crop-height", "30", "-o", (dir_ / "crop").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each folder's name is the stem plus the plane's letter, for example "cropr" for red.
    for (const char* plane : {"r", "g", "b"}) {
        const fs::path folder = dir_ / (std::string("crop") + plane);
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        // Pictures are numbered from 1 with five digits, like cropr_00001.tif. The literal "0000"
        // plus a single digit covers only the six frames here.
        for (int k = 1; k <= 6; ++k)
            EXPECT_TRUE(fs::exists(folder / ("crop" + std::string(plane) + "_0000" + std::to_string(k) + ".tif")))
                << plane << k;
        // Exactly six entries, so nothing beyond one picture per frame is written.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
    }
    EXPECT_NE(run.out.find("result: Pictures created"), std::string::npos) << run.out;

    // A 12-bit capture whose header claims 16 bits.
    const fs::path ser = dir_ / "claims16.ser";
    // Mono samples that use only 12 bits, written with a truthful header that is patched just
    // below.
    ASSERT_EQ(MakeSample(ser, "--colour mono --bits 12 --width 80 --height 60 --frames 10").exitCode, 0);
    {
        // Opened for reading and writing, so the header is patched in place without truncating the
        // file.
        std::fstream file(ser, std::ios::in | std::ios::out | std::ios::binary);
        // Writes the bytes 16, 0, 0, 0 at offset 34. As the comment above says, the header then
        // claims 16 bits.
        file.seekp(34);
        const char sixteen[4] = {16, 0, 0, 0};
        file.write(sixteen, 4);
    }
    const ChildResult measured = Cli({ser.string(), "--crop-width", "40", "--crop-height", "30"});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    // The message must give the measured depth, how many frames were measured, and the header's
    // claim.
    EXPECT_NE(measured.out.find("sample depth: 12 bits, measured on the first 8 frames (the header claims 16)"),
              std::string::npos)
        << measured.out;
    // The 8-bit AVI from the first part gets no sample-depth line. Without -o, its crop is written
    // beside it.
    const ChildResult trusted = Cli({(dir_ / "sample.avi").string(), "--crop-width", "40", "--crop-height", "30"});
    EXPECT_EQ(trusted.out.find("sample depth"), std::string::npos) << trusted.out;
}

// Makes the same capture as SER and as an AVI with the same options and seed. The two runs must
// log identical CSVs and write byte-identical SER crops.
TEST_F(CliTest, CameraAvisOfMonoAndMosaicSamplesRunAsTheSameSerCaptureDoes)
{
    // make-sample writes the same samples into a SER capture and into an AVI
    // of the camera's FourCC: the runs must find the same centres and write
    // the same crops, in the capture's own layout.
    for (const char* colour : {"mono --bits 16", "rggb", "gbrg"}) {
        SCOPED_TRACE(colour);
        // Index 0 holds the SER run and index 1 the AVI run, in the loop's order, for both logs
        // and outputs.
        std::vector<std::vector<std::vector<std::string>>> logs;
        std::vector<fs::path> outputs;
        for (const char* kind : {"ser", "avi"}) {
            const std::string stem = std::string(kind) + "_capture";
            const fs::path input = dir_ / (stem + "." + kind);
            ASSERT_EQ(MakeSample(input, std::string("--colour ") + colour +
                                            " --width 200 --height 150 --frames 20 --seed 5")
                          .exitCode,
                      0);
            const fs::path csv = dir_ / (stem + ".csv");
            // The default output is the stem plus "_crop", here with the .ser extension because of
            // --codec ser.
            outputs.push_back(dir_ / (stem + "_crop.ser"));
            const ChildResult run =
                Cli({input.string(), "--crop-width", "60", "--crop-height", "50", "--search-factor", "2",
                     "--codec", "ser", "-q", "--frames-csv", csv.string()});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            logs.push_back(Csv(csv));
        }
        // The entire CSV must match: frame indices, centres and flags.
        EXPECT_EQ(logs[1], logs[0]);
        // Only the AVI's truth is read. The SER run is checked against it through the equality
        // above.
        const auto truth = Csv(dir_ / "avi_capture_truth.csv");
        ASSERT_EQ(logs[1].size(), truth.size());
        for (size_t i = 0; i < truth.size(); ++i) {
            // There is no --drop-on-fall here, so clouded frames stay in the CSV with their mark
            // but are not compared with a centre.
            if (truth[i][3] == "1")
                continue;  // clouded: marked, no centre
            EXPECT_NEAR(std::stoi(logs[1][i][1]), std::stod(truth[i][1]), 1.6) << "frame " << i;
            EXPECT_NEAR(std::stoi(logs[1][i][2]), std::stod(truth[i][2]), 1.6) << "frame " << i;
        }
        SerReader fromSer(outputs[0].string()), fromAvi(outputs[1].string());
        EXPECT_EQ(fromAvi.layout(), fromSer.layout());
        ASSERT_EQ(fromAvi.wholeFrames(), fromSer.wholeFrames());
        // Whole buffers are compared, stride × height bytes, so any padding must match too.
        for (uint32_t k = 0; k < fromAvi.wholeFrames(); ++k) {
            const DibView a = *fromAvi.readFrame(k);
            std::vector<uint8_t> avi(a.pixels, a.pixels + a.stride * size_t(a.height));
            const DibView s = *fromSer.readFrame(k);
            EXPECT_EQ(avi, std::vector<uint8_t>(s.pixels, s.pixels + s.stride * size_t(s.height))) << "crop " << k;
        }
    }
}

// Deep or mosaic samples written to an AVI must come out as 8-bit grey, or as 24-bit colour when
// debayered. They are also scaled so the planet stays bright.
TEST_F(CliTest, MonoAndMosaicCapturesGoIntoAnAviAsGreyOrDebayeredColour)
{
    struct Case {
        const char* colour;
        int bits;
        const char* options;
        int bitCount;
    };
    // mono12 and raw bggr8 give 8-bit grey. bggr10 with --debayer gives 24-bit colour. rgb16 with
    // --per-channel gives 8-bit planes.
    for (const Case c : {Case{"mono", 12, "", 8}, Case{"bggr", 8, "", 8}, Case{"bggr", 10, " --debayer", 24},
                         Case{"rgb", 16, " --per-channel", 8}}) {
        const std::string name = std::string(c.colour) + std::to_string(c.bits);
        SCOPED_TRACE(name + c.options);
        const fs::path ser = dir_ / (name + ".ser");
        ASSERT_EQ(MakeSample(ser, std::string("--colour ") + c.colour + " --bits " + std::to_string(c.bits) +
                                      " --width 120 --height 90 --frames 4")
                      .exitCode,
                  0);
        std::vector<std::string> args = {ser.string(), "--crop-width", "40", "--crop-height",
                                         "40",         "-q",           "-o", (dir_ / "out").string()};
        // The case's extra options go after the common ones. A case with no options adds none.
        for (const std::string& option : test::Words(c.options))
            args.push_back(option);
        const ChildResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // --per-channel writes outr, outg and outb. Only the red plane's file is inspected.
        const fs::path avi = dir_ / (std::string(c.options) == " --per-channel" ? "outr.avi" : "out.avi");
        std::ifstream file(avi, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
        // The stream format's BITMAPINFOHEADER: biBitCount at offset 14.
        const std::string riff(bytes.begin(), bytes.end());
        const size_t strf = riff.find("strf");
        ASSERT_NE(strf, std::string::npos);
        // Adding 8 skips the chunk's 4-byte id and 4-byte size. Adding 14 skips biSize (4),
        // biWidth (4), biHeight (4) and biPlanes (2), landing on biBitCount. Its low byte is
        // enough for 8 and 24.
        EXPECT_EQ(uint8_t(bytes[strf + 8 + 14]), c.bitCount);
        // The planet, brought to 8 bits, is as bright as in an 8-bit capture.
        int brightest = 0;
        for (const auto& frame : test::DecodeVideo(avi))
            for (uint8_t v : frame.bytes)
                brightest = std::max<int>(brightest, v);
        // The planet must reach more than 200, so samples deeper than 8 bits were brought to the
        // full 8-bit range.
        EXPECT_GT(brightest, 200);
    }
}

// --per-channel must write the same crops as a colour run, split into three grey AVIs, one per
// plane.
TEST_F(CliTest, PerChannelOutputHoldsTheThreeChannelsOfTheSameCrops)
{
    const fs::path avi = Sample(160, 120, 12);
    const std::vector<std::string> common = {avi.string(), "--crop-width",    "42", "--crop-height",
                                             "40",         "--search-factor", "2",  "-q"};
    // The two runs differ only in --per-channel and their stems, so their crops come from the same
    // centres.
    std::vector<std::string> colourRun = common, planeRun = common;
    colourRun.insert(colourRun.end(), {"-o", (dir_ / "colour").string()});
    planeRun.insert(planeRun.end(), {"--per-channel", "-o", (dir_ / "plane").string()});
    ASSERT_EQ(Cli(colourRun).exitCode, 0);
    const ChildResult planes = Cli(planeRun);
    ASSERT_EQ(planes.exitCode, 0) << planes.err;
    // Each plane's file name is the stem plus r, g or b.
    for (const char* name : {"planer.avi", "planeg.avi", "planeb.avi"})
        EXPECT_NE(planes.out.find(name), std::string::npos) << planes.out;

    const auto colour = test::DecodeVideo(dir_ / "colour.avi");
    ASSERT_EQ(colour.size(), 12u);
    // Grey planes come back from FFmpeg as B = G = R = the plane's value.
    const std::array<std::pair<const char*, int>, 3> channels{
        {{"planer.avi", 2}, {"planeg.avi", 1}, {"planeb.avi", 0}}};
    for (const auto& [file, channel] : channels) {
        SCOPED_TRACE(file);
        const auto plane = test::DecodeVideo(dir_ / file);
        ASSERT_EQ(plane.size(), colour.size());
        for (size_t f = 0; f < plane.size(); ++f) {
            EXPECT_EQ(plane[f].width, 42);
            const std::vector<uint8_t>& p = plane[f].bytes;
            // Moves one 3-byte pixel at a time. i + channel picks the same pixel's channel in the
            // colour crop.
            for (size_t i = 0; i < p.size(); i += 3) {
                ASSERT_EQ(p[i], colour[f].bytes[i + channel]) << "frame " << f << " byte " << i;
                // The grey check compares only B with G.
                ASSERT_EQ(p[i], p[i + 1]);
            }
        }
    }
}

TEST_F(CliTest, ExitStatusAndMessagesNameTheCause)
{
    const fs::path avi = Sample(64, 48, 3);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inStderr;
        std::string inStdout;
    };
    const std::string input = avi.string();
    // Exit status 2 comes with no input, an option missing its value, and an unknown codec. Status
    // 1 comes with a missing file, an unreadable search factor, a zero crop size, and a run that
    // writes nothing. An empty expected text always matches, because find("") returns 0.
    const std::vector<Case> cases = {
        {{}, 2, "INPUT", ""},
        {{"--crop-width"}, 2, "crop-width", ""},
        {{input, "--codec", "nonesuch"}, 2, "nonesuch", ""},
        {{"--codec", "help"}, 0, "", "raw"},
        {{"--help"}, 0, "", "--drop-on-fall"},
        {{(dir_ / "missing.avi").string()}, 1, "missing.avi", "result: The run stopped"},
        {{input, "--search-factor", "1,5x"}, 1, "\"1,5x\"", ""},
        {{input, "--crop-width", "0"}, 1, "crop size", ""},
        {{input, "-q", "--crop-width", "16", "--crop-height", "16", "--search-factor", "1.5"},
         0,
         "",
         "result: AVI created"},
        {{input, "-q", "--drop-out-of-bounds", "--crop-width", "64", "--crop-height", "64"},
         1,
         "",
         "AVI not created: no frame was written"},
    };
    for (const Case& c : cases) {
        // Joins the arguments only to name the case in failure messages.
        std::string typed;
        for (const std::string& arg : c.args)
            typed += arg + " ";
        SCOPED_TRACE(typed);
        const ChildResult result = Cli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_NE(result.err.find(c.inStderr), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(c.inStdout), std::string::npos) << result.out;
    }
}

TEST_F(CliTest, TheOutputNeverReplacesOrJoinsTheInput)
{
    const fs::path avi = Sample(64, 48, 3);
    const std::string before = ReadAll(avi);
    // The output stem names the input itself: refused, the capture intact.
    const ChildResult same = Cli({avi.string(), "-q", "-o", (dir_ / "sample").string()});
    EXPECT_EQ(same.exitCode, 1);
    EXPECT_NE(same.err.find("is the input video"), std::string::npos) << same.err;
    // After the refusal, the input's content must be exactly what it was.
    EXPECT_EQ(ReadAll(avi), before);

    // A folder named "." gets its output beside it, not inside it, where the
    // next run would take it for a picture.
    const fs::path folder = dir_ / "frames";
    // The AVI is split into img01.png and onward, three pictures, inside this folder.
    fs::create_directories(folder);
    const ChildResult split =
        Run({"ffmpeg", "-v", "error", "-i", avi.string(), (folder / "img%02d.png").string()});
    ASSERT_EQ(split.exitCode, 0) << split.err;
    // The second pass would find the first pass's output if it had been written into the folder.
    // "3 of 3" there shows it was not taken for a picture.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        test::ChildOptions inFolder;
        // Run from inside the folder, "." names it. The output is named after the folder's real
        // name, frames_crop.avi, one level up.
        inFolder.workingDir = folder;
        const ChildResult run =
            test::Run({TESSAVO_CLI, ".", "-q", "--crop-width", "16", "--crop-height", "16"}, inFolder);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("frames processed: 3 of 3"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists(dir_ / "frames_crop.avi"));
    }
}

TEST_F(CliTest, ATruncatedCaptureIsProcessedAsFarAsItGoes)
{
    // Ten frames. After the cut, some of them survive whole and the rest are lost.
    const fs::path avi = Sample(64, 48, 10);
    // Cut the file in the middle of its frame data, as a crashed capture
    // program leaves it: the header still promises ten frames.
    fs::resize_file(avi, fs::file_size(avi) / 2);
    const ChildResult run = Cli({avi.string(), "-q", "--crop-width", "16", "--crop-height", "16"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The summary reports how many frames were read against the ten the header promised.
    EXPECT_NE(run.out.find(" of 10 promised"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("result: AVI created"), std::string::npos) << run.out;
    const auto output = test::DecodeVideo(dir_ / "sample_crop.avi");
    EXPECT_GT(output.size(), 0u);
    // Output was written up to the cut and not beyond it.
    EXPECT_LT(output.size(), 10u);
}

TEST_F(CliTest, SeveralInputsRunEachAloneAndOneFailureStopsNoOther)
{
    // The broken input sits between good ones, so a failure in the middle must not stop the input
    // after it.
    const std::vector<fs::path> inputs = {Sample(96, 72, 20, 1, "a.avi"), Sample(96, 72, 25, 2, "b.avi"),
                                          dir_ / "broken.avi", Sample(96, 72, 15, 3, "c.avi")};
    std::ofstream(inputs[2]) << "not a video";
    const std::vector<std::string> common = {"--crop-width",    "24", "--crop-height", "24",
                                             "--search-factor", "2",  "--drop-on-fall"};

    // Each input alone, the reference for what several at once must write.
    fs::create_directories(dir_ / "alone");
    // Each good input is run alone, with the same options, to get the reference files.
    for (const char* name : {"a", "b", "c"}) {
        std::vector<std::string> args = {(dir_ / (std::string(name) + ".avi")).string()};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), {"-q", "-o", (dir_ / "alone" / name).string(), "--frames-csv",
                                 (dir_ / "alone" / (std::string(name) + ".csv")).string()});
        const ChildResult alone = Cli(args);
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
    }
    // Sequential and parallel runs must both write files identical to the runs done alone.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const fs::path out = dir_ / ("out" + std::string(jobs));
        const fs::path logs = dir_ / ("logs" + std::string(jobs));
        std::vector<std::string> args;
        for (const fs::path& input : inputs)
            args.push_back(input.string());
        args.insert(args.end(), common.begin(), common.end());
        // With several inputs, -o and --frames-csv name folders. Each input's files are named from
        // its own stem, for example out1/a_crop.avi.
        args.insert(args.end(), {"--jobs", jobs, "-o", out.string(), "--frames-csv", logs.string()});
        const ChildResult run = Cli(args);
        // Exit 1 because one input failed, even though the others were written.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("broken.avi"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("total: 4 inputs, 3 created, 1 failed; written: 3 AVIs"), std::string::npos)
            << run.out;
        for (const char* name : {"a", "b", "c"}) {
            SCOPED_TRACE(name);
            // One line per input, naming it, its result and its output.
            const std::string line = (dir_ / (std::string(name) + ".avi")).string() + ": AVI created;";
            EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
            // Compared as whole files, so running inputs together changes nothing in any output or
            // log.
            EXPECT_EQ(ReadAll(out / (std::string(name) + "_crop.avi")),
                      ReadAll(dir_ / "alone" / (std::string(name) + ".avi")));
            EXPECT_EQ(ReadAll(logs / (std::string(name) + "_crop.csv")),
                      ReadAll(dir_ / "alone" / (std::string(name) + ".csv")));
        }
        EXPECT_FALSE(fs::exists(out / "broken_crop.avi"));
    }
}

// A stem ending in "/" names a folder, made if missing, that gets the
// input's default name; it never writes a file called ".avi".
TEST_F(CliTest, AStemEndingInASlashIsAFolderForTheDefaultName)
{
    const std::string input = Sample(64, 48, 4, 1, "a.avi").string();
    const fs::path folder = dir_ / "crops";
    const ChildResult run = Cli({input, "--crop-width", "16", "--crop-height", "16", "-o", folder.string() + "/"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The default name comes from the input's stem: a.avi gives a_crop.avi.
    EXPECT_TRUE(fs::exists(folder / "a_crop.avi")) << run.out;
    EXPECT_FALSE(fs::exists(folder / ".avi"));
}

// The total names what the inputs wrote, whatever the output's kind.
TEST_F(CliTest, SeveralInputsTotalNamesWhatWasWritten)
{
    const std::vector<std::string> inputs = {Sample(64, 48, 4, 1, "a.avi").string(),
                                             Sample(64, 48, 4, 2, "b.avi").string()};
    const struct {
        std::vector<std::string> options;
        const char* written;
    } cases[] = {
        {{"--codec", "ser"}, "written: 2 SER files"},
        {{"--codec", "png"}, "written: 2 folders of pictures"},
        {{"--per-channel"}, "written: 6 AVIs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // &c - cases is the case's index, 0 to 2, so each case writes to its own folder.
        const fs::path out = dir_ / ("out-" + std::to_string(&c - cases));
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"--crop-width", "16", "--crop-height", "16", "-o", out.string()});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ChildResult run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // --per-channel writes three AVIs for each input: 2 × 3 = 6.
        EXPECT_NE(run.out.find("total: 2 inputs, 2 created, 0 failed; " + std::string(c.written)),
                  std::string::npos)
            << run.out;
    }
}

TEST_F(CliTest, ReportsGoWhereAskedAndTheIndexLinksEveryInputsReport)
{
    const fs::path a = Sample(64, 48, 6, 1, "a.avi");
    // The second name holds space, <, &, ', " and >, to check both the URL and the HTML text in
    // the index.
    const fs::path odd = Sample(64, 48, 6, 2, "b <&'\">.avi");
    const std::vector<std::string> common = {"--crop-width", "16", "--crop-height", "16", "-q"};

    struct Case {
        std::string report;
        std::string signature;
    };
    // The report's format is chosen from the extension, without regard to case, and checked by the
    // file's leading signature bytes.
    for (const Case& c : {Case{"r.svg", "<?xml"}, Case{"r.pdf", "%PDF"}, Case{"r.PNG", "\x89PNG"}}) {
        std::vector<std::string> args = {a.string(), "-o", (dir_ / "one").string(), "--report",
                                         (dir_ / c.report).string()};
        args.insert(args.end(), common.begin(), common.end());
        const ChildResult run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadAll(dir_ / c.report).substr(0, c.signature.size()), c.signature) << c.report;
    }
    const ChildResult wrong = Cli({a.string(), "--report", (dir_ / "r.txt").string()});
    // Any other extension is a command-line error, so the exit status is 2.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find(".png, .svg or .pdf"), std::string::npos) << wrong.err;

    // Several inputs, one of them broken: a row each, a link to each report written.
    const fs::path broken = dir_ / "broken.avi";
    std::ofstream(broken) << "not a video";
    std::vector<std::string> args = {a.string(),
                                     odd.string(),
                                     broken.string(),
                                     "-o",
                                     (dir_ / "out").string(),
                                     "--report",
                                     (dir_ / "reports").string()};
    args.insert(args.end(), common.begin(), common.end());
    const ChildResult several = Cli(args);
    EXPECT_EQ(several.exitCode, 1) << several.err;
    // With several inputs, --report names a folder holding one report for each input plus
    // index.html.
    const std::string index = ReadAll(dir_ / "reports" / "index.html");
    for (const char* report : {"a_report.png", "b <&'\">_report.png"}) {
        SCOPED_TRACE(report);
        EXPECT_EQ(ReadAll(dir_ / "reports" / report).substr(0, 4), "\x89PNG");
    }
    EXPECT_NE(index.find("<a href=\"a_report.png\">"), std::string::npos) << index;
    // In the link the odd name is percent-encoded: space is %20, < is %3C, & is %26, ' is %27, "
    // is %22 and > is %3E.
    EXPECT_NE(index.find("<a href=\"b%20%3C%26%27%22%3E_report.png\">"), std::string::npos) << index;
    // In the row's text the same characters are written as HTML entities.
    EXPECT_NE(index.find("b &lt;&amp;&#39;&quot;&gt;.avi"), std::string::npos) << index;
    EXPECT_NE(index.find("broken.avi"), std::string::npos) << index;
    // The broken input still gets a row, but no report file.
    EXPECT_FALSE(fs::exists(dir_ / "reports" / "broken_report.png")) << "no report of a run that read nothing";
}

TEST_F(CliTest, SeveralInputsThatWouldWriteOverEachOtherAreRefused)
{
    const fs::path a = Sample(64, 48, 3, 1, "a.avi");
    const fs::path b = Sample(64, 48, 3, 2, "b.avi");
    fs::create_directories(dir_ / "other");
    const fs::path twin = Sample(64, 48, 3, 3, "other/a.avi");
    // A file named like a's default output, which can then be passed as an input.
    fs::copy_file(a, dir_ / "a_crop.avi");
    struct Case {
        std::vector<std::string> args;
        std::string inStderr;
    };
    // Every case is refused with status 2, and the message names the cause.
    const std::vector<Case> cases = {
        {{a.string(), a.string()}, "would both write"},
        // A second run over "*.avi" would take the first run's output for an input.
        {{a.string(), (dir_ / "a_crop.avi").string()}, "would replace the input"},
        // Two captures of the same name into one output folder.
        {{a.string(), twin.string(), "-o", (dir_ / "out").string()}, "would both write"},
        {{a.string(), twin.string(), "--frames-csv", (dir_ / "logs").string()}, "would both write"},
        {{a.string(), b.string(), "--jobs", "0"}, "jobs"},
    };
    for (const Case& c : cases) {
        // The last argument tells the cases apart in failure messages.
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.push_back("-q");
        const ChildResult result = Cli(args);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(c.inStderr), std::string::npos) << result.err;
        // The refusal comes before anything is written. In the only case that includes b, its
        // output must not appear.
        EXPECT_FALSE(fs::exists(dir_ / "b_crop.avi"));
    }
}

TEST_F(CliTest, InterruptStopsEveryJobAndStartsNoMoreInputs)
{
    // a and b have 1500 frames each, so both are still running at the signal. c is small and waits
    // for a free slot, with --jobs 2.
    const std::vector<fs::path> inputs = {Sample(200, 150, 1500, 1, "a.avi"), Sample(200, 150, 1500, 2, "b.avi"),
                                          Sample(64, 48, 5, 3, "c.avi")};
    test::Child child({TESSAVO_CLI, inputs[0].string(), inputs[1].string(), inputs[2].string(), "--jobs", "2",
                       "--crop-width", "40", "--crop-height", "40"});
    ASSERT_TRUE(child.started());
    const fs::path firstOut = dir_ / "a_crop.avi";
    const fs::path secondOut = dir_ / "b_crop.avi";
    // Polls every 0.5 ms, at most 20000 times, which is 10 s, until both outputs pass 50000 bytes
    // and so are being written.
    for (int i = 0; i < 20000 && (!fs::exists(firstOut) || fs::file_size(firstOut) < 50000 ||
                                  !fs::exists(secondOut) || fs::file_size(secondOut) < 50000);
         ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_TRUE(child.Signal(SIGINT));
    const ChildResult run = child.Wait();
    // The child must exit normally after the signal rather than be killed by it.
    ASSERT_TRUE(run.exited);
    // Status 1 because c never ran, though a and b were written.
    EXPECT_EQ(run.exitCode, 1) << "an input was not run";
    const std::string& summary = run.out;
    EXPECT_NE(summary.find(inputs[2].string() + ": not started: stopped"), std::string::npos) << summary;
    EXPECT_NE(summary.find("2 created, 0 failed, 1 not started; written: 2 AVIs"), std::string::npos) << summary;
    for (const fs::path& output : {firstOut, secondOut}) {
        SCOPED_TRACE(output.string());
        // Each partial output must be a readable video, finished after the interrupt.
        const size_t frames = test::DecodeVideo(output).size();
        EXPECT_GT(frames, 0u);
        EXPECT_LT(frames, 1500u) << "the run ended before the interrupt";
        // The summary must give each output's path and the number of frames it actually holds.
        EXPECT_NE(summary.find("written: " + output.string() + " (" + std::to_string(frames) + " frames)"),
                  std::string::npos)
            << summary;
    }
}

}  // namespace
}  // namespace tessavo
