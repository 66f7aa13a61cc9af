// A capture file read in place: what opening it reports when it cannot be
// mapped, and which reads a file that shrinks afterwards marks as lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "frame/RunError.h"
#include "video/mapped/MappedCapture.h"

namespace tessavo {
namespace {

using test::TempDir;

void WriteBytes(const std::string& path, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        out.put(char(i * 7 + 1));
}

TEST(VideoMappedCapture, AFileThatCannotBeMappedFailsNamingItAndTheSystemsReason)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.ser");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.file("missing.ser"), "No such file or directory"},
        {dir.file("folder.ser"), "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            MappedCapture capture(c.path);
            ADD_FAILURE() << "opened";
        } catch (const RunError& e) {
            EXPECT_EQ(e.facts().kind, ErrorKind::OpenInput);
            EXPECT_EQ(e.facts().file, c.path);
            EXPECT_EQ(e.facts().reason, c.reason);
        }
    }
}

TEST(VideoMappedCapture, AnEmptyFileOpensWithNothingMapped)
{
    TempDir dir;
    WriteBytes(dir.file("empty.ser"), 0);
    MappedCapture capture(dir.file("empty.ser"));
    EXPECT_EQ(capture.size(), 0u);
    EXPECT_EQ(capture.bytes(), nullptr);
    EXPECT_EQ(capture.read({0, 1}), nullptr);
    EXPECT_FALSE(capture.lastReadLost());
}

// Each file is cut within one page, whose bytes past the new end read as
// zeros without a fault: only the size check can tell.
TEST(VideoMappedCapture, AReadIsLostWhenTheFileNoLongerHoldsItsBytesOrThoseAlsoRead)
{
    constexpr uint64_t kSize = 3000;
    const ByteRange frame{100, 1000};
    constexpr uint64_t kTimeEnd = 2500;  ///< bytes also read, past the frame
    const struct {
        const char* name;
        uint64_t cutTo;
        bool lost;
    } cases[] = {
        {"after_everything_read", kTimeEnd, false},
        {"inside_what_was_also_read", kTimeEnd - 1, true},
        {"inside_the_frame", frame.end() - 1, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".ser");
        WriteBytes(path, kSize);
        MappedCapture capture(path);
        const uint8_t* bytes = capture.read(frame);
        ASSERT_EQ(bytes, capture.bytes() + frame.at);
        capture.alsoRead(kTimeEnd);
        std::filesystem::resize_file(path, c.cutTo);
        EXPECT_EQ(capture.lastReadLost(), c.lost);
        // The file no longer holds the rest: no later read is served.
        EXPECT_EQ(capture.look({kTimeEnd, kSize - kTimeEnd}), nullptr);
        EXPECT_EQ(capture.read({kTimeEnd, kSize - kTimeEnd}), nullptr);
    }
}

}  // namespace
}  // namespace tessavo
