#include "run/NameByTime.h"

#include <algorithm>
#include <cstdio>

namespace tessavo {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
/// 1 January 10000, the first tick no four-digit year names.
constexpr int64_t kEndOfYear9999 = 3652059 * kTicksPerDay;

struct CivilDate {
    int64_t year;
    unsigned month;  ///< 1 to 12
    unsigned day;    ///< 1 to 31
};

/// The date `days` after 1 January of the year 1 (proleptic Gregorian):
/// the days counted from 1 March of the year 0, so that leap days end the
/// year, then split into 400-year eras.
CivilDate DateOfDay(int64_t days)
{
    const int64_t z = days + 306;  // 1 January 1 is day 306 after 1 March 0
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::optional<int64_t> Usable(std::optional<int64_t> ticks)
{
    if (ticks && IsUsableTime(*ticks))
        return ticks;
    return std::nullopt;
}

}  // namespace

bool IsUsableTime(int64_t ticks) { return ticks > 0 && ticks < kEndOfYear9999; }

std::string TimeStamp(int64_t ticks)
{
    const CivilDate date = DateOfDay(ticks / kTicksPerDay);
    const int64_t secondOfDay = ticks % kTicksPerDay / kTicksPerSecond;
    const auto hour = static_cast<int>(secondOfDay / 3600);
    const auto minute = static_cast<int>(secondOfDay % 3600 / 60);
    const auto tenth = static_cast<int>(secondOfDay % 60 / 6);
    char text[64];  // room for any int in every field, as the compiler counts
    std::snprintf(text, sizeof text, "%04d-%02u-%02u-%02d%02d_%d", static_cast<int>(date.year), date.month,
                  date.day, hour, minute, tenth);
    return text;
}

std::optional<TimeName> NameByTime(const CaptureFacts& facts, std::optional<int64_t> firstKeptTime,
                                   std::optional<int64_t> lastKeptTime, std::optional<int64_t> fileTime,
                                   const std::string& inputName)
{
    std::optional<TimeName> named;
    const auto name = [&](int64_t time, TimeSource source) {
        named = TimeName{TimeStamp(time) + "-" + inputName, source, time};
    };
    const std::optional<int64_t> first = Usable(firstKeptTime);
    const std::optional<int64_t> last = Usable(lastKeptTime);
    if (first && last) {
        // Halved apart, then added: the sum of two late times would overflow.
        const int64_t low = std::min(*first, *last);
        const int64_t high = std::max(*first, *last);
        name(low + (high - low) / 2, TimeSource::FrameTimes);
    } else if (const std::optional<int64_t> start = Usable(facts.utcTime)) {
        name(*start, TimeSource::CaptureStart);
    } else if (const std::optional<int64_t> file = Usable(fileTime)) {
        name(*file, TimeSource::FileTime);
    }
    return named;
}

std::optional<KeptSpan> KeptFrames(const RunOutcome& outcome)
{
    std::optional<KeptSpan> span;
    for (const FrameRecord& record : outcome.frames) {
        // A frame is written when nothing left it out: kept by every rule,
        // not dropped, and a picture (whole, or concealed and kept).
        const bool picture = record.state == FrameState::Whole || record.state == FrameState::Concealed;
        if (record.verdict != FrameVerdict::Kept || record.dropped || !picture)
            continue;
        if (!span)
            span = KeptSpan{record.frameIndex, record.frameIndex};
        span->first = std::min(span->first, record.frameIndex);
        span->last = std::max(span->last, record.frameIndex);
    }
    return span;
}

}  // namespace tessavo
