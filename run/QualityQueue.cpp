/*
 * Runs the quality work on one worker thread, fed through a fixed set of slots. Push copies a crop
 * into a free slot and queues it, blocking while every slot is busy. Serve takes the queued slots
 * in order, runs the work on each and frees it. The first exception the work throws is kept and
 * rethrown by the next Push or Drain.
 */
#include "run/QualityQueue.h"

#include <algorithm>

namespace tessavo {

QualityQueue::QualityQueue(Work work, size_t depth) : work_(std::move(work)), slots_(std::max<size_t>(depth, 1))
{
    // Filled in reverse so that the first Push takes slot 0. A depth of 0 still gets one slot.
    for (size_t i = slots_.size(); i-- > 0;)
        free_.push_back(i);
    thread_ = std::thread([this] { Serve(); });
}

QualityQueue::~QualityQueue()
{
    {
        const std::lock_guard lock(mutex_);
        // Serve returns at its next wake without taking any slot still queued.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void QualityQueue::Push(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop)
{
    size_t index = 0;
    {
        std::unique_lock lock(mutex_);
        // Blocks while every slot is queued or in work. A stored failure also wakes it, so the
        // error comes out here.
        changed_.wait(lock, [this] { return failure_ || !free_.empty(); });
        if (failure_)
            std::rethrow_exception(failure_);
        index = free_.back();
        free_.pop_back();
    }
    // The slot is this thread's alone until it is queued.
    Slot& slot = slots_[index];
    // Rows are copied tightly packed: 10 pixels of 3 bytes give 30-byte rows whatever the crop's
    // stride. A negative height copies nothing.
    const size_t rowBytes = static_cast<size_t>(crop.width) * crop.layout.bytesPerPixel();
    const auto rows = static_cast<size_t>(std::max(crop.height, 0));
    slot.bytes.resize(rowBytes * rows);
    for (size_t y = 0; y < rows; ++y)
        std::copy_n(crop.row(static_cast<int32_t>(y)), rowBytes, slot.bytes.data() + y * rowBytes);
    slot.frameIndex = frameIndex;
    slot.time = time;
    slot.view = DibView{slot.bytes.data(), crop.width, crop.height, rowBytes, crop.layout, false};
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(index);
    }
    changed_.notify_all();
}

void QualityQueue::Wait() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || queued_.empty(); });
}

void QualityQueue::Drain() const
{
    Wait();
    const std::lock_guard lock(mutex_);
    if (failure_)
        std::rethrow_exception(failure_);
}

void QualityQueue::Serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // After a failure the worker takes no more slots, and Wait returns on failure_.
        changed_.wait(lock, [this] { return stopping_ || (!failure_ && !queued_.empty()); });
        if (stopping_)
            return;
        const size_t index = queued_.front();
        // The slot stays at the front of queued_ until its work is done, so Wait cannot return
        // while it still runs.
        lock.unlock();
        Do(index);
        lock.lock();
        queued_.pop_front();
        free_.push_back(index);
        changed_.notify_all();
    }
}

void QualityQueue::Do(size_t index)
{
    const Slot& slot = slots_[index];
    try {
        work_(slot.frameIndex, slot.time, slot.view);
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
}

}  // namespace tessavo
