#pragma once
/// @file The next frame's total brightness, summed on a thread of its own
/// while the run writes the frame before it.
///
/// A full-frame run reads every byte of every frame twice: once for the
/// frame's total (the fall test and the frames log need it), once to write
/// the frame (the kernel copying it from the input, or an encoder). The total
/// of frame N + 1 does not depend on anything the run decides at frame N, so
/// where a source serves its frames in place (FrameSource::frameInPlace), the
/// next frame is summed while this one is written, and a run on two cores
/// costs about the write alone.
///
/// The sum is the one TotalBrightness gives; it is used only for a read that
/// gives the very view that was summed, so the result cannot differ from
/// summing the frame after reading it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "frame/PackedDib.h"

namespace tessavo {

class TotalAhead {
public:
    TotalAhead() = default;
    /// Waits for a sum in progress.
    ~TotalAhead();
    TotalAhead(const TotalAhead&) = delete;
    TotalAhead& operator=(const TotalAhead&) = delete;

    /// Starts summing `frame`, the source's view of frame `index` as it lies
    /// in place. The view must stay valid until Take or Forget. A sum still
    /// in progress is waited for and forgotten. The thread starts with the
    /// first sum.
    void Start(uint32_t index, const DibView& frame);

    /// The total of frame `index`, when the sum started last was of that
    /// frame and of exactly the view `read` (the same bytes: pointer, size,
    /// rows and layout); nullopt otherwise. Waits for the sum to finish.
    /// Either way the sum is done with.
    std::optional<int64_t> Take(uint32_t index, const DibView& read);

    /// Waits for a sum in progress and forgets it: call before the view it
    /// reads goes away (the source closes).
    void Forget();

private:
    void Work();
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;  ///< a view waits for the thread, or is being summed
    bool done_ = false;     ///< total_ holds the sum of view_
    bool stopping_ = false;
    uint32_t index_ = 0;
    DibView view_{};
    int64_t total_ = 0;
    std::thread thread_;  ///< last: it starts after, and is joined before, what it reads
};

}  // namespace tessavo
