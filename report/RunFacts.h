#pragma once
/// @file A finished run's report facts, as both front ends gather them.

#include <string>
#include <utility>
#include <vector>

#include "report/CropCollector.h"
#include "report/ReportFacts.h"
#include "run/RunSettings.h"

namespace tessavo::report {

struct RunFactsInput {
    std::string inputName;  ///< as the user named it
    double runSeconds = 0;
    std::vector<std::pair<std::string, std::string>> changedSettings;  ///< in the front end's words
    ReportWords words;
};

/// The facts of a run that ended with `outcome` under `settings` (as the
/// run prepared them), with what `collector` kept while it went.
ReportFacts FactsOfRun(RunOutcome outcome, const RunSettings& settings, const CropCollector& collector,
                       RunFactsInput input);

}  // namespace tessavo::report
