#pragma once
/// @file The worker that runs a run: every step on its own thread at full
/// speed, while the window's thread serves the user, shows the latest
/// pictures and answers the run's dialogs.

#include <QThread>

#include <atomic>

#include "run/RunLoop.h"

namespace tessavo {

class MyComputeThread : public QThread {
    Q_OBJECT
public:
    /// The run works on `state` with `controls`, `preview` and `media`, which
    /// must outlive the worker and answer from its thread.
    MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media);

    /// Stop: the run ends after the frame in progress. Only sets a flag.
    void requestStop() { stopRequested_.store(true); }
    const std::atomic<bool>& stopFlag() const { return stopRequested_; }

    /// What the run reported; valid once the thread has finished. The
    /// acquire pairs with the release at the end of run(): everything the run
    /// wrote is seen by the window's thread (and by tools that do not see
    /// inside QThread::wait).
    const RunOutcome& outcome() const
    {
        static_cast<void>(done_.load(std::memory_order_acquire));
        return outcome_;
    }

protected:
    void run() override;

private:
    ProcessState& state_;
    RunControls& controls_;
    Preview& preview_;
    MediaBackend& media_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> done_{false};
    RunOutcome outcome_;
};

}  // namespace tessavo
