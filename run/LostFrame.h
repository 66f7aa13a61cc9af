#pragma once
/// @file Whether the frame in hand was lost. A mapped capture whose file
/// shrank while a frame was read, tracked, cut or written gives zeros in the
/// place of the lost bytes (FrameSource::lastFrameLost): such a frame is not
/// written, and the run ends there as at the end of a capture cut short.
///
/// Each question that finds the frame lost takes it back out of
/// run.framesProcessed and sets run.sourceExhausted. They differ in when
/// they are asked, which decides how much of the frame is already done.

#include "run/FrameWriter.h"
#include "run/ProcessState.h"

namespace tessavo {

/// Asked once the frame is tracked and its time read, before anything of it
/// is logged or written: true when it was lost by then. It is neither logged
/// nor written.
bool LostWhileTracked(RunState& run);

/// Asked once a kept frame is cut (or handed over whole) and shown, just
/// before it is written: true when it was lost by then. Nothing of it is
/// written.
bool LostBeforeTheWrite(RunState& run);

/// Asked after a whole-frame write: true when the write failed with
/// `writer` still healthy because the input shrank under it, which leaves
/// nothing of the frame in the file. The frame is not logged, and the write
/// does not end the run as a failure.
bool LostDuringTheWholeFrameWrite(RunState& run, const FrameWriter& writer, bool written);

}  // namespace tessavo
