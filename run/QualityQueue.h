#pragma once
/// @file Pass one of the quality measure beside the run: the run's thread
/// hands each crop over and goes on tracking the next frame while a thread
/// of the queue's own measures it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "frame/PackedDib.h"

namespace tessavo {

class QualityQueue {
public:
    /// What is done with each crop, on the queue's thread, in the order the
    /// crops were handed over. The view is valid only during the call.
    using Work = std::function<void(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop)>;

    /// At most `depth` (≥ 1) crops wait or are in work at once: the copies
    /// the queue holds are all the memory it takes, whatever the run's
    /// length. The thread starts here.
    QualityQueue(Work work, size_t depth);
    /// Stops the thread once the crop in work is done; crops still waiting
    /// are left unmeasured.
    ~QualityQueue();
    QualityQueue(const QualityQueue&) = delete;
    QualityQueue& operator=(const QualityQueue&) = delete;

    /// Copies `crop` (rows bottom-up, as DibView::row gives them) and queues
    /// it, first waiting while `depth` crops are queued. When the work of an
    /// earlier crop threw, rethrows that and queues nothing: the queue takes
    /// no more crops after a failure.
    void Push(uint32_t frameIndex, std::optional<int64_t> time, const DibView& crop);

    /// Waits until every crop handed over is done, or the work has failed.
    /// Afterwards what the work wrote may be read on this thread until the
    /// next Push.
    void Wait() const;

    /// Wait, then rethrows the work's failure, if it failed.
    void Drain() const;

private:
    struct Slot {
        uint32_t frameIndex = 0;
        std::optional<int64_t> time;
        std::vector<uint8_t> bytes;
        DibView view;
    };

    void Serve();
    /// The work on slot `index`; its failure is kept for Push and Drain.
    void Do(size_t index);

    Work work_;
    std::vector<Slot> slots_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<size_t> queued_;  ///< slots handed over, the one in work first
    std::vector<size_t> free_;   ///< slots the run's thread may fill
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::thread thread_;  ///< last: starts once everything it reads is made
};

}  // namespace tessavo
