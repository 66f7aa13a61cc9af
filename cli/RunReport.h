#pragma once
/// @file The command line's English for a run's outcome and failures.

#include <exception>
#include <string>

#include "run/RunOutcome.h"

namespace tessavo::cli {

/// "AVI created", "AVI not created: no frame was written", "Error\n'FILE':
/// REASON" or "The run stopped: …", and a line when the source gave fewer
/// frames than it promised.
std::string ResultText(const RunOutcome& outcome);

/// One line for a failure that ended a run: a setting named by its option,
/// a file and frame with the library's reason.
std::string FailureText(const std::exception_ptr& failure);

}  // namespace tessavo::cli
