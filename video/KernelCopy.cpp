#include "video/KernelCopy.h"

#include <cerrno>

#include <sys/stat.h>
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

KernelCopier::KernelCopier(KernelCopy copy) : copy_(copy ? std::move(copy) : KernelCopy(&CopyFileRange)) {}

ssize_t KernelCopier::Copy(const MappingGuard::FileBytes& file, int outFd, size_t size)
{
    auto in = static_cast<off_t>(file.offset);
    size_t done = 0;
    while (done < size && !refused_) {
        const ssize_t n = copy_(file.fd, &in, outFd, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            copied_ += static_cast<uint64_t>(n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (!Refused(errno))
            return -errno;
        refused_ = true;
    }
    return static_cast<ssize_t>(done);
}

bool FileHolds(int fd, uint64_t end)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= end;
}

}  // namespace tessavo
