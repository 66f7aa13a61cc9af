/*
 * Runs one worker thread that sums a frame's brightness while the caller handles the frame before
 * it. All state is guarded by one mutex and one condition variable. Start hands over a view and
 * sets pending_; Work copies the view, sums it outside the lock, then stores the total and sets
 * done_. Take and Forget wait until pending_ clears and then reset done_.
 */
#include "run/TotalAhead.h"

#include "tracking/Brightness.h"

namespace tessavo {
namespace {

bool SameView(const DibView& a, const DibView& b)
{
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.stride == b.stride &&
           a.layout == b.layout && a.topDown == b.topDown;
}

}  // namespace

TotalAhead::~TotalAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined only when a Start created the thread; the worker wakes on stopping_ and ends after
    // finishing any sum it is doing.
    if (thread_.joinable())
        thread_.join();
}

void TotalAhead::Start(uint32_t index, const DibView& frame)
{
    std::unique_lock lock(mutex_);
    WaitIdle(lock);
    if (!thread_.joinable())
        thread_ = std::thread([this] { Work(); });
    index_ = index;
    view_ = frame;
    done_ = false;
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
}

std::optional<int64_t> TotalAhead::Take(uint32_t index, const DibView& read)
{
    std::unique_lock lock(mutex_);
    // Nothing was started since the last Take or Forget, so there is nothing to wait for.
    if (!pending_ && !done_)
        return std::nullopt;
    // The comparison uses view_ and index_ before the wait; Work does not change them, so the
    // answer holds once the sum ends.
    const bool same = index_ == index && SameView(view_, read);
    WaitIdle(lock);
    const bool summed = done_;
    done_ = false;
    if (!same || !summed)
        return std::nullopt;
    return total_;
}

void TotalAhead::Forget()
{
    std::unique_lock lock(mutex_);
    WaitIdle(lock);
    done_ = false;
}

void TotalAhead::WaitIdle(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return !pending_; });
}

void TotalAhead::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_)
            return;
        const DibView view = view_;
        // The lock is released during the sum so that Take, Forget and the destructor can wait on
        // changed_ meanwhile.
        lock.unlock();
        const int64_t total = TotalBrightness(view);
        lock.lock();
        total_ = total;
        done_ = true;
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace tessavo
