#include "run/FrameOutput.h"

#include "frame/RunError.h"
#include "run/LostFrame.h"
#include "tracking/Crop.h"

namespace tessavo {
namespace {

enum class Way {
    Dropped,
    WholeFrame,  ///< the frame goes to the writer as read: no cut-out
    Crops,
};

enum class WriteEnd {
    Written,
    Failed,  ///< the last write failed: the run ends
    Lost,    ///< the frame's file shrank before or during the write
};

/// True when the crop of `window` is the whole frame, cut into one output:
/// a writer that stores frames as this one lies can then take the frame as
/// it was read instead of a cut-out.
bool CropIsTheFrame(const RunSettings& settings, const DibView& frame, const CropWindow& window)
{
    return settings.fullFrameMode && settings.channelMode == ChannelMode::ColourMode &&
           settings.cropWidth == frame.width && settings.cropHeight == frame.height &&
           window == CropWindow{0, 0, frame.width, frame.height};
}

Way WayOut(const RunState& run, const RunSettings& settings, const DecidedFrame& decided)
{
    if (!decided.window)
        return Way::Dropped;
    // A frame kept for the write after the choice is cut like any other.
    const bool whole = !run.chosenLater && run.writers.size() == 1 &&
                       CropIsTheFrame(settings, decided.frame, *decided.window) &&
                       run.writers[0]->TakesWholeFrame(decided.frame);
    return whole ? Way::WholeFrame : Way::Crops;
}

void Drop(RunState& run, Preview& preview)
{
    preview.ShowProgress(run.frameIndex, run.frameCount);
    preview.RefreshDroppedFrame();
    ++run.droppedCount;
}

/// A raw output has the frame copied from the input's file.
WriteEnd WriteWhole(RunState& run, const RunSettings& settings, Preview& preview, const DecidedFrame& decided)
{
    preview.ShowColourCrop(decided.frame);
    preview.ShowProgress(run.frameIndex, run.frameCount);
    preview.RefreshWrittenFrame(settings.channelMode);
    if (LostBeforeTheWrite(run))
        return WriteEnd::Lost;
    if (run.cropKeeper)
        run.cropKeeper->KeptCrop(run.frameIndex, decided.frame, std::nullopt);
    FrameWriter& writer = *run.writers[0];
    const bool written = writer.AddWholeFrame(decided.frame, decided.time);
    if (LostDuringTheWholeFrameWrite(run, writer, written))
        return WriteEnd::Lost;
    return written ? WriteEnd::Written : WriteEnd::Failed;
}

/// Cuts the frame into `crops`; throws RunError when a crop's memory
/// cannot be had.
void Cut(std::vector<PackedDib>& crops, const RunState& run, const RunSettings& settings, ChannelMode mode,
         const DecidedFrame& decided)
{
    CutCropsInto(crops, decided.frame, *decided.window, mode, settings.cropWidth, settings.cropHeight);
    for (const PackedDib& crop : crops)
        if (crop.empty()) {
            ErrorFacts facts;
            facts.kind = ErrorKind::NoMemory;
            facts.frame = run.frameIndex;
            facts.width = settings.cropWidth;
            facts.height = settings.cropHeight;
            throw RunError(facts);
        }
}

/// Hands the report keeper the crop just cut: the colour crop, or per
/// channel the green plane, with the frame's one-pass sharpness when it was
/// measured.
void KeepForTheReport(const RunState& run, const RunSettings& settings)
{
    if (!run.cropKeeper)
        return;
    std::optional<double> sharpness;
    if (run.quality && !run.quality->frames().empty() && run.quality->frames().back().frameIndex == run.frameIndex)
        sharpness = run.quality->frames().back().sharpness.s1;
    const size_t shown = settings.channelMode == ChannelMode::PerChannelMode ? 1 : 0;
    run.cropKeeper->KeptCrop(run.frameIndex, run.crops[shown].view(), sharpness);
}

/// Pass one of the quality measure on the frame's crop in its own sample
/// format: the colour crop, or in per-channel mode one cut for it. A run
/// that writes as it goes gives up measuring when the spool fails (a full
/// disk, say) rather than stop writing; one that chooses cannot.
void MeasureQuality(RunState& run, const RunSettings& settings, const DecidedFrame& decided)
{
    const PackedDib* crop = &run.crops[0];
    if (settings.channelMode == ChannelMode::PerChannelMode) {
        Cut(run.qualityCrop, run, settings, ChannelMode::ColourMode, decided);
        crop = &run.qualityCrop[0];
    }
    try {
        run.quality->Measure(run.frameIndex, decided.time, crop->view());
    } catch (const RunError& error) {
        if (run.chosenLater)
            throw;
        run.qualityLost = error.facts();
        run.quality.reset();
        run.qualityCrop.clear();
    }
}

/// Cuts, shows and measures the frame, then writes its crops, or keeps them
/// for the write after the choice by quality.
WriteEnd WriteCrops(RunState& run, const RunSettings& settings, Preview& preview, const DecidedFrame& decided)
{
    Cut(run.crops, run, settings, settings.channelMode, decided);
    ShowCrops(preview, settings.channelMode, run.crops);
    preview.ShowProgress(run.frameIndex, run.frameCount);
    preview.RefreshWrittenFrame(settings.channelMode);
    if (LostBeforeTheWrite(run))
        return WriteEnd::Lost;
    if (run.quality)
        MeasureQuality(run, settings, decided);
    KeepForTheReport(run, settings);
    if (run.chosenLater) {
        run.chosenLater->Keep(run.crops);
        return WriteEnd::Written;
    }
    return WriteCropsOut(run, decided.time) ? WriteEnd::Written : WriteEnd::Failed;
}

}  // namespace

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

bool WriteCropsOut(RunState& run, std::optional<int64_t> time)
{
    bool written = true;
    for (size_t i = 0; i < run.crops.size(); ++i)
        written = run.writers[i]->AddFrame(run.crops[i], time);
    return written;
}

bool OutputFrame(RunState& run, const RunSettings& settings, Preview& preview, const DecidedFrame& decided,
                 const FrameDone& frameDone)
{
    switch (WayOut(run, settings, decided)) {
    case Way::Dropped:
        LogFrame(run, frameDone, decided.record);
        Drop(run, preview);
        return true;
    case Way::WholeFrame: {
        // Logged once written: the writer reads the frame's bytes again, and
        // a frame whose file shrank by then is neither written nor logged.
        const WriteEnd end = WriteWhole(run, settings, preview, decided);
        if (end != WriteEnd::Lost)
            LogFrame(run, frameDone, decided.record);
        return end != WriteEnd::Failed;
    }
    case Way::Crops:
        LogFrame(run, frameDone, decided.record);
        return WriteCrops(run, settings, preview, decided) != WriteEnd::Failed;
    }
    return true;
}

}  // namespace tessavo
