#pragma once
/// @file Reading the numbers of the run's text fields.

#include <cstdint>
#include <string>

#include "frame/RunError.h"
#include "run/BestFrames.h"
#include "run/RunControls.h"

namespace tessavo {

/// What is wrong with a field's text.
enum class FieldProblem {
    NotInteger,         ///< not a decimal integer
    IntegerOutOfRange,  ///< an integer outside the 32-bit range
    NotDecimal,         ///< not a decimal number
    DecimalOutOfRange,  ///< beyond what a 32-bit float holds
    CannotMakeEven,     ///< the largest integer, which has no even successor
    NotPositive,        ///< an integer below 1 where a count of at least 1 is needed
    NotBestChoice,      ///< not a count of frames "N" (≥ 1) or a percentage "P%" (0 < P ≤ 100)
};

/// A field whose text the run cannot use; kind() is ErrorKind::Setting.
class FieldError : public RunError {
public:
    FieldError(Field field, std::string text, FieldProblem problem);

    Field field() const { return field_; }
    const std::string& text() const { return text_; }  ///< as typed
    FieldProblem problem() const { return problem_; }

private:
    Field field_;
    std::string text_;
    FieldProblem problem_;
};

/// A 32-bit signed decimal integer: optional spaces, an optional sign, digits.
/// Throws FieldError when it is not one.
int32_t ReadIntegerField(Field field, const std::string& text);

/// A decimal number stored as the nearest 32-bit float. The decimal separator
/// may be a comma or a point (there is no grouping, so either reads one way);
/// an exponent is allowed. Throws FieldError when it is not a finite number a
/// float can hold.
float ReadDecimalField(Field field, const std::string& text);

/// The output's frame rate: an integer of at least 1. Throws FieldError
/// (Field::FramesPerSecond) when the text is not an integer or the rate is
/// below 1. Every output format takes a rate only from here, so the run
/// refuses a bad rate before any writer exists, and a front end that checks
/// its fields before a run asks the same.
int32_t ReadFrameRate(const std::string& text);

/// How many frames to keep by quality (ParseBestChoice): "N", "P%", or
/// empty for all. Throws FieldError (Field::BestFrames) for any other text.
BestChoice ReadBestFrames(const std::string& text);

/// An odd value made even by adding one (41 → 42, −3 → −2). Throws
/// FieldError when the result leaves the int32 range.
int32_t MakeEven(Field field, int32_t value);

}  // namespace tessavo
