// --name-by-time end to end: each source of the time, on captures made by
// make-sample, and a name already taken.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "Child.h"
#include "TempDir.h"

namespace tessavo {
namespace {

namespace fs = std::filesystem;

test::ChildResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), TESSAVO_CLI);
    return test::Run(std::move(args));
}

/// A 12-frame 160 × 120 capture at 30 frames a second; make-sample dates a
/// SER's header and its first frame 2024-01-01 00:00:00 UTC.
fs::path Sample(const fs::path& path)
{
    const test::ChildResult made = test::Run(
        {MAKE_SAMPLE, "-o", path.string(), "--width", "160", "--height", "120", "--frames", "12", "--fps", "30"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return path;
}

TEST(TimeNames, EachOutputIsNamedByTheBestTimeTheInputGivesAndTheSummarySaysWhich)
{
    test::TempDir scratch;
    const fs::path dir = scratch.path();
    // The file's own time, for inputs that give no other: 2025-06-01 12:34:56 UTC.
    const auto setFileTime = [](const fs::path& path) {
        const timespec times[2] = {{1748781296, 0}, {1748781296, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const fs::path ser = Sample(dir / "jupiter.ser");
    // The same capture without its frame times: the trailer cut off.
    const fs::path bare = dir / "saturn.ser";
    fs::copy_file(ser, bare);
    fs::resize_file(bare, fs::file_size(bare) - 12 * 8);
    const fs::path avi = Sample(dir / "mars.avi");
    setFileTime(avi);

    struct Case {
        fs::path input;
        std::vector<std::string> options;
        std::string file;    ///< the output's name after the run
        std::string source;  ///< the summary's words for the time's source
    };
    // 12 frames at 30 a second: the mid-point of the first and last is
    // 0.18 s after the start, in the same tenth of a minute.
    const Case cases[] = {
        {ser,
         {"--codec", "ser"},
         "2024-01-01-0000_0-jupiter.ser",
         "the mid-time of the first and last frame written"},
        {bare, {"--codec", "ser"}, "2024-01-01-0000_0-saturn.ser", "the capture's start in its header"},
        {avi, {}, "2025-06-01-1234_9-mars.avi", "the input's modification time"},
        {avi, {"--per-channel"}, "2025-06-01-1234_9-marsg.avi", "the input's modification time"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.input.string(), "-q", "--name-by-time", "--crop-width", "60",
                                         "--crop-height",  "60"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::ChildResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << c.file << '\n' << run.err;
        EXPECT_TRUE(fs::exists(dir / c.file)) << c.file << '\n' << run.out;
        EXPECT_NE(run.out.find("written: " + (dir / c.file).string()), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("(UTC, from " + c.source + ")"), std::string::npos) << run.out;
    }
    EXPECT_FALSE(fs::exists(dir / "jupiter_crop.ser"));
    EXPECT_FALSE(fs::exists(dir / "mars_crop.avi"));
}

TEST(TimeNames, ANameAlreadyTakenIsNeverWrittenOverButGetsTheNextFreeOne)
{
    test::TempDir scratch;
    const fs::path dir = scratch.path();
    const fs::path ser = Sample(dir / "jupiter.ser");
    const fs::path taken = dir / "2024-01-01-0000_0-jupiter.ser";
    std::ofstream(taken) << "someone else's";
    const test::ChildResult run =
        Cli({ser.string(), "-q", "--name-by-time", "--codec", "ser", "--crop-width", "60", "--crop-height", "60"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::file_size(taken), 14u) << "the file already there is left as it was";
    EXPECT_TRUE(fs::exists(dir / "2024-01-01-0000_0-jupiter-2.ser"));
    EXPECT_NE(run.out.find("2024-01-01-0000_0-jupiter was taken; the outputs are 2024-01-01-0000_0-jupiter-2"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace tessavo
