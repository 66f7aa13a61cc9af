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

    /// What the run reported; valid once the thread has finished.
    const RunOutcome& outcome() const { return outcome_; }

protected:
    void run() override;

private:
    ProcessState& state_;
    RunControls& controls_;
    Preview& preview_;
    MediaBackend& media_;
    std::atomic<bool> stopRequested_{false};
    RunOutcome outcome_;
};

}  // namespace tessavo
