#pragma once
/// @file The last part of a frame step: a tracked frame leaves it dropped,
/// written whole as it was read, or cut and written.

#include <cstdint>
#include <optional>

#include "frame/PackedDib.h"
#include "run/FrameLog.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "tracking/CropWindow.h"

namespace tessavo {

/// A frame tracked and decided, ready to leave the step.
struct DecidedFrame {
    DibView frame;                     ///< as read
    std::optional<CropWindow> window;  ///< the crop window, on a mosaic's grid; nullopt when dropped
    std::optional<int64_t> time;       ///< when it was taken (FrameSource::frameTime)
    FrameRecord record;                ///< what the log is told of it
};

/// Shows a kept frame's crops: the colour crop, or the red, green and blue
/// planes.
void ShowCrops(Preview& preview, ChannelMode mode, const std::vector<PackedDib>& crops);

/// Writes run.crops, each to its writer (colour, or red, green, blue), taken
/// at `time`. Returns false when the last write failed (in per-channel mode
/// the blue one: a red or green failure shows in the final result).
bool WriteCropsOut(RunState& run, std::optional<int64_t> time);

/// Logs, shows and writes the frame:
///  - dropped: logged, shown (RefreshDroppedFrame; the crop views keep the
///    last kept frame's crops) and counted in run.droppedCount;
///  - written whole, where the run has one writer, the crop is the frame and
///    the writer takes it as it lies (FrameWriter::TakesWholeFrame): shown,
///    written, and logged once written;
///  - otherwise logged, cut into run.crops, shown, measured when the run
///    measures quality (run.quality), and written, each crop to its writer
///    (colour, or red, green, blue); or, when the run writes only once it has
///    chosen by quality (run.chosenLater), kept there instead.
/// A frame whose file shrank before or during its write (LostFrame.h) is
/// not written, and a whole frame then not logged either.
///
/// Returns false when the frame's last write failed (in per-channel mode the
/// blue one: a red or green failure shows in the final result), which ends
/// the run; true otherwise, a frame that writes nothing included. Throws
/// RunError when a crop's memory cannot be had.
bool OutputFrame(RunState& run, const RunSettings& settings, Preview& preview, const DecidedFrame& decided,
                 const FrameDone& frameDone);

}  // namespace tessavo
