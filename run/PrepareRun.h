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
/// and creates the writers; no output file exists until the first frame.
///
/// Returns false when there is nothing to run: the chooser was cancelled, or
/// the controls declined the run's plan; then no writer exists. Throws RunError for a field
/// that is not a number, a crop size of 0 or less or larger than an AVI frame
/// can be (a side above 65535, or more than 4 GiB), a source of 0 × 0 frames,
/// or a source that cannot be opened; then no writer exists.
bool PrepareRun(ProcessState& state, RunControls& controls, Preview& preview, MediaBackend& media);

}  // namespace tessavo
