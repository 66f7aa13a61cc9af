#include "video/mapped/MappedCapture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/RunError.h"
#include "video/mapped/MappedCaptureTestHook.h"

namespace tessavo {
namespace {

RunError OpenError(const std::string& path, std::string reason)
{
    return RunError::Input(ErrorKind::OpenInput, path, std::nullopt, std::move(reason));
}

/// The hook a test sets (MappedCaptureTestHook.h); empty otherwise.
MappedReadHook& ReadHook()
{
    static MappedReadHook hook;
    return hook;
}

}  // namespace

MappedCapture::MappedCapture(const std::string& path) : path_(path)
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw OpenError(path_, std::strerror(error));
    }
    // The destructor does not run for a constructor that throws.
    const auto fail = [this](std::string reason) {
        watch_ = MappingGuard::Watch();
        if (bytes_)
            munmap(const_cast<uint8_t*>(bytes_), static_cast<size_t>(size_));
        ::close(fd_);
        return OpenError(path_, std::move(reason));
    };
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        const int error = errno;
        throw fail(std::strerror(error));
    }
    // Only a regular file's size says how far a mapping of it reaches.
    if (!S_ISREG(info.st_mode))
        throw fail("not a regular file");
    size_ = static_cast<uint64_t>(info.st_size);
    if (size_ == 0)
        return;  // nothing to map (mmap refuses an empty range)
    // A private mapping, though nothing is ever written to it: on Linux its
    // pages are the page cache's own until written, and PROT_READ never
    // writes, so it reads the file as it is now and faults past a new end
    // as a shared one does (what the watch, the size checks and the kernel
    // copy rely on). A file system that cannot keep a shared mapping
    // coherent with the file still grants a private one: FUSE in direct-I/O
    // mode answers MAP_SHARED with ENODEV.
    void* map = mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (map == MAP_FAILED) {
        const int error = errno;
        throw fail(std::string("mmap: ") + std::strerror(error));
    }
    bytes_ = static_cast<const uint8_t*>(map);
    // The frames are read in order, each once.
    madvise(map, static_cast<size_t>(size_), MADV_SEQUENTIAL);
    watch_ = MappingGuard::Add(bytes_, static_cast<size_t>(size_), fd_);
    if (!watch_.watching())
        throw fail("too many captures are open at once");
}

MappedCapture::~MappedCapture()
{
    watch_ = MappingGuard::Watch();
    if (bytes_)
        munmap(const_cast<uint8_t*>(bytes_), static_cast<size_t>(size_));
    ::close(fd_);
}

void MappedCapture::letGoBefore(uint64_t at)
{
    // The pages the reader has passed leave this process's mapping (they
    // stay in the page cache): resident memory then holds about one frame
    // and a piece, whatever the length of the capture. Without this a run's
    // peak resident memory grew with the file: 472 MiB for 2000 frames of
    // 640 × 480.
    static const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t to = at / page * page;
    if (to >= droppedTo_ + kMappingPieceLetGo) {
        madvise(const_cast<uint8_t*>(bytes_) + droppedTo_, static_cast<size_t>(to - droppedTo_), MADV_DONTNEED);
        droppedTo_ = to;
    }
}

const uint8_t* MappedCapture::read(ByteRange range)
{
    if (range.at > size_ || size_ - range.at < range.size || watch_.shrunk())
        return nullptr;
    letGoBefore(range.at);
    // A file cut since it was opened ends before the range.
    if (!FileHolds(fd_, range.end()))
        return nullptr;
    if (const MappedReadHook& hook = ReadHook())
        hook(path_, range);
    lastEnd_ = range.end();
    return bytes_ + range.at;
}

void MappedCapture::expect(ByteRange range)
{
    static const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    if (!bytes_ || range.at >= size_ || range.size == 0)
        return;
    if (!inParts_) {
        // The kernel's own read-around stays for a page met outside the
        // ranges asked for (a search that falls back to the whole frame),
        // which then comes in pieces instead of page by page: measured
        // against MADV_RANDOM, it read a few per cent more of the file and
        // was no slower.
        madvise(const_cast<uint8_t*>(bytes_), static_cast<size_t>(size_), MADV_NORMAL);
        inParts_ = true;
    }
    const uint64_t from = range.at / page * page;
    const uint64_t to = std::min(size_, range.end());
    // Starts the reads and returns; a page the file no longer holds is
    // simply not read (no fault: nothing is touched).
    madvise(const_cast<uint8_t*>(bytes_) + from, static_cast<size_t>(to - from), MADV_WILLNEED);
}

const uint8_t* MappedCapture::look(ByteRange range) const
{
    if (range.at > size_ || size_ - range.at < range.size || watch_.shrunk() || !FileHolds(fd_, range.end()))
        return nullptr;
    return bytes_ + range.at;
}

void MappedCapture::alsoRead(uint64_t end) const { lastEnd_ = std::max(lastEnd_, end); }

bool MappedCapture::lastReadLost() const
{
    // Only a page before the end matters: a frame summed ahead may have met
    // the shrink after it.
    return lastEnd_ > 0 && (watch_.zeroedBefore(bytes_ + lastEnd_) || !FileHolds(fd_, lastEnd_));
}

ScopedMappedReadHook::ScopedMappedReadHook(MappedReadHook hook) { ReadHook() = std::move(hook); }

ScopedMappedReadHook::~ScopedMappedReadHook() { ReadHook() = nullptr; }

}  // namespace tessavo
