#pragma once
/// @file The first part of a frame step: reading the picture, or leaving out
/// a position that gives none the run can use.

#include <optional>

#include "frame/PackedDib.h"
#include "run/FrameLog.h"
#include "run/Preview.h"
#include "run/ProcessState.h"

namespace tessavo {

/// A picture a frame step goes on with.
struct PictureRead {
    DibView frame;           ///< the source's view, valid until its next read
    bool concealed = false;  ///< the decoder patched it; its fault is run.frameFaults.back()
};

/// Reads frame run.frameIndex; run.frameCount follows the source's count,
/// which grows when a file holds more frames than its header said.
///
/// Returns nullopt when the step ends here: a position that is damaged or
/// an empty marker, or a picture of another size than the run's first
/// (counted as dropped), is left out (logged with its fault, noted in
/// run.frameFaults, progress shown); any other position without a picture
/// ends the source (run.sourceExhausted when fewer frames came than
/// promised). Otherwise counts the picture in run.framesProcessed, takes its
/// size as the run's, notes a concealed fault and shows the picture.
/// Throws RunError when the source itself fails.
std::optional<PictureRead> ReadPicture(RunState& run, Preview& preview, const FrameDone& frameDone);

}  // namespace tessavo
