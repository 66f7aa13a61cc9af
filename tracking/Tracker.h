#pragma once
/// @file The tracker: where the object is in this frame, how bright it is,
/// and whether its brightness fell too far below the last good frame.
///
/// Tracking mode: the threshold is fixed on frame 0 as the brightest pixel ×
/// brightnessFactor; the first frame (and every frame until one is accepted)
/// is searched over the whole frame, later frames in the search window: the
/// crop window (CropWindow.h) of the last accepted centre widened by marginX
/// columns and marginY rows on every side, its origin held at 0 or above and
/// the window clipped at the right and top edges. The whole frame is searched
/// instead when the window does not enclose the object (a pixel that reaches
/// the threshold on one of its outer columns or rows that is not the frame's
/// edge) or when the window sum drops below lastSum × fallFactor. A frame
/// whose sum is below lastSum × dropFallFactor is marked (dropFrame) and
/// leaves the memory unchanged. A frame in which no pixel reaches the
/// threshold where it was searched last (thick cloud) has no centre of its
/// own: it keeps the last accepted frame's (centerHeld), so that its crop
/// stays where the object was rather than at the frame's corner.
///
/// Full-frame mode: the centre is fixed at ((cropWidth − 1) / 2,
/// (cropHeight − 1) / 2), whose crop window is the frame when the crop has the
/// frame's size, and each frame's total brightness is compared with that of
/// the last frame not marked.
///
/// Every comparison is ref × factor > sum, formed exactly and strict.

#include <cstdint>
#include <optional>

#include "frame/PackedDib.h"
#include "tracking/TrackingSettings.h"
#include "tracking/TrackerState.h"

namespace tessavo {

struct TrackOutcome {
    bool thresholdSet = false;  ///< frame 0 of a tracking-mode run fixed the threshold
};

/// Tracks one frame: updates centerX, centerY, windowSum and dropFrame of
/// `state` and the memory the next frame needs. `frameIndex` is the frame's
/// 0-based index in the run; `settings.fullFrameMode` chooses the mode.
/// `frameTotal`, in full-frame mode, is the frame's TotalBrightness when the
/// caller has summed it already; it is summed here otherwise.
TrackOutcome TrackFrame(TrackerState& state, const TrackingSettings& settings, const DibView& frame,
                        uint32_t frameIndex, std::optional<int64_t> frameTotal = std::nullopt);

}  // namespace tessavo
