#pragma once
/// @file The window's words for a run's outcome: the result message and the
/// drop summary, in Russian. "AVI created" and "Error" are the window's own
/// result words and stand as they are; the reason after them is Russian.

#include <QString>

#include <cstdint>
#include <exception>

#include "run/RunOutcome.h"

namespace tessavo {

/// The message shown when a run ends.
QString ResultMessage(const RunOutcome& outcome);

/// The reason a run stopped: the field by its caption, the file once, the
/// library's own words where there are any.
QString FailureMessage(const std::exception_ptr& failure);

/// "Дроп: N кадров".
QString DropSummary(int32_t dropped);

}  // namespace tessavo
