#include "run/FrameStep.h"

#include "frame/RunError.h"
#include "tracking/Crop.h"
#include "tracking/Tracker.h"

namespace tessavo {
namespace {

void ShowCrops(Preview& preview, ChannelMode mode, const std::vector<PackedDib>& crops)
{
    if (mode == ChannelMode::ColourMode) {
        preview.ShowColourCrop(crops[0].view());
        return;
    }
    preview.ShowPlaneCrop(Plane::Red, crops[0]);
    preview.ShowPlaneCrop(Plane::Green, crops[1]);
    preview.ShowPlaneCrop(Plane::Blue, crops[2]);
}

/// Records a position that was not tracked: damaged, an empty marker, or a
/// picture of another size.
void LeaveOut(RunState& run, Preview& preview, const std::function<void(const FrameRecord&)>& frameDone,
              FrameState state, ErrorFacts facts)
{
    facts.frame = run.frameIndex;
    FrameFault fault{state, std::move(facts)};
    if (frameDone) {
        FrameRecord record;
        record.frameIndex = run.frameIndex;
        record.dropped = true;
        record.state = state;
        record.fault = fault;
        frameDone(record);
    }
    run.frameFaults.push_back(std::move(fault));
    preview.ShowProgress(run.frameIndex, run.frameCount);
    run.lastWriteOk = true;  // a frame that writes nothing never ends the run
}

/// A frame whose file shrank while it was analysed or cut read zeros in the
/// place of the lost bytes: it is neither logged nor written, and the run
/// ends there as at the end of a capture cut short.
bool FrameLost(RunState& run)
{
    if (!run.source->lastFrameLost())
        return false;
    --run.framesProcessed;
    run.sourceExhausted = true;
    return true;
}

/// True when the crop of `rect` is the whole frame, cut into one output: a
/// writer that stores frames as this one lies (FrameWriter::TakesWholeFrame)
/// can then take the frame as it was read instead of a cut-out.
bool CropIsTheFrame(const RunSettings& settings, const DibView& frame, const CropWindow& rect)
{
    return settings.fullFrameMode && settings.channelMode == ChannelMode::ColourMode &&
           settings.cropWidth == frame.width && settings.cropHeight == frame.height &&
           rect == CropWindow{0, 0, frame.width, frame.height};
}

}  // namespace

void ProcessFrame(ProcessState& state, RunControls& controls, Preview& preview,
                  const std::function<void(const FrameRecord&)>& frameDone)
{
    RunSettings& settings = state.settings;
    RunState& run = state.run;
    TrackerState& tracker = state.tracker;

    const std::optional<DibView> read = run.source->readFrame(run.frameIndex);
    const FrameReport report = run.source->lastReport();
    // A file may hold more frames than its header said: the count grows.
    run.frameCount = run.source->frameCount();
    if (!read) {
        if (report.state == FrameState::Damaged || report.state == FrameState::Skipped) {
            LeaveOut(run, preview, frameDone, report.state, report.facts);
            return;
        }
        run.sourceExhausted = run.frameIndex < run.frameCount;
        return;
    }
    const DibView& frame = *read;
    ++run.framesProcessed;
    // The window stays where the first picture put it: a picture of another
    // size would be tracked and cut as if it were the same.
    if (run.framesProcessed > 1 && (frame.width != run.frameWidth || frame.height != run.frameHeight)) {
        ErrorFacts facts = report.facts;
        facts.kind = ErrorKind::OtherFrameSize;
        facts.width = frame.width;
        facts.height = frame.height;
        facts.expectedWidth = run.frameWidth;
        facts.expectedHeight = run.frameHeight;
        ++run.droppedCount;
        LeaveOut(run, preview, frameDone, FrameState::OtherSize, std::move(facts));
        return;
    }
    run.frameWidth = frame.width;
    run.frameHeight = frame.height;
    if (report.state == FrameState::Concealed)
        run.frameFaults.push_back(FrameFault{FrameState::Concealed, report.facts});
    preview.ShowFrame(frame);

    // The first picture of the run, not the source's frame 0, which may be
    // damaged: it starts the tracker and gives a full-frame folder its size.
    const uint32_t pictureIndex = run.framesProcessed - 1;
    if (settings.fullFrameMode && settings.imageFolderInput && pictureIndex == 0) {
        // A folder's first picture gives the frame size, as an AVI's header
        // does at Start: the crop takes it, so a kept frame is written whole.
        settings.cropWidth = frame.width;
        settings.cropHeight = frame.height;
        controls.setText(Field::CropWidth, std::to_string(frame.width));
        controls.setText(Field::CropHeight, std::to_string(frame.height));
    }
    // A full-frame run has the next frame summed while it writes this one;
    // this frame's total was summed so while the one before was written.
    std::optional<int64_t> total;
    if (settings.fullFrameMode && run.totalAhead)
        total = run.totalAhead->Take(run.frameIndex, frame);
    if (TrackFrame(tracker, settings, frame, pictureIndex, total).thresholdSet)
        controls.setText(Field::Threshold, std::to_string(tracker.threshold));
    if (settings.fullFrameMode && run.frameIndex + 1 < run.frameCount)
        if (const std::optional<DibView> next = run.source->frameInPlace(run.frameIndex + 1)) {
            if (!run.totalAhead)
                run.totalAhead = std::make_unique<TotalAhead>();
            run.totalAhead->Start(run.frameIndex + 1, *next);
        }

    settings.dropOutOfBounds = controls.checked(Switch::DropOutOfBounds);
    settings.dropOnFall = controls.checked(Switch::DropOnFall);
    const CropRequest request{tracker.centerX,     tracker.centerY,     tracker.dropFrame,
                              settings.cropWidth,  settings.cropHeight, settings.dropOutOfBounds,
                              settings.dropOnFall, frame.width,         frame.height};
    preview.DrawCropOverlay(request);

    std::optional<CropWindow> rect = PlaceCrop(request);
    const std::optional<int64_t> time = run.source->frameTime(run.frameIndex);
    if (FrameLost(run))
        return;
    // A mosaic is cut on its pattern's grid, so that the crops keep the
    // frame's colour under each sample.
    if (rect && frame.layout.kind == SampleKind::Mosaic)
        rect = AlignToMosaic(*rect, frame.height, settings.cropHeight);
    const bool wholeFrame = rect && run.writers.size() == 1 && CropIsTheFrame(settings, frame, *rect) &&
                            run.writers[0]->TakesWholeFrame(frame);
    const auto logFrame = [&] {
        if (!frameDone)
            return;
        FrameRecord record;
        record.frameIndex = run.frameIndex;
        record.centerX = tracker.centerX;
        record.centerY = tracker.centerY;
        record.windowSum = tracker.windowSum;
        record.marked = tracker.dropFrame;
        record.dropped = !rect;
        if (report.state == FrameState::Concealed) {
            record.state = FrameState::Concealed;
            record.fault = run.frameFaults.back();
        }
        frameDone(record);
    };
    // A whole frame written as read is logged once written: the writer
    // reads its bytes again, and a frame whose file shrank by then is not
    // written and not logged.
    if (!wholeFrame)
        logFrame();

    if (!rect) {
        preview.ShowProgress(run.frameIndex, run.frameCount);
        preview.RefreshDroppedFrame();
        ++run.droppedCount;
        run.lastWriteOk = true;  // a frame that writes nothing never ends the run
        return;
    }

    if (wholeFrame) {
        // The frame goes to the writer as read: no cut-out, and a raw
        // output has it copied from the input's file.
        preview.ShowColourCrop(frame);
        preview.ShowProgress(run.frameIndex, run.frameCount);
        preview.RefreshWrittenFrame(settings.channelMode);
        if (FrameLost(run))
            return;
        run.lastWriteOk = run.writers[0]->AddWholeFrame(frame, time);
        // A file that shrank since the check above ends the run there.
        if (!run.lastWriteOk && run.writers[0]->IsOK() && FrameLost(run)) {
            run.lastWriteOk = true;
            return;
        }
        logFrame();
        return;
    }
    std::vector<PackedDib>& crops = run.crops;
    CutCropsInto(crops, frame, *rect, settings.channelMode, settings.cropWidth, settings.cropHeight);
    for (const PackedDib& crop : crops)
        if (crop.empty()) {
            ErrorFacts facts;
            facts.kind = ErrorKind::NoMemory;
            facts.frame = run.frameIndex;
            facts.width = settings.cropWidth;
            facts.height = settings.cropHeight;
            throw RunError(facts);
        }
    ShowCrops(preview, settings.channelMode, crops);
    preview.ShowProgress(run.frameIndex, run.frameCount);
    preview.RefreshWrittenFrame(settings.channelMode);

    if (FrameLost(run))
        return;
    // In per-channel mode the blue write, the last, decides whether the run
    // goes on; a red or green failure shows in the final message.
    for (size_t i = 0; i < crops.size(); ++i)
        run.lastWriteOk = run.writers[i]->AddFrame(crops[i], time);
}

}  // namespace tessavo
