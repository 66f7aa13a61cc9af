#pragma once
/// @file The display operations the frame step calls. The window draws into
/// its views; the command line shows progress only; tests record the calls.
/// A picture handed to an operation stays valid until the frame step's
/// RefreshWrittenFrame or RefreshDroppedFrame returns; the preview copies what
/// it keeps by then. Called from the thread that runs the run: a preview with
/// a user interface hands its copies to its own thread.

#include <cstdint>

#include "frame/PackedDib.h"
#include "run/RunSettings.h"
#include "tracking/CropRequest.h"

namespace tessavo {

/// The three crops of per-channel mode.
enum class Plane {
    Red,
    Green,
    Blue
};

class Preview {
public:
    virtual ~Preview() = default;

    /// Start of a run: the overlay pen becomes white.
    virtual void SetOverlayPen() = 0;
    /// The frame view shows the frame, upright (the window scales a frame
    /// larger than its view down to fit).
    virtual void ShowFrame(const DibView& frame) = 0;
    /// The crop window and the drop marks of the frame's request, the one
    /// the crop stage decides from, drawn on the frame view only.
    virtual void DrawCropOverlay(const CropRequest& request) = 0;
    /// The colour crop view shows the colour crop: a crop block's view, or
    /// in full-frame mode the frame itself when it is written as it was read.
    virtual void ShowColourCrop(const DibView& crop) = 0;
    /// The plane's view shows its 8-bit grey crop.
    virtual void ShowPlaneCrop(Plane plane, const PackedDib& crop) = 0;
    /// Frame frameIndex (0-based) of frameCount is done.
    virtual void ShowProgress(uint32_t frameIndex, uint32_t frameCount) = 0;
    /// Puts the frame, its crops (one, or three per channel) and the progress
    /// on screen at once.
    virtual void RefreshWrittenFrame(ChannelMode mode) = 0;
    /// Puts the frame view on screen at once.
    virtual void RefreshDroppedFrame() = 0;
};

}  // namespace tessavo
