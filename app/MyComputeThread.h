#pragma once
/// @file The worker that paces a run: it hands every step of the run to the
/// window's thread and waits for it, pausing 10 ms before each frame so that
/// the window stays responsive between frames.

#include <QThread>

#include <atomic>
#include <functional>

#include "run/RunLoop.h"

namespace tessavo {

class MyComputeThread : public QThread {
    Q_OBJECT
public:
    /// The run works on `state` with `controls`, `preview` and `media`, all of
    /// which belong to the thread of `uiContext` and must outlive the worker.
    MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media,
                    QObject* uiContext);

    /// Stop: the run ends after the frame in progress. Only sets a flag.
    void requestStop() { stopRequested_.store(true); }

    /// What the run reported; valid once the thread has finished.
    const RunOutcome& outcome() const { return outcome_; }

protected:
    void run() override;

private:
    /// Runs `step` on the thread of the window and waits for it; a failure the
    /// step throws there is thrown again here.
    void HandOver(const std::function<void()>& step);

    ProcessState& state_;
    RunControls& controls_;
    Preview& preview_;
    MediaBackend& media_;
    QObject* uiContext_;
    std::atomic<bool> stopRequested_{false};
    RunOutcome outcome_;
};

}  // namespace tessavo
