#pragma once
/// @file The worker that runs a run: every step on its own thread at full
/// speed, while the window's thread serves the user, shows the latest
/// pictures and answers the run's dialogs.

#include <atomic>
#include <functional>
#include <thread>

#include "run/RunLoop.h"

namespace tessavo {

/// One run, or several one after another, on one system thread. The thread is a joinable std::thread rather
/// than a QThread: Qt's threads are detached and wait on Qt's own locks, so
/// nothing a thread checker can see orders the run's last writes before the
/// window reads the outcome and frees the worker; a join does.
class MyComputeThread {
public:
    /// The run works on `state` with `controls`, `preview` and `media`, which
    /// must outlive the worker and answer from its thread.
    MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media);
    /// Joins the thread if it was started: the caller must have seen
    /// finished() first, or be ready to block until the run ends.
    ~MyComputeThread();
    MyComputeThread(const MyComputeThread&) = delete;
    MyComputeThread& operator=(const MyComputeThread&) = delete;

    /// Starts the run. `afterRun`, when given, is called on the worker's
    /// thread after each run with its outcome, and returns true for another
    /// run (the next of several inputs); Stop ends the series all the same.
    /// `onFinished` is called on the worker's thread as its last act, after
    /// the outcome is stored; it must only hand the news on (post it to the
    /// window's thread), not free the worker.
    void start(std::function<void()> onFinished, std::function<bool(const RunOutcome&)> afterRun = {});

    /// Hands the run's crops and input facts to `keeper` (a report's
    /// collector, which must outlive the run); call before start.
    void setCropKeeper(CropKeeper* keeper) { cropKeeper_ = keeper; }

    /// Stop: the run ends after the frame in progress. Only sets a flag.
    void requestStop() { stopRequested_.store(true); }
    const std::atomic<bool>& stopFlag() const { return stopRequested_; }

    /// True once the run has stored its outcome; join() then returns at once.
    bool finished() const { return done_.load(std::memory_order_acquire); }
    /// Waits for the thread to end. After it, outcome() is valid.
    void join();
    /// What the last run reported; valid after join().
    const RunOutcome& outcome() const { return outcome_; }

private:
    void run();

    ProcessState& state_;
    RunControls& controls_;
    Preview& preview_;
    MediaBackend& media_;
    std::function<void()> onFinished_;
    CropKeeper* cropKeeper_ = nullptr;
    std::function<bool(const RunOutcome&)> afterRun_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> done_{false};
    RunOutcome outcome_;
    std::thread thread_;
};

}  // namespace tessavo
