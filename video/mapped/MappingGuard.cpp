#include "video/mapped/MappingGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessavo {
namespace {

/// One watched range. `begin` is written last when a range is added and
/// cleared first when it goes, so the handler never sees half a range.
struct Range {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> shrunk{false};
    std::atomic<uintptr_t> zeroedFrom{UINTPTR_MAX};  ///< the first page mapped over with zeros
    std::atomic<int> fd{-1};                         ///< the mapped file, or −1
    std::atomic<uint64_t> fileOffset{0};             ///< of the range's first byte
};

/// Enough for every capture a process reads at once (one per job).
constexpr int kRanges = 256;
Range g_ranges[kRanges];
struct sigaction g_previous {};
uintptr_t g_pageSize = 4096;
std::once_flag g_installed;

/// The watched range holding address `at`, or none; `begin` and `end` are
/// set to its bounds as read. Plain loads of atomics: safe in the signal
/// handler.
Range* RangeHolding(uintptr_t at, uintptr_t& begin, uintptr_t& end)
{
    for (Range& range : g_ranges) {
        begin = range.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin)
            continue;
        end = range.end.load(std::memory_order_relaxed);
        if (at < end)
            return &range;
    }
    return nullptr;
}

void PassOn(int signal, siginfo_t* info, void* context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler == SIG_DFL || g_previous.sa_handler == SIG_IGN) {
        // Back to the previous disposition: the faulting access runs again
        // on return and raises the signal as it would have without us.
        sigaction(SIGBUS, &g_previous, nullptr);
        return;
    }
    g_previous.sa_handler(signal);
}

void OnSigbus(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // Only faults the kernel raised carry an address (not kill -BUS).
    if (info && info->si_code > 0) {
        const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
        uintptr_t begin = 0, end = 0;
        if (Range* range = RangeHolding(at, begin, end)) {
            // mmap is a plain system call, safe here in practice though
            // POSIX does not list it; it replaces the pages atomically.
            const uintptr_t page = at & ~(g_pageSize - 1);
            void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                // Several threads may fault in one range (a frame summed
                // ahead on its own thread): the lowest page counts.
                uintptr_t from = range->zeroedFrom.load(std::memory_order_relaxed);
                while (page < from &&
                       !range->zeroedFrom.compare_exchange_weak(from, page, std::memory_order_relaxed)) {}
                range->shrunk.store(true, std::memory_order_relaxed);
                errno = savedErrno;
                return;
            }
        }
    }
    errno = savedErrno;
    PassOn(signal, info, context);
}

}  // namespace

bool FileHolds(int fd, uint64_t end)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= end;
}

void MappingGuard::Install()
{
    std::call_once(g_installed, [] {
        g_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnSigbus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
}

MappingGuard::Watch MappingGuard::Add(const void* begin, size_t size, int fd, uint64_t fileOffset)
{
    Install();
    if (!begin || size == 0)
        return Watch();
    for (int i = 0; i < kRanges; ++i) {
        Range& range = g_ranges[i];
        if (range.taken.exchange(true, std::memory_order_acquire))
            continue;
        range.shrunk.store(false, std::memory_order_relaxed);
        range.zeroedFrom.store(UINTPTR_MAX, std::memory_order_relaxed);
        range.fd.store(fd, std::memory_order_relaxed);
        range.fileOffset.store(fileOffset, std::memory_order_relaxed);
        const auto at = reinterpret_cast<uintptr_t>(begin);
        range.end.store(at + size, std::memory_order_relaxed);
        range.begin.store(at, std::memory_order_release);
        return Watch(i);
    }
    return Watch();
}

MappingGuard::Watch::~Watch()
{
    if (slot_ < 0)
        return;
    Range& range = g_ranges[slot_];
    range.begin.store(0, std::memory_order_release);
    range.end.store(0, std::memory_order_relaxed);
    range.fd.store(-1, std::memory_order_relaxed);
    range.taken.store(false, std::memory_order_release);
}

MappingGuard::Watch& MappingGuard::Watch::operator=(Watch&& other) noexcept
{
    if (this != &other) {
        this->~Watch();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

std::optional<MappingGuard::FileBytes> MappingGuard::Find(const void* at, size_t size)
{
    const auto from = reinterpret_cast<uintptr_t>(at);
    if (!at || size == 0 || from + size < from)
        return std::nullopt;
    uintptr_t begin = 0, end = 0;
    const Range* range = RangeHolding(from, begin, end);
    if (!range)
        return std::nullopt;
    // Bytes that straddle the range's end, or that the handler has replaced
    // with zeros, are not the file's. Bytes before the first page it
    // replaced still are: a frame summed ahead may have met the shrink
    // after them.
    const int fd = range->fd.load(std::memory_order_relaxed);
    if (from + size > end || fd < 0 || range->zeroedFrom.load(std::memory_order_relaxed) < from + size)
        return std::nullopt;
    return FileBytes{fd, range->fileOffset.load(std::memory_order_relaxed) + (from - begin)};
}

bool MappingGuard::Watch::shrunk() const
{
    return slot_ >= 0 && g_ranges[slot_].shrunk.load(std::memory_order_relaxed);
}

bool MappingGuard::Watch::zeroedBefore(const void* end) const
{
    return slot_ >= 0 &&
           g_ranges[slot_].zeroedFrom.load(std::memory_order_relaxed) < reinterpret_cast<uintptr_t>(end);
}

}  // namespace tessavo
