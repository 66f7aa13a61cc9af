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

/// What became of a frame the run read and tracked.
enum class FrameVerdict : uint8_t {
    Kept,           ///< written
    Pending,        ///< kept by the rules in a run that writes once it has chosen by quality: not (yet) written
    DroppedOnFall,  ///< the tracker marked it and drops on a fall are on
    DroppedOutOfBounds,  ///< its crop window left the frame and such drops are on
    LeftOutByQuality,    ///< the rules kept it; the choice of the best frames did not
    NotRead,             ///< no picture the run could use: `state` says why
};

/// What the run decided of one frame, for logs such as the frames CSV and
/// the run report.
struct FrameRecord {
    uint32_t frameIndex = 0;  ///< the frame's index in the source
    int32_t centerX = 0;
    int32_t centerY = 0;
    int64_t windowSum = 0;
    bool marked = false;  ///< the tracker's dropFrame
    /// The tracker's centerHeld: nothing reached the threshold (thick cloud),
    /// so the centre is the last accepted frame's.
    bool centerHeld = false;
    bool wholeFrameSearch = false;  ///< the tracker searched the whole frame for it, not the search window
    bool dropped = false;           ///< the crop stage's decision
    /// Whole and Concealed frames were tracked; the others hold no centre,
    /// are not written and carry their fault.
    FrameState state = FrameState::Whole;
    std::optional<FrameFault> fault;
    FrameVerdict verdict = FrameVerdict::Kept;
    /// The frame's quality (higher is sharper; see tracking/FrameQuality.h),
    /// for a frame the rules kept, once the run knows it: never in the
    /// record a frame step hands out, which comes before the run has
    /// compared its frames; in RunOutcome::frames when the run measured
    /// quality.
    std::optional<double> quality;
};

/// The frames' quality over a run that measured it.
struct QualitySummary {
    uint32_t measured = 0;  ///< frames with a quality: those the rules kept
    double best = 0;
    double median = 0;
    double worst = 0;
    /// True when the frames were compared with a reference made of the best
    /// of them (the scale of TwoPassQuality); false for the one-pass scale
    /// of runs of too few frames (OnePassQuality), which compares only
    /// within the run.
    bool againstReference = false;
    /// When the best frames were chosen: the lowest quality kept.
    std::optional<double> cutOff;
    uint32_t keptByQuality = 0;     ///< chosen: the frames kept of `measured`
    uint32_t leftOutByQuality = 0;  ///< chosen: the frames left out of `measured`
    bool bestFirst = false;         ///< the outputs hold the frames best first, not in time order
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
    /// Every position the run got to, in the source's order, as the
    /// frame log gave them, with each frame's final verdict and quality; the
    /// faults' details are in frameFaults, not here.
    std::vector<FrameRecord> frames;
    /// Set when the run measured quality and at least one frame had one.
    std::optional<QualitySummary> quality;
    /// Set when the run measured quality until its temporary store failed
    /// (ErrorKind::TemporaryFile: the folder and the system's reason) and
    /// went on writing its frames without it; `quality` is then empty.
    std::optional<ErrorFacts> qualityLost;
    /// The source's samples were scaled by their measured depth, not the
    /// one their header claims (FrameSource::measuredDepth).
    std::optional<MeasuredDepth> measuredDepth;
    /// The source's header counted fewer frames than its file held; all
    /// were read (FrameSource::headerUndercount).
    std::optional<HeaderUndercount> headerUndercount;
    uint32_t otherFilesLeftOut = 0;  ///< image folder: entries that are not PNG, JPEG or FITS images
    std::vector<std::string> filesWritten;
    /// Frames in each file of filesWritten, in the same order: what a reader
    /// finds in it, the frame whose write failed not counted.
    std::vector<uint32_t> framesInFiles;
};

}  // namespace tessavo
