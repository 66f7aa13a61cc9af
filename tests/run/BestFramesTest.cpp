// Keeping the best frames: what --best's text means, how many frames it
// keeps of a run, and which ones.

#include <gtest/gtest.h>

#include "run/BestFrames.h"

namespace tessavo {
namespace {

// Each row pairs a --best text with whether it parses and, if so, the kind, count and percent it
// must yield.
TEST(BestChoice, ReadsACountOrAPercentageAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool valid;
        BestChoice::Kind kind;
        uint32_t count;
        double percent;
    };
    // Empty text means keep all. Either a comma or a dot can separate the decimals. Refused texts
    // include zero, more than 100%, a sign, a space before %, and 4294967296, which is one past
    // the largest uint32_t.
    const Case cases[] = {
        {"", true, BestChoice::Kind::All, 0, 0},
        {"1", true, BestChoice::Kind::Count, 1, 0},
        {"250", true, BestChoice::Kind::Count, 250, 0},
        {"25%", true, BestChoice::Kind::Percent, 0, 25},
        {"2,5%", true, BestChoice::Kind::Percent, 0, 2.5},
        {"2.5%", true, BestChoice::Kind::Percent, 0, 2.5},
        {"100%", true, BestChoice::Kind::Percent, 0, 100},
        {"0", false, {}, 0, 0},
        {"0%", false, {}, 0, 0},
        {"100.5%", false, {}, 0, 0},
        {"-5", false, {}, 0, 0},
        {"%", false, {}, 0, 0},
        {"10 %", false, {}, 0, 0},
        {"ten", false, {}, 0, 0},
        {"5x", false, {}, 0, 0},
        {"4294967296", false, {}, 0, 0},
        {"nan%", false, {}, 0, 0},
        {"inf%", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<BestChoice> choice = ParseBestChoice(c.text);
        // ASSERT rather than EXPECT, so a wrongly refused text stops before the dereferences
        // below.
        ASSERT_EQ(choice.has_value(), c.valid) << c.text;
        if (!choice)
            continue;
        EXPECT_EQ(choice->kind, c.kind) << c.text;
        EXPECT_EQ(choice->count, c.count) << c.text;
        EXPECT_DOUBLE_EQ(choice->percent, c.percent) << c.text;
    }
}

TEST(BestChoice, KeepsAtMostWhatTheRunKeptAndRoundsAPercentageUp)
{
    struct Case {
        const char* text;
        uint32_t candidates;
        uint32_t kept;
    };
    // A percentage rounds up: 25% of 10 is 2.5, kept as 3; 0,1% of 10 is 0.01, kept as 1; 33,3% of
    // 3 is 0.999, kept as 1. A count above the candidates is capped ("10" of 4 keeps 4), and zero
    // candidates always keep zero.
    const Case cases[] = {
        {"", 40, 40},     {"10", 40, 10},     {"10", 4, 4},     {"25%", 40, 10}, {"25%", 10, 3},
        {"0,1%", 10, 1},  {"100%", 7, 7},     {"10%", 0, 0},    {"3", 0, 0},     {"33,3%", 3, 1},
        {"12,5%", 16, 2}, {"99,99%", 10, 10}, {"1%", 1000, 10},
    };
    // The unchecked dereference relies on every text here being one the first test accepts.
    for (const Case& c : cases)
        EXPECT_EQ(ParseBestChoice(c.text)->KeepOf(c.candidates), c.kept) << c.text << " of " << c.candidates;
}

TEST(ChooseBest, TakesTheHighestQualityFirstAndTheEarlierFrameOnATie)
{
    // Frames 1 and 3 tie at 0.9, so frame 1 must come first.
    const std::vector<ScoredFrame> frames{{0, 0.5}, {1, 0.9}, {2, 0.7}, {3, 0.9}, {4, 0.1}};
    const std::vector<ScoredFrame> best = ChooseBest(frames, *ParseBestChoice("3"));
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(best[0].frameIndex, 1u);
    EXPECT_EQ(best[1].frameIndex, 3u);
    EXPECT_EQ(best[2].frameIndex, 2u);

    // The same frames given in another order give the same choice.
    const std::vector<ScoredFrame> reversed(frames.rbegin(), frames.rend());
    // Reversed input puts frame 3 before frame 1, so the tie must be broken by frameIndex, not
    // input position.
    const std::vector<ScoredFrame> again = ChooseBest(reversed, *ParseBestChoice("3"));
    for (size_t i = 0; i < best.size(); ++i)
        EXPECT_EQ(again[i].frameIndex, best[i].frameIndex);

    // A default-constructed choice is expected to keep every frame, like an empty text.
    EXPECT_EQ(ChooseBest(frames, BestChoice{}).size(), frames.size());
}

}  // namespace
}  // namespace tessavo
