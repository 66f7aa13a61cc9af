// The thread that enters a mapped capture's next pages into its mapping: it
// enters what it is asked for above the floor the reader has let go to and
// not too far past it, gives a range up at a file's new end without a
// signal, and stops when it goes even while a range waits.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "TempDir.h"
#include "video/mapped/PagePopulator.h"

namespace tessavo {
namespace {

using test::TempDir;

constexpr uint64_t kKiB = 1024;

/// A sparse file of `size` bytes mapped as MappedCapture maps its captures.
struct MappedFile {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;

    MappedFile(const std::string& path, uint64_t fileSize) : size(fileSize)
    {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
            return;
        void* map = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        bytes = map == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(map);
    }
    ~MappedFile()
    {
        if (bytes)
            munmap(const_cast<uint8_t*>(bytes), static_cast<size_t>(size));
        if (fd >= 0)
            ::close(fd);
    }
    /// False on a kernel without MADV_POPULATE_READ (before 5.14).
    bool canPopulate() const
    {
#ifdef MADV_POPULATE_READ
        return madvise(const_cast<uint8_t*>(bytes), 4096, MADV_POPULATE_READ) == 0 || errno != EINVAL;
#else
        return false;
#endif
    }
};

/// Asks `done` until it answers true, for up to five seconds.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(VideoPagePopulator, EntersWhatIsAskedAboveTheFloorAndNotFarPastIt)
{
    TempDir dir;
    const uint64_t size = PagePopulator::kAhead + 8 * PagePopulator::kChunk;
    MappedFile file(dir.file("capture.ser"), size);
    ASSERT_NE(file.bytes, nullptr);
    if (!file.canPopulate())
        GTEST_SKIP() << "the kernel has no MADV_POPULATE_READ";
    PagePopulator populator(file.bytes, file.size);
    const auto has = [&](uint64_t bytes) { return Eventually([&] { return populator.populated() == bytes; }); };

    populator.populate({0, 64 * kKiB});
    ASSERT_TRUE(has(64 * kKiB));

    int letGoes = 0;
    const uint64_t floor = 1024 * kKiB;
    EXPECT_TRUE(populator.letGo(
        floor, [&] { ++letGoes; }, true));
    EXPECT_EQ(letGoes, 1);
    // Ranges are taken in order: once the last one is in, those before it
    // have added what they will. Below the floor nothing; across it, what
    // lies above; past the end of the mapping, nothing.
    populator.populate({0, 512 * kKiB});
    populator.populate({floor - 4 * kKiB, 12 * kKiB});
    populator.populate({size, 4 * kKiB});
    populator.populate({floor + 64 * kKiB, 4 * kKiB});
    ASSERT_TRUE(has(64 * kKiB + 8 * kKiB + 4 * kKiB));

    // A range kAhead or more past the floor waits for the reader.
    const uint64_t before = populator.populated();
    populator.populate({floor + PagePopulator::kAhead, 8 * kKiB});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(populator.populated(), before);
    // Nothing populates now: a let-go that need not wait finds the floor
    // free (a lock may fail spuriously: tried again).
    ASSERT_TRUE(Eventually([&] {
        return populator.letGo(
            floor + 64 * kKiB, [&] { ++letGoes; }, false);
    }));
    EXPECT_TRUE(has(before + 8 * kKiB));
    EXPECT_EQ(letGoes, 2);

    // One that still waits when the populator goes does not hold it up.
    populator.populate({size - 4 * kKiB, 4 * kKiB});
}

TEST(VideoPagePopulator, AFileCutShortEndsTheRangeWithoutASignal)
{
    TempDir dir;
    MappedFile file(dir.file("capture.ser"), 4 * PagePopulator::kChunk);
    ASSERT_NE(file.bytes, nullptr);
    if (!file.canPopulate())
        GTEST_SKIP() << "the kernel has no MADV_POPULATE_READ";
    ASSERT_EQ(ftruncate(file.fd, static_cast<off_t>(PagePopulator::kChunk)), 0);
    PagePopulator populator(file.bytes, file.size);
    // The first piece is the file's; the second lies past its new end and
    // ends the range (a read there would raise SIGBUS).
    populator.populate({0, file.size});
    populator.populate({0, 4 * kKiB});
    EXPECT_TRUE(Eventually([&] { return populator.populated() == PagePopulator::kChunk + 4 * kKiB; }));
}

}  // namespace
}  // namespace tessavo
