#include "run/FrameStep.h"

#include <memory>
#include <string>

#include "run/FrameOutput.h"
#include "run/FrameRead.h"
#include "run/LostFrame.h"
#include "run/ReadAhead.h"
#include "tracking/Crop.h"
#include "tracking/Tracker.h"

namespace tessavo {
namespace {

/// A folder's first picture gives a full-frame run its frame size, as a
/// video's header does at Start: the crop takes it, so a kept frame is written
/// whole.
void TakeFolderFrameSize(RunSettings& settings, RunControls& controls, const DibView& frame)
{
    settings.cropWidth = frame.width;
    settings.cropHeight = frame.height;
    controls.setText(Field::CropWidth, std::to_string(frame.width));
    controls.setText(Field::CropHeight, std::to_string(frame.height));
}

/// A full-frame run has the next frame summed while it writes this one: this
/// frame's total, when it was summed so while the one before was written.
std::optional<int64_t> TotalSummedAhead(RunState& run, const DibView& frame)
{
    if (!run.totalAhead)
        return std::nullopt;
    return run.totalAhead->Take(run.frameIndex, frame);
}

void SumNextFrameAhead(RunState& run)
{
    if (run.frameIndex + 1 >= run.frameCount)
        return;
    const std::optional<DibView> next = run.source->frameInPlace(run.frameIndex + 1);
    if (!next)
        return;
    if (!run.totalAhead)
        run.totalAhead = std::make_unique<TotalAhead>();
    run.totalAhead->Start(run.frameIndex + 1, *next);
}

/// The first picture of the run, not the source's frame 0, which may be
/// damaged, starts the tracker (and fixes the threshold, shown at once).
/// Returns true when the tracker searched the whole frame for the object.
bool TrackPicture(ProcessState& state, RunControls& controls, const DibView& frame)
{
    RunSettings& settings = state.settings;
    RunState& run = state.run;
    const uint32_t pictureIndex = run.framesProcessed - 1;
    if (settings.fullFrameMode && settings.imageFolderInput && pictureIndex == 0)
        TakeFolderFrameSize(settings, controls, frame);
    const std::optional<int64_t> total = settings.fullFrameMode ? TotalSummedAhead(run, frame) : std::nullopt;
    const bool wholeSearch = !settings.fullFrameMode && state.tracker.needFullSearch;
    if (TrackFrame(state.tracker, settings, frame, pictureIndex, total).thresholdSet)
        controls.setText(Field::Threshold, std::to_string(state.tracker.threshold));
    if (settings.fullFrameMode)
        SumNextFrameAhead(run);
    return wholeSearch;
}

/// What the crop stage decided of a frame.
struct CropDecision {
    std::optional<CropWindow> window;  ///< on a mosaic's grid; nullopt when dropped
    FrameVerdict verdict = FrameVerdict::Kept;
};

FrameVerdict VerdictOf(DropRule rule, const RunSettings& settings)
{
    switch (rule) {
    case DropRule::OutOfBounds: return FrameVerdict::DroppedOutOfBounds;
    case DropRule::Fall: return FrameVerdict::DroppedOnFall;
    case DropRule::None: break;
    }
    return settings.choosesByQuality() ? FrameVerdict::Pending : FrameVerdict::Kept;
}

/// The frame's crop request, with the drop switches as they stand now (a
/// change during a run counts from the next frame), drawn on the preview,
/// and what is decided from it.
CropDecision DecideCrop(ProcessState& state, RunControls& controls, Preview& preview, const DibView& frame)
{
    RunSettings& settings = state.settings;
    const TrackerState& tracker = state.tracker;
    settings.dropOutOfBounds = controls.checked(Switch::DropOutOfBounds);
    settings.dropOnFall = controls.checked(Switch::DropOnFall);
    const CropRequest request{tracker.centerX,     tracker.centerY,     tracker.dropFrame,
                              settings.cropWidth,  settings.cropHeight, settings.dropOutOfBounds,
                              settings.dropOnFall, frame.width,         frame.height};
    preview.DrawCropOverlay(request);
    CropDecision decision{PlaceCrop(request), VerdictOf(DropRuleOf(request), settings)};
    // A mosaic is cut on its pattern's grid, so that the crops keep the
    // frame's colour under each sample.
    if (decision.window && frame.layout.kind == SampleKind::Mosaic)
        decision.window = AlignToMosaic(*decision.window, frame.height, settings.cropHeight);
    return decision;
}

}  // namespace

bool ProcessFrame(ProcessState& state, RunControls& controls, Preview& preview, const FrameDone& frameDone)
{
    RunState& run = state.run;
    HintReadAhead(state);
    const std::optional<PictureRead> picture = ReadPicture(run, preview, frameDone);
    if (!picture)
        return true;  // left out, or the source's end
    const DibView& frame = picture->frame;
    const bool wholeSearch = TrackPicture(state, controls, frame);
    CropDecision decision = DecideCrop(state, controls, preview, frame);
    // The time may lie in the file too (a SER trailer): read before the
    // question, so that a frame whose file shrank meanwhile is not used.
    const std::optional<int64_t> time = run.source->frameTime(run.frameIndex);
    if (LostWhileTracked(run))
        return true;
    if (run.cropKeeper && time)
        run.cropKeeper->FrameTime(run.frameIndex, *time);
    const FrameFault* concealed = picture->concealed ? &run.frameFaults.back() : nullptr;
    FrameRecord record = MakeFrameRecord(run.frameIndex, &state.tracker, decision.verdict, concealed);
    record.wholeFrameSearch = wholeSearch;
    const DecidedFrame decided{frame, std::move(decision.window), time, std::move(record)};
    return OutputFrame(run, state.settings, preview, decided, frameDone);
}

}  // namespace tessavo
