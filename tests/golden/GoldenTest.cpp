// Whole-run goldens. Each case runs the real tessavo-cli on a tiny capture
// made by make-sample (AVI or SER; or a folder of PNG frames made from one,
// or a copy with one frame damaged on purpose), reads the written files back
// frame by frame, and composes one text: per frame the row --frames-csv
// logged (tracked centre, window sum, marked, dropped, state) and a CRC-32
// of the crop that frame became (one per plane in per-channel mode, "-" for
// a frame not written; a SER crop's samples as the file holds them, with
// the frame's time), then the exit status and the summary. The text must
// equal tests/golden/ref/<case>.txt byte for byte, so a crop that moves by
// one pixel, a sum that changes by one, a frame dropped or kept differently,
// a fault reported otherwise or one changed byte of output fails the case,
// where the command-line tests only check the centres within a tolerance.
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
// make-sample is seeded and draws with integers only, and the outputs are
// compared as decoded pixels of uncompressed or lossless files, so the texts
// are the same on every run and every machine.

#include <algorithm>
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

#include "DecodedVideo.h"
#include "Child.h"
#include "TextFiles.h"
#include "TempDir.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

/// A capture the cases run on: made by make-sample with `options`, or made
/// from the capture `from`.
struct Capture {
    enum Kind {
        Sample,      ///< make-sample OPTIONS
        PngFolder,   ///< the frames of `from` as a folder of PNG files
        FitsFolder,  ///< the frames of `from` as a folder of FITS files (FFmpeg's, rows bottom-up)
        CutFrame,    ///< `from` with frame `frame`'s chunk cut short and no index
    };
    const char* name;
    Kind kind = Sample;
    const char* options = "";
    const char* from = nullptr;
    int frame = 0;
};

// a: clouds at frames 1, 7, 10 and 19, the planet drifting right towards the
// edge. b: a width whose rows need padding, two clouded frames in a row (16
// and 17).
const Capture kCaptures[] = {
    {"a.avi", Capture::Sample, "--width 96 --height 72 --frames 30 --seed 9"},
    {"b.avi", Capture::Sample, "--width 90 --height 66 --frames 24 --seed 25"},
    {"b-png", Capture::PngFolder, "", "b.avi"},
    {"b-fits", Capture::FitsFolder, "", "b.avi"},
    // A USB drop-out in the middle of frame 6, as a crashed capture leaves it.
    {"b-cut.avi", Capture::CutFrame, "", "b.avi", 6},
    {"mono12.ser", Capture::Sample, "--colour mono --bits 12 --width 80 --height 60 --frames 16 --seed 3"},
    {"rggb.ser", Capture::Sample, "--colour rggb --width 80 --height 60 --frames 16 --seed 6"},
    {"y16.avi", Capture::Sample, "--colour mono --bits 16 --width 80 --height 60 --frames 12 --seed 8"},
};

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
    // The damaged frame is named in the summary and in the log's state.
    {"damaged_frame", "b-cut.avi", "--crop-width 30 --crop-height 26 --drop-on-fall"},
    // SER in, SER out: the samples kept as they are, 12-bit mono and an
    // RGGB mosaic cut on the pattern's grid, each frame with its time.
    {"ser_mono12", "mono12.ser", "--codec ser --crop-width 40 --crop-height 30 --drop-on-fall"},
    {"ser_rggb", "rggb.ser", "--codec ser --crop-width 31 --crop-height 25 --drop-on-fall"},
    // 16-bit samples from a camera's AVI into SER.
    {"y16_to_ser", "y16.avi", "--codec ser --crop-width 36 --crop-height 28"},
    // The six best of the frames the rules keep, best first; into SER,
    // so that each frame keeps its own time whatever the order.
    {"best_six", "mono12.ser",
     "--codec ser --crop-width 40 --crop-height 30 --drop-on-fall --best 6 --order quality"},
    // FITS pictures in (RGB cubes stored bottom-up, by FFmpeg) and out (a
    // 12-bit mono capture's samples, each picture dated).
    {"fits_folder", "b-fits", "--crop-width 25 --crop-height 19 --drop-on-fall"},
    {"fits_mono12", "mono12.ser", "--codec fits --crop-width 40 --crop-height 30 --drop-on-fall"},
};

// Names the case in gtest's messages, where it would print the bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using test::ChildResult;
using test::Lines;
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

/// Runs `args` in `dir`.
ChildResult RunIn(const fs::path& dir, std::vector<std::string> args)
{
    test::ChildOptions options;
    options.workingDir = dir;
    return test::Run(std::move(args), options);
}

uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

void PutLe32(std::string& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = char(uint8_t(v >> (8 * k)));
}

