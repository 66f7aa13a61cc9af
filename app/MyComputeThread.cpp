/*
 * Runs ExecuteRun on a joinable std::thread, repeating while afterRun asks for another run and
 * Stop has not been requested. done_ is stored with release order after the outcome is written,
 * which pairs with finished()'s acquire load, and the destructor joins the thread.
 */
#include "app/MyComputeThread.h"

#include <pthread.h>

#include <exception>

namespace tessavo {

MyComputeThread::MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media)
    : state_(state), controls_(controls), preview_(preview), media_(media)
{}

MyComputeThread::~MyComputeThread() { join(); }

void MyComputeThread::start(std::function<void()> onFinished, std::function<bool(const RunOutcome&)> afterRun)
{
    onFinished_ = std::move(onFinished);
    afterRun_ = std::move(afterRun);
    // The thread uses this, so the worker must not be destroyed before it ends; the destructor's
    // join ensures that.
    thread_ = std::thread([this] { run(); });
}

void MyComputeThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void MyComputeThread::run()
{
    // The system thread's name, for debuggers and top.
    pthread_setname_np(pthread_self(), "ComputeThread");
    RunHooks hooks;
    hooks.stopRequested = &stopRequested_;
    // The keeper is read once, when the thread starts, so setCropKeeper has effect only before
    // start.
    hooks.cropKeeper = cropKeeper_;
    // Each run overwrites outcome_; only the last outcome is kept.
    do {
        try {
            outcome_ = ExecuteRun(state_, controls_, preview_, media_, hooks);
        } catch (...) {
            // ExecuteRun reports its own failures; this only guards the thread.
            outcome_ = RunOutcome{};
            outcome_.result = RunResult::Failed;
            outcome_.failure = std::current_exception();
        }
    } while (afterRun_ && afterRun_(outcome_) && !stopRequested_.load());
    // Stored after outcome_ is written, so a thread that sees finished() also sees the outcome.
    done_.store(true, std::memory_order_release);
    if (onFinished_)
        onFinished_();
}

}  // namespace tessavo
