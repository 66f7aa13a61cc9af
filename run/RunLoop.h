#pragma once
/// @file The run loop: prepare, one frame step per frame, finish, all on the
/// thread that calls it, as fast as the steps go. A front end with a user
/// interface calls it from a thread of its own; its controls and preview
/// answer from there (see RunControls and Preview).

#include <atomic>
#include <cstdint>
#include <functional>

#include "run/CropKeeper.h"
#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"
#include "run/RunOutcome.h"

namespace tessavo {

struct RunHooks {
    const std::atomic<bool>* stopRequested = nullptr;   ///< Stop: end after the frame in progress
    std::function<void(const FrameRecord&)> frameDone;  ///< optional, called inside the frame step
    /// Optional: given the input's first picture, the frames' times and the
    /// kept frames' crops as the run goes (CropKeeper.h); not owned.
    CropKeeper* cropKeeper = nullptr;
};

/// Executes one whole run with `state`; returns once the writers are closed
/// and every file written is complete. Never throws for a failure inside the
/// run: that ends it with RunResult::Failed and the failure in the outcome.
/// Shows no message: the front end words the outcome.
RunOutcome ExecuteRun(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media,
                      const RunHooks& hooks);

}  // namespace tessavo