/// Copies the AVI `from` to `to` with the chunk of frame `n` cut to half its
/// data and the index left out, which no longer fits: a crashed capture's
/// shape. Walks the movi list by hand, so that the damage does not depend
/// on the project's reader.
void CutFrame(const fs::path& from, const fs::path& to, int n)
{
    const std::string b = ReadText(from);
    const size_t movi = b.find("movi");
    ASSERT_NE(movi, std::string::npos) << from;
    size_t at = movi + 4;
    for (int frame = 0; at + 8 <= b.size(); ++frame) {
        const uint32_t size = Le32(b, at + 4);
        ASSERT_EQ(b.substr(at + 2, 2), "db") << "frame " << frame << " of " << from;
        if (frame == n)
            break;
        at += 8 + size + (size & 1);
    }
    ASSERT_LT(at + 8, b.size()) << from << " has no frame " << n;
    const uint32_t size = Le32(b, at + 4), keep = size / 2;
    const size_t index = b.find("idx1", at);
    std::string out = b.substr(0, at + 8 + keep);
    PutLe32(out, at + 4, keep);
    if (keep & 1)
        out += '\0';
    out += b.substr(at + 8 + size + (size & 1),
                    (index == std::string::npos ? b.size() : index) - (at + 8 + size + (size & 1)));
    std::ofstream(to, std::ios::binary) << out;
}

/// One written file read back: a line saying what it holds (SER), and per
/// frame the text that stands for it.
struct Written {
    std::string about;
    std::vector<std::string> frames;
};

/// The crops of one written AVI, as FFmpeg decodes them: bottom row first,
/// rows without padding, B G R per pixel, or the one grey byte per pixel of
/// a plane; per frame the CRC-32 of those bytes.
Written ReadAvi(const fs::path& path, bool plane)
{
    Written written;
    for (test::DecodedFrame& frame : test::DecodeVideo(path)) {
        if (!plane) {
            written.frames.push_back(Hex(Crc32(frame.bytes)));
            continue;
        }
        std::vector<uint8_t> grey;
        for (size_t i = 0; i < frame.bytes.size(); i += 3) {
            const uint8_t* pixel = frame.bytes.data() + i;
            if (pixel[0] != pixel[1] || pixel[1] != pixel[2])
                ADD_FAILURE() << path << " frame " << written.frames.size() << " pixel " << i / 3
                              << " is not grey; a plane decodes to B = G = R";
            grey.push_back(pixel[0]);
        }
        written.frames.push_back(Hex(Crc32(grey)));
    }
    return written;
}

/// A written SER read by hand from its bytes, not through the project's
/// reader: its layout, and per frame the CRC-32 of its samples as the file
/// holds them and its time from the trailer ("-" without a trailer). The
/// header's dates are left out: without a dated input they are the run's.
Written ReadSer(const fs::path& path)
{
    Written written;
    const std::string b = ReadText(path);
    if (b.size() < 178 || b.compare(0, 14, "LUCAM-RECORDER") != 0) {
        ADD_FAILURE() << path << " is no SER file";
        return written;
    }
    const uint32_t colour = Le32(b, 18), width = Le32(b, 26), height = Le32(b, 30), depth = Le32(b, 34),
                   count = Le32(b, 38);
    const size_t frameBytes = size_t(width) * height * (depth > 8 ? 2 : 1) * (colour >= 100 ? 3 : 1);
    const size_t framesEnd = 178 + frameBytes * count;
    const bool timed = b.size() >= framesEnd + 8 * size_t(count);
    written.about = std::to_string(width) + " x " + std::to_string(height) + ", colour ID " +
                    std::to_string(colour) + ", " + std::to_string(depth) + " bits, " + std::to_string(count) +
                    " frames, " + (timed ? "dated" : "no trailer");
    for (uint32_t k = 0; k < count && 178 + frameBytes * (k + 1) <= b.size(); ++k) {
        const auto* samples = reinterpret_cast<const uint8_t*>(b.data()) + 178 + frameBytes * k;
        std::string text = Hex(Crc32(std::vector<uint8_t>(samples, samples + frameBytes)));
        if (timed) {
            const uint64_t time = uint64_t(Le32(b, framesEnd + 8 * k)) | uint64_t(Le32(b, framesEnd + 8 * k + 4))
                                                                             << 32;
            text += " at " + std::to_string(time);
        }
        written.frames.push_back(text);
    }
    return written;
}

/// The frames log's rows (1-based: row 0 is the header) of the frames
/// written, in the order they were written: the log's order, or with
/// `bestFirst` the highest quality first and the earlier of a tie.
std::vector<size_t> WriteOrder(const std::vector<std::string>& rows, bool bestFirst)
{
    std::vector<size_t> written;
    std::vector<double> quality(rows.size(), 0);
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> cells = Split(rows[r], ',');
        if (cells.size() > 8 && cells[8] == "kept")
            written.push_back(r);
        if (cells.size() > 7 && !cells[7].empty())
            quality[r] = std::stod(cells[7]);
    }
    if (bestFirst)
        std::stable_sort(written.begin(), written.end(),
                         [&](size_t a, size_t b) { return quality[a] > quality[b]; });
    return written;
}

