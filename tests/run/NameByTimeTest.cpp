// Outputs named by time: the stamp of a time, which source gives it, and
// which frames count as the first and last written.

#include <gtest/gtest.h>

#include "run/NameByTime.h"

namespace tessavo {
namespace {

// Ticks per second, so one tick is 100 ns. Adding 18 of them moves kMarch2014 from 19:45:42 to
// 19:46:00.
constexpr int64_t kSecond = 10000000;
// 2014-03-27 19:45:42 UTC and two frames ten minutes apart on 2026-12-18.
constexpr int64_t kMarch2014 = 635315463420000000;
// k0140 minus k0130 is 6,000,000,000 ticks, or 600 seconds, so the mid-point of the two falls at
// 01:35:00.
constexpr int64_t k0130 = 639331542000000000;
constexpr int64_t k0140 = 639331548000000000;

// The digit after the underscore is the seconds as tenths of a minute, cut down. At 42 s, 42/60 =
// 0.7 gives _7. One tick earlier, 41.9999999 s gives 0.6999…, so _6. At 59.9999999 s the stamp
// shows _9, never a carried minute. The cases reach from tick 1 to the last tick of 9999.
TEST(TimeStamp, WritesTheUtcDateAndTheTenthOfTheMinuteRoundedDown)
{
    struct Case {
        int64_t ticks;
        const char* stamp;
    };
    const Case cases[] = {
        {kMarch2014, "2014-03-27-1945_7"},          {kMarch2014 + 18 * kSecond, "2014-03-27-1946_0"},  // 19:46:00
        {kMarch2014 - 1, "2014-03-27-1945_6"},      // 19:45:41.9999999
        {638448479999999990, "2024-02-29-2359_9"},  // a leap day's last moment
        {662431392050000000, "2100-03-01-0000_0"},  // 2100 is no leap year
        {kUnixEpochTicks, "1970-01-01-0000_0"},     {1, "0001-01-01-0000_0"},
        {3155378975999999990, "9999-12-31-2359_9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeStamp(c.ticks), c.stamp) << c.ticks;
}

// Frame times count only when both are present and above zero, and then their mid-point is used in
// either order. Otherwise the header's UTC date is used if it is above zero and not past 9999.
// After that the file time is used. A negative file time leaves nothing, and NameByTime returns
// nullopt.
TEST(NameByTime, TakesTheFirstUsableOfFrameTimesHeaderDateAndFileTime)
{
    const std::optional<int64_t> none;
    // late is the last tick of 9999-12-31. Against late minus 20 s the mid-point is
    // 23:59:49.9999999, and 49.9999999/60 ≈ 0.83 gives _8.
    const int64_t late = 3155378975999999990;
    struct Case {
        const char* what;
        std::optional<int64_t> first, last, header, file;
        std::optional<TimeSource> source;  ///< nullopt: no name
        const char* name;
    };
    const Case cases[] = {
        {"frame times: their mid-point", k0130, k0140, kMarch2014, kMarch2014, TimeSource::FrameTimes,
         "2026-12-18-0135_0-jupiter"},
        {"frame times in either order", k0140, k0130, none, none, TimeSource::FrameTimes,
         "2026-12-18-0135_0-jupiter"},
        {"one kept frame", k0130, k0130, none, none, TimeSource::FrameTimes, "2026-12-18-0130_0-jupiter"},
        {"two late times do not overflow", late, late - 20 * kSecond, none, none, TimeSource::FrameTimes,
         "9999-12-31-2359_8-jupiter"},
        {"one frame time missing: the header", k0130, none, kMarch2014, k0140, TimeSource::CaptureStart,
         "2014-03-27-1945_7-jupiter"},
        {"zero frame times: the header", 0, 0, kMarch2014, none, TimeSource::CaptureStart,
         "2014-03-27-1945_7-jupiter"},
        {"no frame times: the header", none, none, kMarch2014, k0140, TimeSource::CaptureStart,
         "2014-03-27-1945_7-jupiter"},
        {"a zero header date: the file", none, none, 0, k0140, TimeSource::FileTime, "2026-12-18-0140_0-jupiter"},
        {"a header date past 9999: the file", none, none, late + kSecond, k0140, TimeSource::FileTime,
         "2026-12-18-0140_0-jupiter"},
        {"negative frame times: the file", -5, -1, none, k0140, TimeSource::FileTime, "2026-12-18-0140_0-jupiter"},
        {"nothing usable", none, none, none, -1, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from default CaptureFacts and sets only the header's UTC time.
        CaptureFacts facts;
        facts.utcTime = c.header;
        // The expected names show the suffix joined to the stamp by a hyphen.
        const std::optional<TimeName> named = NameByTime(facts, c.first, c.last, c.file, "jupiter");
        ASSERT_EQ(named.has_value(), c.source.has_value()) << c.what;
        if (!named)
            continue;
        EXPECT_EQ(named->source, *c.source) << c.what;
        EXPECT_EQ(named->name, c.name) << c.what;
    }
}

TEST(KeptFrames, SpansTheWrittenFramesBySourceIndex)
{
    const auto record = [](uint32_t index, FrameVerdict verdict, bool dropped, FrameState state) {
        FrameRecord r;
        r.frameIndex = index;
        r.verdict = verdict;
        r.dropped = dropped;
        r.state = state;
        return r;
    };
    RunOutcome outcome;
    // An outcome with no frame records gives no span.
    EXPECT_FALSE(KeptFrames(outcome)) << "no frame";
    outcome.frames = {
        record(0, FrameVerdict::Kept, false, FrameState::Damaged),
        record(1, FrameVerdict::DroppedOnFall, true, FrameState::Whole),
        record(2, FrameVerdict::Kept, true, FrameState::Whole),  // dropped, whatever the verdict
        record(5, FrameVerdict::Kept, false, FrameState::Concealed),
        record(3, FrameVerdict::Kept, false, FrameState::Whole),  // best first: out of source order
        record(8, FrameVerdict::LeftOutByQuality, false, FrameState::Whole),
        record(9, FrameVerdict::Kept, false, FrameState::Skipped),
    };
    // Only records with verdict Kept, not dropped, and here in state Whole or Concealed count:
    // frames 3 and 5. Frame 0 (Damaged), 2 (dropped), 1 and 8 (other verdicts) and 9 (Skipped) are
    // left out. The span is the lowest and highest frameIndex, not the first and last record,
    // since 5 comes before 3.
    const std::optional<KeptSpan> span = KeptFrames(outcome);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, 3u);
    EXPECT_EQ(span->last, 5u);
}

}  // namespace
}  // namespace tessavo
