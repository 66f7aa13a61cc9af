#include "app/MyComputeThread.h"

#include <exception>

namespace tessavo {

MyComputeThread::MyComputeThread(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media)
    : state_(state), controls_(controls), preview_(preview), media_(media)
{
    // QThread gives the system thread this name when it starts, for debuggers.
    setObjectName(QStringLiteral("ComputeThread"));
}

void MyComputeThread::run()
{
    RunHooks hooks;
    hooks.stopRequested = &stopRequested_;
    try {
        outcome_ = ExecuteRun(state_, controls_, preview_, media_, hooks);
    } catch (...) {
        // ExecuteRun reports its own failures; this only guards the thread.
        outcome_ = RunOutcome{};
        outcome_.result = RunResult::Failed;
        outcome_.failure = std::current_exception();
    }
    done_.store(true, std::memory_order_release);
}

}  // namespace tessavo
