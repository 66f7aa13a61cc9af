#pragma once
/// @file The run's typed settings: what each holds and the text it starts
/// with. Each front end adds its own words for them (the window its
/// captions, the command line its options).

#include <span>
#include <string_view>

#include "run/RunControls.h"

namespace tessavo {

enum class FieldValue {
    Integer,  ///< 32-bit signed decimal
    Decimal,  ///< a comma or a point as decimal separator
    Text,
};

struct FieldDefault {
    Field field;
    FieldValue value;
    std::string_view defaultText;  ///< as a fresh window or command line starts
};

/// The fields a run reads, in the window's order (the threshold, which a run
/// only writes, is not among them).
std::span<const FieldDefault> InputFields();

/// The switches the window and the command line both show (SkipQuality and
/// BestFirst are the command line's alone: its --no-quality and --order).
std::span<const Switch> Switches();

const FieldDefault& DefaultOf(Field field);

}  // namespace tessavo
