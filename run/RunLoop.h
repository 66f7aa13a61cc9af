#pragma once
/// @file The run loop: prepare, one frame step per frame, finish. It paces
/// the run and leaves the frame work to the steps, which it hands to the
/// thread that owns the controls and waits for.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// Runs `step` on the thread that owns the controls and waits for it. A
/// failure the step throws must come back out of this call.
using HandOver = std::function<void(const std::function<void()>& step)>;

struct RunHooks {
    HandOver handOver;                              ///< empty: call the step directly
    const std::atomic<bool>* stopRequested = nullptr;  ///< Stop: end after the frame in progress
    std::chrono::milliseconds pauseBeforeFrame{0};  ///< the window's 10 ms; none headless
    std::function<void(const FrameRecord&)> frameDone;  ///< optional, called inside the frame step
};

/// Executes one whole run with `state`; returns once the writers are closed
/// and every file written is complete. Never throws for a failure inside the
/// run: that ends it with RunResult::Failed and the failure in the outcome.
/// Shows no message: the front end words the outcome.
RunOutcome ExecuteRun(ProcessState& state, RunControls& controls, Preview& preview,
                      MediaBackend& media, const RunHooks& hooks);

}  // namespace tessavo