/// A written folder of pictures: how many, and per picture the CRC-32 of
/// its file's bytes (uncompressed FITS: header and samples as written).
Written ReadPictures(const fs::path& folder)
{
    Written written;
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(folder))
        pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    written.about = std::to_string(pictures.size()) + " pictures, " +
                    (pictures.empty() ? std::string("none") : pictures.front().filename().string()) + " …";
    for (const fs::path& picture : pictures) {
        const std::string bytes = ReadText(picture);
        written.frames.push_back(Hex(Crc32(std::vector<uint8_t>(bytes.begin(), bytes.end()))));
    }
    return written;
}

class Golden : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { scratch_ = std::make_unique<test::TempDir>(); }
    static void TearDownTestSuite() { scratch_.reset(); }

    static const fs::path& Dir() { return scratch_->path(); }

    /// The header lines that describe how `name` is made; makes it in the
    /// scratch folder the first time.
    static std::string MakeCapture(const std::string& name)
    {
        for (const Capture& capture : kCaptures) {
            if (name != capture.name)
                continue;
            std::string header = "# capture " + name + ": ";
            if (capture.kind == Capture::Sample)
                header += std::string("make-sample ") + capture.options;
            else if (capture.kind == Capture::PngFolder)
                header += std::string("the frames of ") + capture.from + " as PNG files, written by ffmpeg";
            else if (capture.kind == Capture::FitsFolder)
                header += std::string("the frames of ") + capture.from + " as FITS files, written by ffmpeg";
            else
                header += std::string(capture.from) + " with frame " + std::to_string(capture.frame) +
                          "'s chunk cut to half its data and no index";
            if (capture.from)
                header += "\n" + MakeCapture(capture.from);
            if (fs::exists(Dir() / name))
                return header;
            ChildResult made;
            made.exitCode = 0;
            if (capture.kind == Capture::Sample) {
                std::vector<std::string> args = test::Words(capture.options);
                args.insert(args.begin(), {MAKE_SAMPLE, "-o", name});
                made = RunIn(Dir(), args);
            } else if (capture.kind == Capture::PngFolder) {
                fs::create_directories(Dir() / name);
                made = RunIn(Dir(), {FFMPEG_TOOL, "-y", "-loglevel", "error", "-i", capture.from, "-start_number",
                                     "0", name + "/frame%03d.png"});
            } else if (capture.kind == Capture::FitsFolder) {
                fs::create_directories(Dir() / name);
                made = RunIn(Dir(), {FFMPEG_TOOL, "-y", "-loglevel", "error", "-i", capture.from, "-f", "image2",
                                     "-start_number", "0", name + "/frame%03d.fits"});
            } else {
                CutFrame(Dir() / capture.from, Dir() / name, capture.frame);
            }
            EXPECT_EQ(made.exitCode, 0) << "making " << name << ": " << made.err;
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
        std::vector<std::string> argv = test::Words(args);
        argv.insert(argv.begin(), TESSAVO_CLI);
        const ChildResult run = RunIn(Dir(), argv);

        // The summary names the written files; the scratch folder's name,
        // different at every run, is left out of the text.
        std::vector<fs::path> paths;
        std::string summary;
        const std::string scratchPrefix = Dir().string() + "/";
        for (std::string line : Lines(run.out)) {
            for (size_t at; (at = line.find(scratchPrefix)) != std::string::npos;)
                line.erase(at, scratchPrefix.size());
            if (line.rfind("written: ", 0) == 0)
                paths.push_back(Dir() / line.substr(9, line.rfind(" (") - 9));
            summary += "# " + line + "\n";
        }
        std::vector<Written> files;
        for (const fs::path& file : paths) {
            files.push_back(fs::is_directory(file)       ? ReadPictures(file)
                            : file.extension() == ".ser" ? ReadSer(file)
                                                         : ReadAvi(file, c.perChannel));
            if (!files.back().about.empty())
                text += "# " + file.filename().string() + ": " + files.back().about + "\n";
        }

        const std::vector<std::string> rows = Lines(ReadText(Dir() / csv));
        text += "# " + (rows.empty() ? std::string("(no frames log)") : rows[0]) + " " +
                (c.perChannel ? "crc32-of-each-written-plane" : "crc32") + "\n";
        const std::vector<size_t> order =
            WriteOrder(rows, std::string(c.args).find("--order quality") != std::string::npos);
        const size_t kept = order.size();
        for (size_t r = 1; r < rows.size(); ++r) {
            for (const std::string& cell : Split(rows[r], ','))
                text += cell + " ";
            const auto at = std::find(order.begin(), order.end(), r);
            if (at == order.end()) {
                text += "-\n";
                continue;
            }
            // The n-th frame written is the n-th frame of every written file.
            const auto n = static_cast<size_t>(at - order.begin());
            for (size_t f = 0; f < files.size(); ++f)
                text += (f ? " " : "") + (n < files[f].frames.size() ? files[f].frames[n] : "missing");
            text += "\n";
        }
        for (size_t f = 0; f < files.size(); ++f)
            if (files[f].frames.size() > kept)
                text += "# " + paths[f].filename().string() + " holds " +
                        std::to_string(files[f].frames.size() - kept) + " frames more than were kept\n";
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
