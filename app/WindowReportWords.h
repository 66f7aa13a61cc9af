#pragma once
/// @file The run report's words in the window's language, and the settings
/// that differ from the defaults named by the window's captions.

#include <string>
#include <utility>
#include <vector>

#include "report/ReportWords.h"

namespace tessavo {

class TForm1;

report::ReportWords ReportWordsOfWindow();

/// The window's settings that differ from the defaults, as (caption, value),
/// as its fields and boxes stand now. Called at Start, so that a report
/// shows the settings its run had.
std::vector<std::pair<std::string, std::string>> ChangedSettingsOf(TForm1& form);

}  // namespace tessavo
