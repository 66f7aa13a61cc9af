#pragma once
/// @file What a run hands to a report while it goes, beside the frame log:
/// the input's first picture, the frames' times and the crops of the frames
/// the rules keep, so that a report can show a few crops without reading a
/// frame again. Optional: a run without one does none of this.

#include <cstdint>
#include <optional>

#include "frame/PackedDib.h"

namespace tessavo {

/// Called from the thread that runs the run, in the frames' order. A view
/// handed to an operation stays valid only until the operation returns: an
/// implementation copies what it keeps. Implementations must be cheap on
/// the frames they do not keep (a comparison, not a copy).
class CropKeeper {
public:
    virtual ~CropKeeper() = default;

    /// The run's first picture (not the source's frame 0, which may be
    /// damaged): its size and layout stand for the input's.
    virtual void InputPicture(const DibView& frame) = 0;

    /// When frame `frameIndex` was taken (FrameSource::frameTime: UTC, in
    /// 100 ns ticks since 1 January of the year 1), for each tracked frame
    /// of a source that dates its frames.
    virtual void FrameTime(uint32_t frameIndex, int64_t ticks) = 0;

    /// A frame the rules keep, as cut: its colour crop (per-channel runs:
    /// the green plane; a frame written whole: the frame), upright through
    /// DibView::row. `sharpness` is the frame's one-pass sharpness when the
    /// run measures quality (larger is sharper; comparable within the run
    /// only), nullopt otherwise.
    virtual void KeptCrop(uint32_t frameIndex, const DibView& crop, std::optional<double> sharpness) = 0;
};

}  // namespace tessavo
