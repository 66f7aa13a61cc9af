#include "app/MyComputeThread.h"

#include <exception>
#include <stdexcept>

namespace tessavo {

MyComputeThread::MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview,
                                 MediaBackend& media, QObject* uiContext)
    : state_(state), controls_(controls), preview_(preview), media_(media), uiContext_(uiContext)
{
    // QThread gives the system thread this name when it starts, for debuggers.
    setObjectName(QStringLiteral("ComputeThread"));
}

void MyComputeThread::HandOver(const std::function<void()>& step)
{
    if (QThread::currentThread() == uiContext_->thread()) {
        step();  // already on the window's thread: a blocking hand-over would deadlock
        return;
    }
    std::exception_ptr failure;
    const bool delivered = QMetaObject::invokeMethod(
        uiContext_,
        [&step, &failure] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!delivered)
        throw std::runtime_error("the window could not run a step of the run");
    if (failure)
        std::rethrow_exception(failure);
}

void MyComputeThread::run()
{
    RunHooks hooks;
    hooks.handOver = [this](const std::function<void()>& step) { HandOver(step); };
    hooks.stopRequested = &stopRequested_;
    hooks.pauseBeforeFrame = std::chrono::milliseconds(10);
    try {
        outcome_ = ExecuteRun(state_, controls_, preview_, media_, hooks);
    } catch (...) {
        // ExecuteRun reports its own failures; this only guards the thread.
        outcome_ = RunOutcome{};
        outcome_.result = RunResult::Failed;
        outcome_.failure = std::current_exception();
    }
}

}  // namespace tessavo
