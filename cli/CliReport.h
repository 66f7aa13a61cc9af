#pragma once
/// @file The command line's run report: its English words, the settings it
/// names by their options, and writing a report or the index of several.

#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "report/ReportFacts.h"
#include "report/ReportIndex.h"

namespace tessavo::cli {

report::ReportWords ReportWordsInEnglish();
report::IndexWords IndexWordsInEnglish();

/// The options of `options` that differ from the defaults, as (option, value).
std::vector<std::pair<std::string, std::string>> ChangedOptions(const CliOptions& options);

/// True when `path` names a folder for reports: it ends with '/' or is one.
bool IsReportFolder(const std::string& path);

/// The report of one input in a folder of reports: FOLDER/<name>_report.png,
/// <name> being INPUT's default output stem's name without its "_crop".
std::string ReportInFolder(const std::string& folder, const std::string& input);

/// Writes `facts` to `path`; an English message naming the file when it cannot.
std::optional<std::string> WriteReportFile(const std::string& path, const report::ReportFacts& facts);

/// Writes FOLDER/index.html for `rows`, their links relative to FOLDER; an
/// English message when it cannot.
std::optional<std::string> WriteReportIndex(const std::string& folder, const std::vector<report::IndexRow>& rows);

}  // namespace tessavo::cli
