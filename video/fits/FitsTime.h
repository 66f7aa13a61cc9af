#pragma once
/// @file Frame times as FITS writes them: DATE-OBS, an ISO 8601 date and
/// time of day in UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessavo {

/// `ticks` (CaptureFacts' 100 ns ticks since 1 January of the year 1, UTC)
/// as "YYYY-MM-DDThh:mm:ss.fffffff", to the tick. Years outside 1 … 9999
/// give an empty string (no time is written).
std::string FitsDateFromTicks(int64_t ticks);

/// A DATE-OBS value ("YYYY-MM-DD", optionally "Thh:mm:ss" and a fraction of
/// any length, of which the first 7 digits count, the rest truncated) as
/// ticks; nullopt for anything else, a date that does not exist included.
std::optional<int64_t> TicksFromFitsDate(std::string_view text);

}  // namespace tessavo
