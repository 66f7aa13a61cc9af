#include "run/QualityRun.h"

#include <algorithm>
#include <filesystem>

#include "run/BestFrames.h"
#include "frame/RunError.h"
#include "run/FrameOutput.h"
#include "tracking/FrameQuality.h"

namespace tessavo {
namespace {

/// The spool goes where the outputs go: that disk has room for them.
std::string OutputFolder(const std::string& outputBase)
{
    const std::filesystem::path folder = std::filesystem::path(outputBase).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

/// The measured frames come in the source's order.
size_t OrdinalOf(const std::vector<MeasuredFrame>& frames, uint32_t frameIndex)
{
    const auto found =
        std::lower_bound(frames.begin(), frames.end(), frameIndex,
                         [](const MeasuredFrame& f, uint32_t index) { return f.frameIndex < index; });
    return static_cast<size_t>(found - frames.begin());
}

/// The run's record of a frame, logged in the source's order.
FrameRecord& RecordOf(std::vector<FrameRecord>& records, uint32_t frameIndex)
{
    const auto found = std::lower_bound(records.begin(), records.end(), frameIndex,
                                        [](const FrameRecord& r, uint32_t index) { return r.frameIndex < index; });
    return *found;
}

/// The frames the choice keeps, in the order they are written.
std::vector<ScoredFrame> Choose(const std::vector<MeasuredFrame>& frames, const std::vector<double>& quality,
                                const RunSettings& settings)
{
    std::vector<ScoredFrame> scored;
    scored.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        scored.push_back(ScoredFrame{frames[i].frameIndex, quality[i]});
    std::vector<ScoredFrame> chosen = ChooseBest(std::move(scored), settings.bestFrames);
    if (!settings.bestFirst)
        std::sort(chosen.begin(), chosen.end(),
                  [](const ScoredFrame& a, const ScoredFrame& b) { return a.frameIndex < b.frameIndex; });
    return chosen;
}

/// Writes the chosen frames' crops from run.chosenLater, each with its own
/// time; returns how many were written before a stop or a failed write.
size_t WriteChosen(RunState& run, const RunSettings& settings, Preview& preview,
                   const std::vector<ScoredFrame>& chosen, const std::atomic<bool>* stopRequested)
{
    const std::vector<MeasuredFrame>& frames = run.quality->frames();
    size_t written = 0;
    for (const ScoredFrame& frame : chosen) {
        if (stopRequested && stopRequested->load())
            break;
        const size_t ordinal = OrdinalOf(frames, frame.frameIndex);
        run.chosenLater->Restore(ordinal, run.crops);
        ShowCrops(preview, settings.channelMode, run.crops);
        preview.RefreshWrittenFrame(settings.channelMode);
        if (!WriteCropsOut(run, frames[ordinal].time))
            break;
        ++written;
    }
    return written;
}

void GiveVerdicts(RunState& run, const std::vector<double>& quality, const std::vector<ScoredFrame>& chosen,
                  size_t written, bool chooses)
{
    const std::vector<MeasuredFrame>& frames = run.quality->frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& record = RecordOf(run.records, frames[i].frameIndex);
        record.quality = quality[i];
        if (chooses)
            record.verdict = FrameVerdict::LeftOutByQuality;
    }
    for (size_t i = 0; chooses && i < chosen.size(); ++i)
        RecordOf(run.records, chosen[i].frameIndex).verdict =
            i < written ? FrameVerdict::Kept : FrameVerdict::Pending;
}

QualitySummary Summarize(const FrameScores& scores, const std::vector<ScoredFrame>& chosen,
                         const RunSettings& settings)
{
    QualitySummary summary;
    const std::vector<double>& quality = scores.quality;
    summary.measured = static_cast<uint32_t>(quality.size());
    summary.best = *std::max_element(quality.begin(), quality.end());
    summary.worst = *std::min_element(quality.begin(), quality.end());
    summary.median = MedianOf(quality);
    summary.againstReference = scores.againstReference;
    if (settings.choosesByQuality()) {
        summary.keptByQuality = static_cast<uint32_t>(chosen.size());
        summary.leftOutByQuality = summary.measured - summary.keptByQuality;
        summary.bestFirst = settings.bestFirst;
    }
    if (!settings.bestFrames.choosesAll() && !chosen.empty())
        summary.cutOff =
            std::min_element(chosen.begin(), chosen.end(), [](const ScoredFrame& a, const ScoredFrame& b) {
                return a.quality < b.quality;
            })->quality;
    return summary;
}

}  // namespace

void StartQuality(RunState& run, const RunSettings& settings, MediaBackend& media)
{
    const bool measures = settings.choosesByQuality() || (settings.measureQuality && !settings.fullFrameMode);
    if (!measures)
        return;
    const std::string folder = OutputFolder(settings.outputBase);
    // Pass one runs beside the run unless a report takes each frame's
    // sharpness as the frame goes by: then it would only wait for it.
    run.quality = std::make_unique<QualityRecorder>([&media, folder] { return media.CreateSpool(folder); },
                                                    run.frameCount, run.cropKeeper == nullptr);
    // A run that chooses cannot write without its store: made now, so that a
    // folder that refuses it ends the run before the frames' pass, not after.
    if (settings.choosesByQuality())
        run.chosenLater = std::make_unique<CropStore>(media.CreateSpool(folder));
}

std::optional<QualitySummary> FinishQuality(RunState& run, const RunSettings& settings, Preview& preview,
                                            bool stoppedBefore, const std::atomic<bool>* stopRequested)
{
    if (!run.quality || run.quality->frames().empty())
        return std::nullopt;
    const bool chooses = settings.choosesByQuality();
    FrameScores scores;
    try {
        scores = run.quality->Score();
    } catch (const RunError& error) {
        if (chooses)
            throw;
        run.qualityLost = error.facts();  // the frames are written: the run goes on without their quality
        return std::nullopt;
    }
    std::vector<ScoredFrame> chosen;
    size_t written = 0;
    if (chooses) {
        chosen = Choose(run.quality->frames(), scores.quality, settings);
        if (!stoppedBefore)
            written = WriteChosen(run, settings, preview, chosen, stopRequested);
    }
    GiveVerdicts(run, scores.quality, chosen, written, chooses);
    return Summarize(scores, chosen, settings);
}

}  // namespace tessavo
