#pragma once
/// @file The per-frame log of --frames-csv.

#include <fstream>
#include <string>
#include <vector>

#include "run/RunOutcome.h"

namespace tessavo::cli {

/// One row per position of the source:
/// frame,centerX,centerY,windowSum,marked,dropped,state,quality,verdict,centerHeld.
/// `frame` is the frame's index in the source; the centre is in frame-buffer
/// coordinates, rows from the bottom; `dropped` is the drop rules' decision;
/// `state` is "ok", "concealed" (kept), or for a frame left out untracked (no
/// centre, dropped 1) "damaged", "skipped" (an empty marker) or
/// "other-size"; `quality` is the frame's quality where the run measured it
/// (empty otherwise); `verdict` is VerdictWord's; `centerHeld` is 1 for a
/// tracked frame in which nothing reached the threshold, whose centre is the
/// last accepted frame's (empty for a frame left out untracked).
/// The log's word for a frame's state.
std::string StateWord(FrameState state);

/// The log's word for what became of a frame: "kept" (written),
/// "dropped-fall", "dropped-out-of-bounds", "left-out-by-quality",
/// "pending" (kept by the rules, not written: the run ended before it wrote
/// the frames it chose by quality) or "not-read".
std::string VerdictWord(FrameVerdict verdict);

class FramesCsv {
public:
    /// Throws std::runtime_error naming the file when it cannot be created.
    explicit FramesCsv(const std::string& path);
    /// Appends a row as the frame step gives it: before the run has compared
    /// its frames, so without a quality, and "pending" for a frame a run that
    /// chooses by quality has yet to choose.
    void Add(const FrameRecord& record);
    /// Replaces the rows with the run's final records (RunOutcome::frames),
    /// their quality and verdicts known; the file is replaced whole, so that
    /// it never holds half of either. Left as it is when the log is not a
    /// regular file (a pipe or a terminal has the rows already). Throws
    /// std::runtime_error naming the file when it cannot be replaced.
    void Rewrite(const std::vector<FrameRecord>& records);
    /// Throws std::runtime_error when the rows could not all be written.
    void Close();

private:
    std::string path_;
    std::ofstream out_;
};

}  // namespace tessavo::cli
