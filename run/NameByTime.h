#pragma once
/// @file Outputs named by the capture's time, as planetary imagers name
/// their files for derotation and measurement software:
/// "YYYY-MM-DD-HHMM_T-NAME" (UTC; T the tenth of the minute). The rule and
/// the choice of the time's source live here; renaming files is the front
/// ends' (video/RenameOutputs.h).

#include <cstdint>
#include <optional>
#include <string>

#include "run/FrameSource.h"
#include "run/RunOutcome.h"

namespace tessavo {

/// Where the time of a name came from, best first.
enum class TimeSource {
    FrameTimes,    ///< the mid-point of the first and last kept frame's own times (SER trailer)
    CaptureStart,  ///< the capture's start in its header (SER: the UTC date)
    FileTime,      ///< the input file's last modification
};

/// A name and what gave it.
struct TimeName {
    std::string name;   ///< "YYYY-MM-DD-HHMM_T-" then the input's name
    TimeSource source;  ///< which time the name holds
    int64_t time = 0;   ///< that time, UTC ticks (CaptureFacts' unit)
};

/// 100 ns ticks from 1 January of the year 1 (UTC) to 1 January 1970.
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;

/// True for a time that names a moment of the years 1 to 9999; zero and
/// negative ticks, which capture programs leave when they know no time,
/// and larger ones (from damaged headers) are not times.
bool IsUsableTime(int64_t ticks);

/// `ticks` (a usable time) as "YYYY-MM-DD-HHMM_T": the tenth of the minute
/// rounded down (19:45:42 gives "1945_7"), as the dates of the proleptic
/// Gregorian calendar.
std::string TimeStamp(int64_t ticks);

/// The name of a run's outputs: the first usable of the mid-point of
/// `firstKeptTime` and `lastKeptTime` (both needed; the mid-point rounded
/// down to a tick), the capture's UTC start in `facts`, and `fileTime`, as
/// TimeStamp, then "-" and `inputName` (the input's file or folder name,
/// its extension left out by the caller). Nullopt when none is usable.
std::optional<TimeName> NameByTime(const CaptureFacts& facts, std::optional<int64_t> firstKeptTime,
                                   std::optional<int64_t> lastKeptTime, std::optional<int64_t> fileTime,
                                   const std::string& inputName);

/// The first and last frame the run wrote, by their index in the source
/// (not the order of the output, which may be best first); nullopt when the
/// run wrote none.
struct KeptSpan {
    uint32_t first = 0;
    uint32_t last = 0;
};
std::optional<KeptSpan> KeptFrames(const RunOutcome& outcome);

}  // namespace tessavo
