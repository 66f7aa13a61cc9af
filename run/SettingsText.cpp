#include "run/SettingsText.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "frame/RunError.h"
#include "run/SettingsTable.h"

namespace tessavo {
namespace {

[[noreturn]] void Refuse(Edit edit, const std::string& text, const char* what)
{
    const EditField& field = FieldOf(edit);
    throw RunError(std::string(field.caption) + " (--" + std::string(field.option) + "): \"" + text +
                   "\" is not " + what);
}

std::string Trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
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
    return i == s.size();
}

}  // namespace

int32_t ReadIntegerField(Edit edit, const std::string& text)
{
    std::string s = Trimmed(text);
    if (s.size() > 1 && s[0] == '+' && IsDigit(s[1]))
        s.erase(0, 1);
    int32_t value = 0;
    const char* end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data(), end, value, 10);
    if (s.empty() || error == std::errc::invalid_argument || stop != end)
        Refuse(edit, text, "an integer");
    if (error == std::errc::result_out_of_range)
        Refuse(edit, text, "an integer in the 32-bit range");
    return value;
}

float ReadDecimalField(Edit edit, const std::string& text)
{
    std::string s = Trimmed(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    if (!IsDecimalNumber(s))
        Refuse(edit, text, "a decimal number");
    if (s[0] == '+')
        s.erase(0, 1);
    float value = 0;
    const char* end = s.data() + s.size();
    // from_chars rounds to the nearest float directly, with no detour through
    // double that could round twice.
    const auto [stop, error] = std::from_chars(s.data(), end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range || stop != end)
        Refuse(edit, text, "a decimal number within the range of a 32-bit float");
    return value;
}

int32_t MakeEven(Edit edit, int32_t value)
{
    if (value % 2 == 0)
        return value;
    if (value == std::numeric_limits<int32_t>::max())
        Refuse(edit, std::to_string(value), "a crop size that can be made even");
    return value + 1;
}

}  // namespace tessavo
