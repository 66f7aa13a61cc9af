#pragma once
/// @file The per-frame log of --frames-csv.

#include <fstream>
#include <string>

#include "run/RunOutcome.h"

namespace tessavo::cli {

/// One row per processed frame: frame,centerX,centerY,windowSum,marked,dropped
/// (centre in frame-buffer coordinates, rows from the bottom).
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
