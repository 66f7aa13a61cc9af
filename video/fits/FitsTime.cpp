/*
 * Converts between 100 ns ticks counted from 1 January of the year 1 and DATE-OBS text, through a
 * day count of the proleptic Gregorian calendar. DaysFromCivil and CivilFromDays are inverses on
 * that count, with day 0 being 0001-01-01. DaysInMonth rejects dates such as 30 February before
 * they reach the count, and Digits reads fixed-width fields with their bounds checked.
 */
#include "video/fits/FitsTime.h"

#include <cstdio>

namespace tessavo {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

/// Days from 1 January of the year 1 to y-m-d of the proleptic Gregorian
/// calendar (the civil-days algorithm shifted to March years).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counting years from March puts the leap day at the end of a year, so January and February
    // belong to the year before. For example, 1 January of the year 1 becomes year 0 with doy (153
    // × 10 + 2) / 5 = 306, and 306 − 306 gives day 0.
    y -= m <= 2;
    const int64_t era = y / 400;  // y ≥ 0 here: years 1 … 9999
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // day 0 is 1 January of the year 1
}

struct Civil {
    int64_t year, month, day;
};

Civil CivilFromDays(int64_t days)
{
    // Undoes DaysFromCivil: day 0 gives z = 306, yoe 0 and mp 10, hence month 1, day 1, and the
    // year 0 + 1 because January belongs to the March year before.
    const int64_t z = days + 306;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool Digits(std::string_view text, size_t at, size_t count, int64_t& value)
{
    if (text.size() < at + count)
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int64_t DaysInMonth(int64_t y, int64_t m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

std::string FitsDateFromTicks(int64_t ticks)
{
    if (ticks < 0)
        return {};
    // Days past 9999-12-31 would need a fifth year digit, which the fixed format cannot hold, so
    // they give no text. Example: kTicksPerDay + 5 gives 0001-01-02T00:00:00.0000005.
    const Civil date = CivilFromDays(ticks / kTicksPerDay);
    if (date.year > 9999)
        return {};
    const int64_t inDay = ticks % kTicksPerDay;
    const int64_t seconds = inDay / kTicksPerSecond;
    char text[64];  // room for any long long in every field, as the compiler counts
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld",
                  static_cast<long long>(date.year), static_cast<long long>(date.month),
                  static_cast<long long>(date.day), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(inDay % kTicksPerSecond));
    return text;
}

std::optional<int64_t> TicksFromFitsDate(std::string_view text)
{
    int64_t y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, m) || text[7] != '-' ||
        !Digits(text, 8, 2, d))
        return std::nullopt;
    // The month is checked before DaysInMonth indexes its table with it.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return std::nullopt;
    int64_t fraction = 0;
    if (text.size() > 10) {
        if (text[10] != 'T' || !Digits(text, 11, 2, hh) || text.size() < 19 || text[13] != ':' ||
            !Digits(text, 14, 2, mm) || text[16] != ':' || !Digits(text, 17, 2, ss))
            return std::nullopt;
        // A second of 60 is accepted for a leap second and counts as the first second of the next
        // minute in the ticks.
        if (hh > 23 || mm > 59 || ss > 60)
            return std::nullopt;
        if (text.size() > 19) {
            if (text[19] != '.' || text.size() == 20)
                return std::nullopt;
            int64_t scale = kTicksPerSecond;
            for (size_t i = 20; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return std::nullopt;
                scale /= 10;
                // Each digit is worth a tenth of the one before: ".5" adds 5 × 1 000 000 ticks,
                // half a second.
                fraction += (text[i] - '0') * scale;  // beyond 7 digits scale is 0
            }
        }
    }
    return DaysFromCivil(y, m, d) * kTicksPerDay + ((hh * 60 + mm) * 60 + ss) * kTicksPerSecond + fraction;
}

}  // namespace tessavo
