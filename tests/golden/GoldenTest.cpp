// Whole-run goldens. Each case runs the real tessavo-cli on a tiny capture
// made by make-sample (or on a folder of PNG frames made from one), reads the
// written AVI(s) back frame by frame, and composes one text: per frame the
// tracked centre, the window sum, the marked and dropped flags of
// --frames-csv, and a CRC-32 of the crop that frame became (one per plane in
// per-channel mode, "-" for a dropped frame), then the exit status and the
// summary. The text must equal tests/golden/ref/<case>.txt byte for byte, so
// a crop that moves by one pixel, a sum that changes by one, a frame dropped
// or kept differently or one changed byte of output fails the case, where the
// command-line tests only check the centres within a tolerance.
//
// After an intended change of behaviour, regenerate every reference with
//
//     TESSAVO_GOLDEN_UPDATE=1 BUILD/tests/golden/GoldenTests
//
// (or TESSAVO_GOLDEN_UPDATE=1 ctest --test-dir BUILD -R Golden), which writes
// the texts into tests/golden/ref/ in the source tree instead of comparing;
// read the diff before committing it. Every run, passing or not, also leaves
// its texts in BUILD/tests/golden/actual/.
//
// make-sample is seeded and the outputs are compared as decoded pixels of
// uncompressed or lossless files, so the texts are the same on every run and
// every machine.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>

#include "DecodedVideo.h"
#include "Shell.h"
#include "TempDir.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

/// A capture the cases run on: a make-sample AVI, or (pngFrom set) the frames
/// of that capture as a folder of PNG files.
struct Capture {
    const char* name;
    int width = 0, height = 0, frames = 0, seed = 0;
    const char* pngFrom = nullptr;
};

// a: clouds at frames 1, 7, 10 and 19, the planet drifting right towards the
// edge. b: a width whose rows need padding, two clouded frames in a row (16
// and 17).
const std::array<Capture, 3> kCaptures{{
    {"a.avi", 96, 72, 30, 9},
    {"b.avi", 90, 66, 24, 25},
    {"b-png", 0, 0, 0, 0, "b.avi"},
}};

struct Case {
    const char* name;   ///< also the name of ref/<name>.txt
    const char* input;  ///< one of kCaptures
    const char* args;   ///< settings, as typed on the command line
    bool perChannel = false;
};

const Case kCases[] = {
    {"default", "a.avi", ""},
    // A window close to the frame's size: the clouded frames go for their
    // fall, the last ones for leaving the picture.
    {"drops", "a.avi", "--crop-width 76 --crop-height 60 --search-factor 1,2 --drop-on-fall --drop-out-of-bounds"},
    {"full_frame", "a.avi", "--full-frame --crop-width 48 --crop-height 36 --drop-on-fall --drop-fall-factor 0,8"},
    {"per_channel", "b.avi", "--per-channel --crop-width 30 --crop-height 26 --drop-on-fall", true},
    // Odd sizes, made even by the program.
    {"folder", "b-png", "--crop-width 25 --crop-height 19 --drop-on-fall"},
    // Lossless, so the decoded crops are the same on every FFmpeg build.
    {"ffv1", "b.avi", "--codec ffv1 --crop-width 34 --crop-height 34 --brightness-factor 0,7"},
};

// Names the case in gtest's messages, where it would print the bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using test::CommandResult;
using test::Lines;
using test::Quote;
using test::ReadText;
using test::Split;

/// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320).
uint32_t Crc32(const std::vector<uint8_t>& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string Hex(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

/// Runs `command` in `dir`.
CommandResult RunIn(const fs::path& dir, const std::string& command)
{
    return test::RunCommand("cd " + Quote(dir.string()) + " && " + command);
}

/// The crops of one written AVI, one byte string per frame as FFmpeg decodes
/// it: bottom row first, rows without padding, B G R per pixel, or the one
/// grey byte per pixel of a plane.
std::vector<std::vector<uint8_t>> ReadCrops(const fs::path& path, bool plane)
{
    std::vector<std::vector<uint8_t>> crops;
    for (test::DecodedFrame& frame : test::DecodeVideo(path)) {
        if (!plane) {
            crops.push_back(std::move(frame.bytes));
            continue;
        }
        std::vector<uint8_t> grey;
        for (size_t i = 0; i < frame.bytes.size(); i += 3) {
            const uint8_t* pixel = frame.bytes.data() + i;
            if (pixel[0] != pixel[1] || pixel[1] != pixel[2])
                ADD_FAILURE() << path << " frame " << crops.size() << " pixel " << i / 3
                              << " is not grey; a plane decodes to B = G = R";
            grey.push_back(pixel[0]);
        }
        crops.push_back(std::move(grey));
    }
    return crops;
}

class Golden : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { scratch_ = std::make_unique<test::TempDir>(); }
    static void TearDownTestSuite() { scratch_.reset(); }

    static const fs::path& Dir() { return scratch_->path(); }

    /// The header line that describes how `name` is made; makes it in the
    /// scratch folder the first time.
    static std::string MakeCapture(const std::string& name)
    {
        for (const Capture& capture : kCaptures) {
            if (name != capture.name)
                continue;
            std::string command, header;
            if (capture.pngFrom) {
                const std::string from = MakeCapture(capture.pngFrom);
                header = "# capture " + name + ": the frames of " + capture.pngFrom +
                         " as PNG files, written by ffmpeg\n" + from;
                command = "mkdir -p " + Quote(name) + " && " + Quote(FFMPEG_TOOL) + " -y -loglevel error -i " +
                          Quote(capture.pngFrom) + " -start_number 0 " + Quote(name + "/frame%03d.png");
            } else {
                const std::string options =
                    "--width " + std::to_string(capture.width) + " --height " + std::to_string(capture.height) +
                    " --frames " + std::to_string(capture.frames) + " --seed " + std::to_string(capture.seed);
                header = "# capture " + name + ": make-sample " + options;
                command = Quote(MAKE_SAMPLE) + " -o " + Quote(name) + " " + options + " >/dev/null";
            }
            if (!fs::exists(Dir() / name)) {
                const CommandResult made = RunIn(Dir(), command);
                EXPECT_EQ(made.exitCode, 0) << "making " << name << ": " << command;
            }
            return header;
        }
        ADD_FAILURE() << "no capture named " << name;
        return {};
    }

    /// Runs `c` and composes its golden text.
    static std::string Compose(const Case& c)
    {
        std::string text = MakeCapture(c.input) + "\n";
        const std::string csv = std::string(c.name) + ".csv";
        const std::string args =
            std::string(c.input) + (*c.args ? " " : "") + c.args + " -q -o " + c.name + " --frames-csv " + csv;
        text += "# run: tessavo-cli " + args + "\n";
        const CommandResult run = RunIn(Dir(), Quote(TESSAVO_CLI) + " " + args);

        // The summary names the written files; the scratch folder's name,
        // different at every run, is left out of the text.
        std::vector<fs::path> written;
        std::string summary;
        const std::string scratchPrefix = Dir().string() + "/";
        for (std::string line : Lines(run.out)) {
            for (size_t at; (at = line.find(scratchPrefix)) != std::string::npos;)
                line.erase(at, scratchPrefix.size());
            if (line.rfind("written: ", 0) == 0)
                written.push_back(Dir() / line.substr(9, line.rfind(" (") - 9));
            summary += "# " + line + "\n";
        }
        std::vector<std::vector<std::vector<uint8_t>>> files;
        for (const fs::path& file : written)
            files.push_back(ReadCrops(file, c.perChannel));

        text += std::string("# frame centerX centerY windowSum marked dropped ") +
                (c.perChannel ? "crc32-of-each-written-plane" : "crc32") + "\n";
        const std::vector<std::string> rows = Lines(ReadText(Dir() / csv));
        size_t kept = 0;
        for (size_t r = 1; r < rows.size(); ++r) {
            std::vector<std::string> cells = Split(rows[r], ',');
            // The references hold the six columns before the frame's state,
            // which is "ok" for every frame of these whole captures.
            EXPECT_TRUE(cells.size() < 7 || cells[6] == "ok") << rows[r];
            cells.resize(std::min<size_t>(cells.size(), 6));
            for (const std::string& cell : cells)
                text += cell + " ";
            if (cells.size() == 6 && cells[5] == "1") {
                text += "-\n";
                continue;
            }
            // The n-th frame kept is the n-th frame of every written file.
            for (size_t f = 0; f < files.size(); ++f)
                text += (f ? " " : "") + (kept < files[f].size() ? Hex(Crc32(files[f][kept])) : "missing");
            text += "\n";
            ++kept;
        }
        for (size_t f = 0; f < files.size(); ++f)
            if (files[f].size() > kept)
                text += "# " + written[f].filename().string() + " holds " +
                        std::to_string(files[f].size() - kept) + " frames more than were kept\n";
        text += "# exit status: " + std::to_string(run.exitCode) + "\n" + summary;
        return text;
    }

    static std::unique_ptr<test::TempDir> scratch_;
};

std::unique_ptr<test::TempDir> Golden::scratch_;

std::string RegenerateCommand()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return "TESSAVO_GOLDEN_UPDATE=1 " + (error ? std::string("GoldenTests") : self.string());
}

TEST_P(Golden, MatchesItsReference)
{
    const Case& c = GetParam();
    const std::string actual = Compose(c);
    const fs::path refPath = fs::path(GOLDEN_REF_DIR) / (std::string(c.name) + ".txt");
    const fs::path actualPath = fs::path(GOLDEN_ACTUAL_DIR) / (std::string(c.name) + ".txt");
    fs::create_directories(actualPath.parent_path());
    std::ofstream(actualPath, std::ios::binary) << actual;

    const char* update = std::getenv("TESSAVO_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        const bool changed = !fs::exists(refPath) || ReadText(refPath) != actual;
        if (changed) {
            std::ofstream out(refPath, std::ios::binary);
            out << actual;
            ASSERT_TRUE(out.flush()) << "cannot write " << refPath;
        }
        std::cout << (changed ? "rewrote " : "unchanged: ") << refPath.string() << "\n";
        return;
    }

    const std::string howToRegenerate = "If the change is intended, regenerate every reference with\n    " +
                                        RegenerateCommand() +
                                        "\nand commit tests/golden/ref/ after reading its diff.";
    ASSERT_TRUE(fs::exists(refPath)) << "no reference " << refPath << ".\n" << howToRegenerate;
    const std::string expected = ReadText(refPath);
    if (expected == actual)
        return;
    const std::vector<std::string> want = Lines(expected), got = Lines(actual);
    size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    FAIL() << "case " << c.name << " differs from its reference at line " << line + 1 << ":\n"
           << "  reference: " << (line < want.size() ? want[line] : "(end of file)") << "\n"
           << "  this run:  " << (line < got.size() ? got[line] : "(end of file)") << "\n"
           << "Compare in full with\n    diff -u " << refPath.string() << " " << actualPath.string() << "\n"
           << howToRegenerate;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessavo
