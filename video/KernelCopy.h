#pragma once
/// @file Bytes of a mapped input copied into an output file by the kernel,
/// from the input's file, instead of through this process.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <sys/types.h>

#include "video/MappingGuard.h"

namespace tessavo {

/// How the kernel copies `size` bytes from `inFd` at `*inOffset` (advanced by
/// what it copied) to `outFd` at its file position: copy_file_range's
/// contract (bytes copied, 0 at the input's end, −1 with errno). Empty:
/// copy_file_range itself; tests hand in stand-ins that refuse or stop early.
using KernelCopy = std::function<ssize_t(int inFd, off_t* inOffset, int outFd, size_t size)>;

/// One output file's use of the kernel copy. Where the kernel refuses
/// (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP: another file system, an old kernel)
/// the file stops asking; its writer writes the bytes from memory instead.
class KernelCopier {
public:
    explicit KernelCopier(KernelCopy copy = {});

    /// Copies the `size` bytes at `file` to `outFd` at its file position.
    /// Returns the bytes copied: all of them, or fewer when the kernel
    /// refused (now or before) or stopped short (the input's end); −errno
    /// for any other error (a full disk).
    ssize_t Copy(const MappingGuard::FileBytes& file, int outFd, size_t size);

    /// Bytes the kernel copied so far.
    uint64_t copied() const { return copied_; }

private:
    KernelCopy copy_;
    bool refused_ = false;
    uint64_t copied_ = 0;
};

/// True when the file `fd` still reaches `end` bytes: the bytes of a mapping
/// before that are still the file's.
bool FileHolds(int fd, uint64_t end);

}  // namespace tessavo
