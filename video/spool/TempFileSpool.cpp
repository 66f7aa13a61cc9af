/*
 * Keeps fixed-size records back to back in a temporary file that has no name, or is unlinked right
 * after creation, so it disappears once the descriptor closes. The first Append fixes the record
 * size, and record n starts at n times that size. Append and Read use positioned I/O and retry on
 * EINTR. Any system failure or early end of file becomes a RunError of kind TemporaryFile naming
 * the folder.
 */
#include "video/spool/TempFileSpool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "frame/RunError.h"

namespace tessavo {
namespace {

/// A named file in `folder`, unlinked at once: for file systems without
/// O_TMPFILE. -1 with errno set when it cannot be made.
int NamedThenUnlinked(const std::string& folder)
{
    std::string name = folder + "/.tessavo-spool-XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    // mkostemp rewrites the six X's in place, so it needs this writable, NUL-terminated copy of
    // the name.
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(path.data());
    return fd;
}

}  // namespace

TempFileSpool::TempFileSpool(std::string folder) : folder_(folder.empty() ? "." : std::move(folder))
{
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these errors fall back to a named file; any other error, such as a permission error,
    // goes straight to Fail.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd_ = NamedThenUnlinked(folder_);
    if (fd_ < 0)
        Fail(errno);
}

TempFileSpool::~TempFileSpool()
{
    if (fd_ >= 0)
        close(fd_);
}

void TempFileSpool::Fail(int error) const
{
    ErrorFacts facts;
    facts.kind = ErrorKind::TemporaryFile;
    facts.file = folder_;
    // An error of 0 comes from Read reaching end of file, where pread returns 0 without setting
    // errno.
    facts.reason = error ? std::strerror(error) : "the file ended early";
    facts.error = error;
    throw RunError(facts);
}

void TempFileSpool::Append(std::span<const uint8_t> record)
{
    if (count_ == 0)
        recordSize_ = record.size();
    if (record.size() != recordSize_)
        throw std::logic_error("a spool's records all have one size");
    // With 4096-byte records, the third record (count_ 2) is written at byte 8192.
    const auto at = static_cast<off_t>(count_ * recordSize_);
    size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = pwrite(fd_, record.data() + done, record.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is reported as ENOSPC.
        if (n <= 0)
            Fail(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    ++count_;
}

void TempFileSpool::Read(uint64_t ordinal, std::span<uint8_t> into) const
{
    // The span must be exactly one record long, and the ordinal must already have been appended.
    if (ordinal >= count_ || into.size() != recordSize_)
        throw std::logic_error("no such record in the spool");
    const auto at = static_cast<off_t>(ordinal * recordSize_);
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = pread(fd_, into.data() + done, into.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(n < 0 ? errno : 0);
        done += static_cast<size_t>(n);
    }
}

}  // namespace tessavo
