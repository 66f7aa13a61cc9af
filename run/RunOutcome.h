#pragma once
/// @file What a run reports: per frame, and at its end.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "run/FrameSource.h"
#include "run/WriterFailure.h"

namespace tessavo {

/// A position of the source that was left out, or kept with a fault.
struct FrameFault {
    FrameState state = FrameState::Damaged;  ///< Damaged, Concealed, Skipped or OtherSize
    /// The frame's index in the source (`frame`) and file; Damaged and
    /// Concealed: the library's reason; OtherSize: the picture's width ×
    /// height and the run's in expectedWidth × expectedHeight.
    ErrorFacts facts;
};

/// What one frame step decided, for logs such as the frames CSV.
struct FrameRecord {
    uint32_t frameIndex = 0;  ///< the frame's index in the source
    int32_t centerX = 0;
    int32_t centerY = 0;
    int64_t windowSum = 0;
    bool marked = false;   ///< the tracker's dropFrame
    bool dropped = false;  ///< the crop stage's decision
    /// Whole and Concealed frames were tracked; the others hold no centre,
    /// are not written and carry their fault.
    FrameState state = FrameState::Whole;
    std::optional<FrameFault> fault;
};

enum class RunResult {
    OutputWritten,   ///< every writer OK and at least one frame written
    NothingWritten,  ///< every writer OK but no frame written
    Error,           ///< a writer failed
    Failed,          ///< a step failed (bad field, unreadable file …)
    Cancelled,       ///< the chooser was cancelled or the plan declined: nothing done
};

/// The facts of a finished run; each front end words them in its language.
struct RunOutcome {
    RunResult result = RunResult::Cancelled;
    /// Failed: what ended the run, as thrown (a RunError, a FieldError, or
    /// another exception when something unforeseen failed).
    std::exception_ptr failure;
    std::optional<WriterFailure> writerFailure;  ///< Error: the writer that failed
    uint32_t frameCount = 0;
    uint32_t framesProcessed = 0;
    int32_t droppedCount = 0;
    int32_t threshold = 0;
    bool sourceExhausted = false;  ///< fewer frames could be read than frameCount
    /// The frames left out as damaged, of another size, or empty markers,
    /// and those kept with concealed damage, in the source's order.
    std::vector<FrameFault> frameFaults;
    uint32_t otherFilesLeftOut = 0;  ///< image folder: entries that are not PNG or JPEG images
    std::vector<std::string> filesWritten;
    /// Frames in each file of filesWritten, in the same order: what a reader
    /// finds in it, the frame whose write failed not counted.
    std::vector<uint32_t> framesInFiles;
};

}  // namespace tessavo
