#pragma once
/// @file The command line's words for the run's settings: an option and a
/// help line for each.

#include <string_view>

#include "run/RunControls.h"

namespace tessavo::cli {

struct OptionWords {
    std::string_view option;  ///< without "--"
    std::string_view help;
};

OptionWords WordsOf(Field field);
OptionWords WordsOf(Switch option);

}  // namespace tessavo::cli
