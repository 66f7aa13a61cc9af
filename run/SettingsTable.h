#pragma once
/// @file The run's settings as fields: each edit box and check box with its
/// caption in the window, its command-line option and its default text. The
/// window and the command line both build from this one table, and messages
/// about a bad field name the field both ways.

#include <span>
#include <string_view>

#include "run/RunControls.h"

namespace tessavo {

struct EditField {
    Edit edit;
    std::string_view caption;      ///< the label beside it in the window
    std::string_view option;       ///< the command-line option, without "--"
    std::string_view defaultText;  ///< as the window starts
    std::string_view help;
};

struct CheckField {
    CheckBox box;
    std::string_view caption;
    std::string_view option;
    std::string_view help;
};

/// The edit boxes a run reads (Edit8, output only, is not among them).
std::span<const EditField> EditFields();
std::span<const CheckField> CheckFields();

const EditField& FieldOf(Edit edit);
const CheckField& FieldOf(CheckBox box);

}  // namespace tessavo
