/*
 * Turns the text of the run's fields into typed values, or throws FieldError carrying a
 * Setting-kind ErrorFacts whose reason quotes the text and names what was expected. Integers are
 * trimmed, lose a leading plus and go through from_chars. Decimals have commas turned into points,
 * must pass a strict grammar, then go straight to a float. ReadFrameRate, MakeEven and
 * ReadBestFrames add their own range rules on top of these readers.
 */
#include "run/SettingsText.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace tessavo {
namespace {

const char* Expected(FieldProblem problem)
{
    switch (problem) {
    case FieldProblem::NotInteger: return "an integer";
    case FieldProblem::IntegerOutOfRange: return "an integer in the 32-bit range";
    case FieldProblem::NotDecimal: return "a decimal number";
    case FieldProblem::DecimalOutOfRange: return "a decimal number within the range of a 32-bit float";
    case FieldProblem::CannotMakeEven: return "a crop size that can be made even";
    case FieldProblem::NotPositive: return "a positive number";
    case FieldProblem::NotBestChoice: return "a number of frames N (at least 1) or a percentage P% (0 < P <= 100)";
    }
    // Reached only for a value outside the enumerators; it keeps every path of the function
    // returning.
    return "usable";
}

ErrorFacts SettingFacts(const std::string& text, FieldProblem problem)
{
    ErrorFacts facts;
    facts.kind = ErrorKind::Setting;
    // For the text "4x" with NotInteger the reason reads "4x" in quotes followed by "is not an
    // integer".
    facts.reason = "\"" + text + "\" is not " + Expected(problem);
    return facts;
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    // The cast to unsigned char avoids passing a negative char to isspace, which is undefined
    // behaviour.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// [sign] digits [separator digits] or [sign] separator digits, then an
/// optional exponent; the separator already turned into a point.
bool IsDecimalNumber(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++digits;
    }
    // The digits before and after the point are counted together, so "5." and ".5" pass while "."
    // or "-" alone fails.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    // Trailing text such as "1.5x" or "1e5 m" leaves i short of the end and is rejected.
    return i == s.size();
}

}  // namespace

FieldError::FieldError(Field field, std::string text, FieldProblem problem)
    : RunError(SettingFacts(text, problem)), field_(field), text_(std::move(text)), problem_(problem)
{}

int32_t ReadIntegerField(Field field, const std::string& text)
{
    std::string s = Trimmed(text);
    // from_chars rejects a leading plus, so "+12" is reduced to "12". The digit check leaves "+"
    // alone or "+-3" untouched, so those still fail as NotInteger.
    if (s.size() > 1 && s[0] == '+' && IsDigit(s[1]))
        s.erase(0, 1);
    int32_t value = 0;
    const char* end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data(), end, value, 10);
    if (s.empty() || error == std::errc::invalid_argument || stop != end)
        throw FieldError(field, text, FieldProblem::NotInteger);
    // On overflow from_chars still consumes every digit, so stop equals end; "3000000000" passes
    // the check above and lands here, being above 2147483647.
    if (error == std::errc::result_out_of_range)
        throw FieldError(field, text, FieldProblem::IntegerOutOfRange);
    return value;
}

float ReadDecimalField(Field field, const std::string& text)
{
    std::string s = Trimmed(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    // The grammar check comes first because from_chars would also accept "inf" and "nan", which
    // this grammar refuses.
    if (!IsDecimalNumber(s))
        throw FieldError(field, text, FieldProblem::NotDecimal);
    // s is not empty here, since the grammar needs at least one digit.
    if (s[0] == '+')
        s.erase(0, 1);
    float value = 0;
    const char* end = s.data() + s.size();
    // from_chars rounds to the nearest float directly, with no detour through
    // double that could round twice.
    const auto [stop, error] = std::from_chars(s.data(), end, value, std::chars_format::general);
    // "1e39" lies beyond the largest float (about 3.4e38) and is reported as out of range.
    if (error == std::errc::result_out_of_range || stop != end)
        throw FieldError(field, text, FieldProblem::DecimalOutOfRange);
    return value;
}

int32_t ReadFrameRate(const std::string& text)
{
    const int32_t rate = ReadIntegerField(Field::FramesPerSecond, text);
    // Non-integer text has already thrown NotInteger above; "0" or "-5" throws here.
    if (rate < 1)
        throw FieldError(Field::FramesPerSecond, text, FieldProblem::NotPositive);
    return rate;
}

int32_t MakeEven(Field field, int32_t value)
{
    // For a negative odd value % gives −1, not 1, so the test still catches it; −3 becomes −2.
    if (value % 2 == 0)
        return value;
    // 2147483647 is odd, and adding one would overflow.
    if (value == std::numeric_limits<int32_t>::max())
        throw FieldError(field, std::to_string(value), FieldProblem::CannotMakeEven);
    return value + 1;
}

BestChoice ReadBestFrames(const std::string& text)
{
    // Only the trimmed text is parsed; the error keeps the text as typed.
    const std::optional<BestChoice> choice = ParseBestChoice(Trimmed(text));
    if (!choice)
        throw FieldError(Field::BestFrames, text, FieldProblem::NotBestChoice);
    return *choice;
}

}  // namespace tessavo
