/*
 * Copies a mapped input's bytes into an output file with copy_file_range from the input's own
 * file. Whatever the kernel refuses or leaves short is written from memory through the caller's
 * writeRest. That write happens only after checking that the file still reaches the bytes' end,
 * and the check is repeated afterwards, because a shrunk file's mapping reads as zeros.
 */
#include "video/mapped/KernelCopy.h"

#include <cerrno>

#include <unistd.h>

namespace tessavo {
namespace {

ssize_t CopyFileRange(int inFd, off_t* inOffset, int outFd, size_t size)
{
    return ::copy_file_range(inFd, inOffset, outFd, nullptr, size, 0);
}

/// The kernel cannot copy between these two files (another file system, a
/// file system or kernel without the call): write from memory instead.
bool Refused(int error) { return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

// An empty copy function falls back to the real copy_file_range.
KernelCopier::KernelCopier(KernelCopy copy) : copy_(copy ? std::move(copy) : KernelCopy(&CopyFileRange)) {}

MappedWrite KernelCopier::Write(const MappingGuard::FileBytes& file, const uint8_t* bytes, size_t size, int outFd,
                                const std::function<int(const uint8_t* bytes, size_t size)>& writeRest)
{
    // A negative result is −errno from an error other than a refusal.
    const ssize_t copied = copy(file, outFd, size);
    if (copied < 0)
        return MappedWrite{MappedWrite::Failed, "copy_file_range", int(-copied)};
    const auto done = static_cast<size_t>(copied);
    if (done == size)
        return MappedWrite{};
    // Example: 10 MiB asked and 4 MiB copied before EXDEV leaves 6 MiB for writeRest, once the
    // file is seen to reach offset + 10 MiB.
    const uint64_t end = file.offset + size;
    if (!FileHolds(file.fd, end))
        return MappedWrite{MappedWrite::InputLost};
    if (const int error = writeRest(bytes + done, size - done))
        return MappedWrite{MappedWrite::Failed, "write", error};
    // The file may have shrunk while writeRest read the mapping, so the bytes are checked again.
    if (!MappingGuard::Find(bytes, size) || !FileHolds(file.fd, end))
        return MappedWrite{MappedWrite::InputLost};
    return MappedWrite{};
}

ssize_t KernelCopier::copy(const MappingGuard::FileBytes& file, int outFd, size_t size)
{
    // The input offset is local and advanced by the kernel; the output side passes nullptr, so the
    // copy uses and advances outFd's own position.
    auto in = static_cast<off_t>(file.offset);
    size_t done = 0;
    // Once refused_ is set, this copier never asks the kernel again: later calls return 0 and
    // leave everything to writeRest.
    while (done < size && !refused_) {
        const ssize_t n = copy_(file.fd, &in, outFd, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            copied_ += static_cast<uint64_t>(n);
            continue;
        }
        // Zero means the input ended; the shortfall is left to Write, whose FileHolds check
        // decides.
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (!Refused(errno))
            return -errno;
        // A refusal keeps what was already copied and returns that count.
        refused_ = true;
    }
    return static_cast<ssize_t>(done);
}

}  // namespace tessavo
