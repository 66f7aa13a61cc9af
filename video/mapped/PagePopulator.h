#pragma once
/// @file The pages of a mapped capture's next frames entered into its
/// mapping on a thread of its own (MADV_POPULATE_READ), while the reader's
/// thread works on the frame before: the reader then finds them mapped
/// instead of stopping at a page fault for every few pages it meets.
///
/// On a capture in the page cache the faults are most of what reading in
/// place costs beyond the reading itself (about a tenth of a tracking run on
/// a raw 1920 × 1080 capture); entering the same pages from another core
/// takes them off the reader's path. The kernel's reading from storage is
/// not asked for here: MappedCapture::expect asks for it first, as before.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "video/mapped/ByteRange.h"

namespace tessavo {

/// One mapping's populating thread, started when made and stopped and joined
/// when it goes: no populate runs once the destructor returns (unmap the
/// mapping only then).
///
/// Memory: nothing is populated before the floor (letGo), so the pages the
/// reader lets go stay gone, nor kAhead bytes or more past it: a range that
/// lies further waits until the reader has come nearer. Resident memory
/// holds at most the ranges' pages of those bytes beyond what the reader
/// holds itself.
///
/// A file that shrinks never ends the process here: a populate that meets a
/// page the file no longer holds fails with an error instead of a signal,
/// and is given up. A kernel without MADV_POPULATE_READ (before 5.14)
/// refuses the first, and the thread stops populating.
class PagePopulator {
public:
    /// Pages of [bytes, bytes + size), a private mapping of a file, each
    /// range asked for once. Throws std::system_error when no thread can be
    /// started.
    PagePopulator(const uint8_t* bytes, uint64_t size);
    ~PagePopulator();
    PagePopulator(const PagePopulator&) = delete;
    PagePopulator& operator=(const PagePopulator&) = delete;

    /// Queues the pages of `range` (clipped to the mapping) and returns at
    /// once; ranges are populated in the order asked. When more than
    /// kQueued wait, the oldest are dropped: a reader that has passed them
    /// met their pages itself.
    void populate(ByteRange range);

    /// Runs `letGo` (the reader letting go of the mapping's pages before
    /// `floor`, a page boundary) while no populate runs, and populates
    /// nothing before `floor` from then on; true. Unless told to `wait`,
    /// false with nothing run while a populate runs: a reader need not wait
    /// for one (from storage a populate waits for the storage), and lets go
    /// at a later read.
    bool letGo(uint64_t floor, const std::function<void()>& letGo, bool wait);

    /// Bytes populated so far (tests).
    uint64_t populated() const { return populated_.load(std::memory_order_relaxed); }

    /// Ranges waiting at most.
    static constexpr size_t kQueued = 64;
    /// Bytes populated at once, between which the floor may move: small
    /// enough that the reader seldom finds one running when it lets go.
    static constexpr uint64_t kChunk = uint64_t{256} << 10;
    /// How far past the floor pages are populated: the rows of a frame or
    /// two of 1920 × 1080 ahead of the one read, and more of smaller ones.
    static constexpr uint64_t kAhead = uint64_t{16} << 20;

private:
    void run();
    /// Populates [at, end) chunk by chunk above the floor; false once the
    /// thread is to stop populating.
    bool populateRange(uint64_t at, uint64_t end);

    const uint8_t* bytes_;
    uint64_t size_;
    uint64_t page_;

    std::mutex queueMutex_;  ///< guards queue_ and stop_
    std::condition_variable wake_;
    std::deque<ByteRange> queue_;
    bool stop_ = false;

    std::mutex floorMutex_;  ///< held by each populate and by letGo
    std::condition_variable floorMoved_;
    uint64_t floor_ = 0;  ///< nothing before it is populated, nor kAhead or more past it

    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> populated_{0};
    std::thread thread_;  ///< last: starts once the rest is made
};

}  // namespace tessavo
