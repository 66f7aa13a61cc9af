/*
 * Answers the run's text and switch queries from the parsed options; anything not given reads as
 * an empty text or as false.
 */
#include "cli/CliControls.h"

namespace tessavo::cli {

std::string CliControls::text(Field field) const
{
    auto it = options_.texts.find(field);
    return it == options_.texts.end() ? std::string() : it->second;
}

bool CliControls::checked(Switch option) const
{
    auto it = options_.checks.find(option);
    return it != options_.checks.end() && it->second;
}

}  // namespace tessavo::cli
