#pragma once
/// @file Bytes of a mapped input copied into an output file by the kernel,
/// from the input's file, instead of through this process.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <sys/types.h>

#include "video/mapped/MappingGuard.h"

namespace tessavo {

/// How the kernel copies `size` bytes from `inFd` at `*inOffset` (advanced by
/// what it copied) to `outFd` at its file position: copy_file_range's
/// contract (bytes copied, 0 at the input's end, −1 with errno). Empty:
/// copy_file_range itself; tests hand in stand-ins that refuse or stop early.
using KernelCopy = std::function<ssize_t(int inFd, off_t* inOffset, int outFd, size_t size)>;

/// What became of the bytes of a mapped input written to an output file.
struct MappedWrite {
    enum Outcome {
        Written,    ///< every byte is the input's
        InputLost,  ///< the input no longer holds them: what reached the output is not its bytes
        Failed,     ///< the copy or the write failed: `call` and `error` say how
    };
    Outcome outcome = Written;
    const char* call = nullptr;  ///< "copy_file_range", or "write" for the rest
    int error = 0;               ///< errno
};

/// One output file's use of the kernel copy. Where the kernel refuses
/// (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP: another file system, an old kernel)
/// the file stops asking; its writer writes the bytes from memory instead.
class KernelCopier {
public:
    explicit KernelCopier(KernelCopy copy = {});

    /// Writes the `size` bytes at `bytes`, which lie at `file` in a watched
    /// mapping (MappingGuard::Find), to `outFd` at its file position: the
    /// kernel copies them from the file; what it refuses or leaves goes
    /// through `writeRest` (the writer's own write from memory: 0, or an
    /// errno). The mapping holds the file's bytes only while the file still
    /// reaches that far (after a shrink a read of it finds zeros), so the
    /// rest is written only while the file holds the bytes and checked
    /// again after.
    MappedWrite Write(const MappingGuard::FileBytes& file, const uint8_t* bytes, size_t size, int outFd,
                      const std::function<int(const uint8_t* bytes, size_t size)>& writeRest);

    /// Bytes the kernel copied so far.
    uint64_t copied() const { return copied_; }

private:
    /// Bytes copied: all, or fewer when the kernel refused or stopped
    /// short; −errno for any other error (a full disk).
    ssize_t copy(const MappingGuard::FileBytes& file, int outFd, size_t size);

    KernelCopy copy_;
    bool refused_ = false;
    uint64_t copied_ = 0;
};

}  // namespace tessavo
