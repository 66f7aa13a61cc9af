#pragma once
/// @file The command line's English for a run's outcome and failures.

#include <exception>
#include <string>
#include <vector>

#include "run/FaultSummary.h"
#include "run/RunOutcome.h"
#include "video/TimeNames.h"

namespace tessavo::cli {

/// What a file a run wrote is, by its name: an AVI (".avi"), a SER file
/// (".ser"), or a folder of pictures (no extension of its own).
enum class OutputKind {
    Avi,
    Ser,
    Pictures
};
OutputKind KindOfOutput(const std::string& path);

/// How many of each kind `files` holds: "3 AVIs", "1 SER file",
/// "2 folders of pictures", "2 AVIs and 1 SER file"; "nothing" when empty.
std::string WrittenCount(const std::vector<std::string>& files);

/// "AVI created" ("SER created", "Pictures created" for a folder of them),
/// "AVI not created: no frame was written", "Error\n'FILE':
/// REASON" or "The run stopped: …", and a line when the source gave fewer
/// frames than it promised.
std::string ResultText(const RunOutcome& outcome);

/// The summary's lines on the frames' quality: best, median and worst, and
/// when frames were chosen by it how many were kept, the cut-off and the
/// order; each line ends in a newline.
std::string QualityText(const QualitySummary& quality);

/// A quality as the summary and the frames log show it: six significant
/// digits.
std::string QualityNumber(double quality);

/// One warning line for a frame left out or kept with a fault: the frame's
/// index in the source, its file and the library's reason.
std::string FaultText(const FrameFault& fault);

/// The indexes a fault group shows, "3, 17, 20", then "and N more" for the
/// rest.
std::string FaultIndexes(const FrameIndexes& group);

/// One line for a failure that ended a run: a setting named by its option,
/// a file and frame with the library's reason.
std::string FailureText(const std::exception_ptr& failure);

/// The summary's lines for outputs named by time: the name and which time
/// gave it, a free name picked in place of a taken one, or why nothing was
/// renamed.
std::string TimeNameText(const TimeNamedOutputs& named);

/// The warning for an output that could not be renamed; empty when all were.
std::string RenameFailureText(const TimeNamedOutputs& named);

}  // namespace tessavo::cli
