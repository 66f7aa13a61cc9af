#pragma once
/// @file The run loop: prepare, one frame step per frame, finish. It paces
/// the run and leaves the frame work to the steps, which it hands to the
/// thread that owns the controls and waits for.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"

namespace tessavo {

/// Runs `step` on the thread that owns the controls and waits for it. A
/// failure the step throws must come back out of this call.
using HandOver = std::function<void(const std::function<void()>& step)>;

/// What one frame step decided, for logs such as the frames CSV.
struct FrameRecord {
    uint32_t frameIndex = 0;
    int32_t centerX = 0;
    int32_t centerY = 0;
    int64_t windowSum = 0;
    bool marked = false;   ///< the tracker's dropFrame
    bool dropped = false;  ///< the crop stage's decision
};

struct RunHooks {
    HandOver handOver;                              ///< empty: call the step directly
    const std::atomic<bool>* stopRequested = nullptr;  ///< Stop: end after the frame in progress
    std::chrono::milliseconds pauseBeforeFrame{0};  ///< the window's 10 ms; none headless
    std::function<void(const FrameRecord&)> frameDone;  ///< optional, called inside the frame step
};

enum class RunResult {
    AviCreated,      ///< every writer OK and at least one frame written
    NothingWritten,  ///< every writer OK but no frame written
    Error,           ///< a writer failed
    Failed,          ///< a step failed (bad field, unreadable file …)
    Cancelled,       ///< the first run's chooser was cancelled: nothing to do
};

struct RunOutcome {
    RunResult result = RunResult::Cancelled;
    std::string message;  ///< what the message box said ("AVI created", …)
    uint32_t frameCount = 0;
    uint32_t framesProcessed = 0;
    int32_t droppedCount = 0;
    int32_t threshold = 0;
    bool sourceExhausted = false;
    std::vector<std::string> filesWritten;
    /// Frames in each file of filesWritten, in the same order: what a reader
    /// finds in it, the frame whose write failed not counted.
    std::vector<uint32_t> framesInFiles;
};

/// Executes one whole run with `state`; returns once the writers are closed
/// and every file written is complete. Never throws for a failure inside the
/// run: that ends it with RunResult::Failed and a message naming the cause.
RunOutcome ExecuteRun(ProcessState& state, RunControls& controls, Preview& preview,
                      MediaBackend& media, const RunHooks& hooks);

}  // namespace tessavo
