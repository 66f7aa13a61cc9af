#include "video/mapped/PagePopulator.h"

#include <algorithm>
#include <cerrno>

#include <sys/mman.h>
#include <unistd.h>

namespace tessavo {

PagePopulator::PagePopulator(const uint8_t* bytes, uint64_t size)
    : bytes_(bytes), size_(size), page_(static_cast<uint64_t>(sysconf(_SC_PAGESIZE))), thread_([this] { run(); })
{}

PagePopulator::~PagePopulator()
{
    stopping_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stop_ = true;
    }
    wake_.notify_one();
    {
        // Under the lock, so that a thread about to wait for the floor
        // sees stopping_ or gets the notice.
        std::lock_guard<std::mutex> lock(floorMutex_);
    }
    floorMoved_.notify_one();
    thread_.join();
}

void PagePopulator::populate(ByteRange range)
{
    if (range.at >= size_ || range.size == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.size() >= kQueued)
            queue_.pop_front();
        queue_.push_back({range.at, std::min(range.size, size_ - range.at)});
    }
    wake_.notify_one();
}

bool PagePopulator::letGo(uint64_t floor, const std::function<void()>& letGo, bool wait)
{
    {
        std::unique_lock<std::mutex> lock(floorMutex_, std::defer_lock);
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return false;
        floor_ = std::max(floor_, floor);
        letGo();
    }
    floorMoved_.notify_one();
    return true;
}

bool PagePopulator::populateRange(uint64_t at, uint64_t end)
{
#ifdef MADV_POPULATE_READ
    for (uint64_t chunk = at; chunk < end; chunk += kChunk) {
        std::unique_lock<std::mutex> lock(floorMutex_);
        floorMoved_.wait(lock,
                         [&] { return stopping_.load(std::memory_order_relaxed) || chunk < floor_ + kAhead; });
        if (stopping_.load(std::memory_order_relaxed))
            return false;
        // The floor is a page boundary: a start at or above it rounds down
        // to one at or above it.
        const uint64_t from = std::max(chunk, floor_) / page_ * page_;
        const uint64_t to = std::min(end, chunk + kChunk);
        if (from >= to)
            continue;
        auto* start = const_cast<uint8_t*>(bytes_) + from;
        if (madvise(start, static_cast<size_t>(to - from), MADV_POPULATE_READ) == 0) {
            populated_.fetch_add(to - from, std::memory_order_relaxed);
            continue;
        }
        // A kernel that does not know the advice refuses it at once; a page
        // the file no longer holds (EFAULT) or a signal ends this range.
        return errno != EINVAL;
    }
    return true;
#else
    (void)at;
    (void)end;
    return false;
#endif
}

void PagePopulator::run()
{
    for (;;) {
        ByteRange range;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            range = queue_.front();
            queue_.pop_front();
        }
        if (!populateRange(range.at, range.end()))
            return;
    }
}

}  // namespace tessavo
