#pragma once
/// @file The per-frame log of --frames-csv.

#include <fstream>
#include <string>

#include "run/RunOutcome.h"

namespace tessavo::cli {

/// One row per position of the source:
/// frame,centerX,centerY,windowSum,marked,dropped,state. `frame` is the
/// frame's index in the source; the centre is in frame-buffer coordinates,
/// rows from the bottom; `state` is "ok", "concealed" (kept), or for a frame
/// left out untracked (no centre, dropped 1) "damaged", "skipped" (an empty
/// marker) or "other-size".
/// The log's word for a frame's state.
std::string StateWord(FrameState state);

class FramesCsv {
public:
    /// Throws std::runtime_error naming the file when it cannot be created.
    explicit FramesCsv(const std::string& path);
    void Add(const FrameRecord& record);
    /// Throws std::runtime_error when the rows could not all be written.
    void Close();

private:
    std::string path_;
    std::ofstream out_;
};

}  // namespace tessavo::cli
