#pragma once
/// @file The first step of a run: read the settings, open the source, make
/// the writers.

#include "run/MediaBackend.h"
#include "run/Preview.h"
#include "run/ProcessState.h"
#include "run/RunControls.h"

namespace tessavo {

/// Re-arms the tracker, reads RunSettings from the controls (writing the even
/// crop size back), opens the frame source (asking for the file or folder)
/// and creates the writers, each with the run's frame rate; no output file
/// exists until the first frame.
///
/// Every setting is checked before the source is opened, and so before any
/// writer exists: throws RunError (a FieldError for a field's text) for a
/// field that is not a number, a frame rate below 1, or a crop size of 0 or
/// less or larger than an AVI frame can be (a side above 65535, or more than
/// 4 GiB). Throws RunError too for a source of 0 × 0 frames or one that
/// cannot be opened, or an output that is the input video; then no writer
/// exists either. Returns false when there is nothing to run: the chooser was
/// cancelled, or the controls declined the run's plan; then no writer exists.
/// Throws RunError when no writer can take crops of the settings' size and
/// channel mode: a side of 0 or less (CropEmpty), above 65535, the 16 bits
/// an AVI header has for it (CropSideTooLarge), or a frame's bytes beyond
/// the 32-bit size fields of its header and chunk (CropTooManyBytes).
/// PrepareRun checks it before any frame is read; a front end may check it
/// before asking for anything.
void RefuseUnwritableCrop(const RunSettings& settings);

bool PrepareRun(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media);

}  // namespace tessavo
