/*
 * Holds the fixed table of fields a run reads, each with its value type and starting text, and the
 * list of switches shared by the window and the command line. InputFields and Switches return
 * views of these static arrays, and DefaultOf looks up one field's entry in the first.
 */
#include "run/SettingsTable.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tessavo {
namespace {

// The decimal defaults use a comma separator, which ReadDecimalField turns into a point, so each
// default text reads back without a FieldError.
constexpr std::array kInputFields{
    FieldDefault{Field::CropWidth, FieldValue::Integer, "40"},
    FieldDefault{Field::CropHeight, FieldValue::Integer, "40"},
    FieldDefault{Field::BrightnessFactor, FieldValue::Decimal, "0,5"},
    FieldDefault{Field::OutputStem, FieldValue::Text, ""},
    FieldDefault{Field::FramesPerSecond, FieldValue::Integer, "30"},
    FieldDefault{Field::SearchFactor, FieldValue::Decimal, "1,5"},
    FieldDefault{Field::FallFactor, FieldValue::Decimal, "0,6"},
    FieldDefault{Field::DropFallFactor, FieldValue::Decimal, "0,6"},
    FieldDefault{Field::BestFrames, FieldValue::Text, ""},
};

constexpr std::array kSwitches{Switch::PerChannel, Switch::DropOutOfBounds,  Switch::DropOnFall,
                               Switch::FullFrame,  Switch::ImageFolderInput, Switch::Debayer};

}  // namespace

std::span<const FieldDefault> InputFields() { return kInputFields; }
std::span<const Switch> Switches() { return kSwitches; }

const FieldDefault& DefaultOf(Field field)
{
    auto it = std::find_if(kInputFields.begin(), kInputFields.end(),
                           [field](const FieldDefault& f) { return f.field == field; });
    // Linear search over the nine entries; any field not in the table, such as the threshold, is a
    // programming fault and throws logic_error rather than FieldError.
    if (it == kInputFields.end())
        throw std::logic_error("the run does not read this field");
    return *it;
}

}  // namespace tessavo
