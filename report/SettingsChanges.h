#pragma once
/// @file Which of a run's settings differ from the defaults, for the
/// report's header; each front end names them in its own words.

#include <map>
#include <string>
#include <vector>

#include "run/RunControls.h"

namespace tessavo::report {

/// The fields of `texts` whose text differs from the default (SettingsTable.h),
/// in the settings table's order. A decimal's comma and point count as the
/// same; surrounding spaces do not count. The output stem is left out (the
/// header lists the files written), and so is the threshold, which the run
/// writes.
std::vector<Field> ChangedFields(const std::map<Field, std::string>& texts);

/// The switches of `checks` that are on (every switch is off by default),
/// in Switch's order.
std::vector<Switch> SwitchesOn(const std::map<Switch, bool>& checks);

}  // namespace tessavo::report
