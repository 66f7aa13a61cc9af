#pragma once
/// @file What the fuzz targets share: a check that stops the run with what
/// failed, and the input as a file that a reader opens by its path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessavo::fuzz {

/// Aborts with `what` when `condition` does not hold: libFuzzer keeps the
/// input that did it.
inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

/// The input as a file of its own (a memfd, opened by its /proc path, so
/// that readers map it as they map a capture), closed when this goes.
class MemoryFile {
public:
    MemoryFile(const char* name, const uint8_t* data, size_t size) : fd_(memfd_create(name, MFD_CLOEXEC))
    {
        Check(fd_ >= 0, "a memory file can be had");
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            Check(n > 0, "the memory file takes the input");
            done += size_t(n);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace tessavo::fuzz
