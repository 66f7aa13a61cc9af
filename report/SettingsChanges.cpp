/*
 * Lists the settings fields whose text differs from the default once both are normalised, and the
 * switches that are on.
 */
#include "report/SettingsChanges.h"

#include <algorithm>
#include <cctype>

#include "run/SettingsTable.h"

namespace tessavo::report {
namespace {

std::string Normalised(std::string text, FieldValue value)
{
    // Trims leading and trailing whitespace. Each char is cast to unsigned char, as isspace
    // requires.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    // For a decimal field, "0,5" and "0.5" then compare equal.
    if (value == FieldValue::Decimal)
        std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

}  // namespace

std::vector<Field> ChangedFields(const std::map<Field, std::string>& texts)
{
    std::vector<Field> changed;
    for (const FieldDefault& field : InputFields()) {
        if (field.field == Field::OutputStem)
            continue;
        const auto it = texts.find(field.field);
        // A field missing from texts counts as unchanged.
        if (it == texts.end())
            continue;
        if (Normalised(it->second, field.value) != Normalised(std::string(field.defaultText), field.value))
            changed.push_back(field.field);
    }
    return changed;
}

std::vector<Switch> SwitchesOn(const std::map<Switch, bool>& checks)
{
    std::vector<Switch> on;
    // std::map iterates in key order, which gives Switch's order.
    for (const auto& [option, checked] : checks)
        if (checked)
            on.push_back(option);
    return on;
}

}  // namespace tessavo::report
