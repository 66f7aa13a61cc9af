#include "cli/CliControls.h"

namespace tessavo::cli {

std::string CliControls::text(Edit edit) const
{
    auto it = options_.texts.find(edit);
    return it == options_.texts.end() ? std::string() : it->second;
}

bool CliControls::checked(CheckBox box) const
{
    auto it = options_.checks.find(box);
    return it != options_.checks.end() && it->second;
}

}  // namespace tessavo::cli
