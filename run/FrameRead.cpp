#include "run/FrameRead.h"

namespace tessavo {
namespace {

/// Records a position that was not tracked: damaged, an empty marker, or a
/// picture of another size.
void LeaveOut(RunState& run, Preview& preview, const FrameDone& frameDone, FrameState state, ErrorFacts facts)
{
    facts.frame = run.frameIndex;
    FrameFault fault{state, std::move(facts)};
    LogFrame(run, frameDone, MakeFrameRecord(run.frameIndex, nullptr, FrameVerdict::NotRead, &fault));
    run.frameFaults.push_back(std::move(fault));
    preview.ShowProgress(run.frameIndex, run.frameCount);
}

/// The window stays where the first picture put it: a picture of another
/// size would be tracked and cut as if it were the same.
bool OfAnotherSize(const RunState& run, const DibView& frame)
{
    return run.framesProcessed > 1 && (frame.width != run.frameWidth || frame.height != run.frameHeight);
}

ErrorFacts OtherSizeFacts(ErrorFacts facts, const RunState& run, const DibView& frame)
{
    facts.kind = ErrorKind::OtherFrameSize;
    facts.width = frame.width;
    facts.height = frame.height;
    facts.expectedWidth = run.frameWidth;
    facts.expectedHeight = run.frameHeight;
    return facts;
}

}  // namespace

std::optional<PictureRead> ReadPicture(RunState& run, Preview& preview, const FrameDone& frameDone)
{
    const std::optional<DibView> read = run.source->readFrame(run.frameIndex);
    const FrameReport report = run.source->lastReport();
    run.frameCount = run.source->frameCount();
    if (!read) {
        if (report.state == FrameState::Damaged || report.state == FrameState::Skipped)
            LeaveOut(run, preview, frameDone, report.state, report.facts);
        else
            run.sourceExhausted = run.frameIndex < run.frameCount;
        return std::nullopt;
    }
    ++run.framesProcessed;
    if (OfAnotherSize(run, *read)) {
        ++run.droppedCount;
        LeaveOut(run, preview, frameDone, FrameState::OtherSize, OtherSizeFacts(report.facts, run, *read));
        return std::nullopt;
    }
    run.frameWidth = read->width;
    run.frameHeight = read->height;
    const bool concealed = report.state == FrameState::Concealed;
    if (concealed)
        run.frameFaults.push_back(FrameFault{FrameState::Concealed, report.facts});
    preview.ShowFrame(*read);
    if (run.cropKeeper && run.framesProcessed == 1)
        run.cropKeeper->InputPicture(*read);
    return PictureRead{*read, concealed};
}

}  // namespace tessavo
