// The reports of every front end list a run's faults from one summary: the
// kinds in a fixed order whatever the order they happened in, each with its
// count and the first indexes of its frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/FaultSummary.h"

namespace tessavo {
namespace {

/// Faults in the source's order, each given as its state and frame index.
std::vector<FrameFault> Faults(const std::vector<std::pair<FrameState, uint32_t>>& list)
{
    std::vector<FrameFault> faults;
    for (const auto& [state, frame] : list) {
        FrameFault fault;
        fault.state = state;
        fault.facts.frame = frame;
        faults.push_back(fault);
    }
    return faults;
}

/// `count` faults of `state` at frames first, first + step, …
std::vector<std::pair<FrameState, uint32_t>> Series(FrameState state, uint32_t count, uint32_t first = 0,
                                                    uint32_t step = 1)
{
    std::vector<std::pair<FrameState, uint32_t>> list;
    for (uint32_t i = 0; i < count; ++i)
        list.emplace_back(state, first + i * step);
    return list;
}

std::vector<uint32_t> Indexes(uint32_t count, uint32_t first = 0, uint32_t step = 1)
{
    std::vector<uint32_t> indexes;
    for (uint32_t i = 0; i < count; ++i)
        indexes.push_back(first + i * step);
    return indexes;
}

struct ExpectedGroup {
    FrameState state;
    uint32_t count;
    std::vector<uint32_t> shown;
};

TEST(FaultSummary, KindsInTheirOrderWithCountsAndTheFirstTwentyIndexes)
{
    using S = FrameState;
    std::vector<std::pair<S, uint32_t>> interleaved;  // 30 damaged at even frames, 25 markers at odd ones
    for (uint32_t i = 0; i < 30; ++i) {
        interleaved.emplace_back(S::Damaged, 2 * i);
        if (i < 25)
            interleaved.emplace_back(S::Skipped, 2 * i + 1);
    }
    const struct {
        const char* name;
        std::vector<std::pair<S, uint32_t>> faults;
        std::vector<ExpectedGroup> expected;
    } cases[] = {
        {"no faults", {}, {}},
        {"kinds in the fixed order, not the order they happened in",
         {{S::Skipped, 1}, {S::Concealed, 4}, {S::OtherSize, 6}, {S::Damaged, 9}, {S::Concealed, 12}},
         {{S::Damaged, 1, {9}}, {S::OtherSize, 1, {6}}, {S::Concealed, 2, {4, 12}}, {S::Skipped, 1, {1}}}},
        {"a kind without faults has no group",
         {{S::Skipped, 3}, {S::Damaged, 5}},
         {{S::Damaged, 1, {5}}, {S::Skipped, 1, {3}}}},
        {"twenty are all shown", Series(S::Damaged, 20, 100), {{S::Damaged, 20, Indexes(20, 100)}}},
        {"the twenty-first is only counted", Series(S::OtherSize, 21), {{S::OtherSize, 21, Indexes(20)}}},
        {"each kind is cut at its own twentieth",
         interleaved,
         {{S::Damaged, 30, Indexes(20, 0, 2)}, {S::Skipped, 25, Indexes(20, 1, 2)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FaultGroup> groups = SummariseFaults(Faults(c.faults));
        ASSERT_EQ(groups.size(), c.expected.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE("group " + std::to_string(i));
            EXPECT_EQ(groups[i].state, c.expected[i].state);
            EXPECT_EQ(groups[i].count, c.expected[i].count);
            EXPECT_EQ(groups[i].shown, c.expected[i].shown);
            EXPECT_EQ(groups[i].more(), c.expected[i].count - c.expected[i].shown.size());
        }
    }
}

// Frames whose centre was held (nothing reached the threshold) are counted
// when they reach the output, or would have but for a stop before the
// choice by quality; a drop or the choice leaves them out of the count.
TEST(FaultSummary, HeldCentresCountOnlyTheFramesWrittenOrAwaitingTheChoice)
{
    using V = FrameVerdict;
    const struct {
        uint32_t frame;
        bool held;
        V verdict;
    } frames[] = {{0, false, V::Kept},
                  {1, true, V::Kept},
                  {2, true, V::DroppedOnFall},
                  {3, true, V::Pending},
                  {4, true, V::LeftOutByQuality},
                  {5, true, V::DroppedOutOfBounds},
                  {6, false, V::DroppedOnFall},
                  {7, true, V::Kept}};
    std::vector<FrameRecord> records;
    for (const auto& f : frames) {
        FrameRecord record;
        record.frameIndex = f.frame;
        record.centerHeld = f.held;
        record.verdict = f.verdict;
        records.push_back(record);
    }
    const FrameIndexes held = SummariseHeldCentres(records);
    EXPECT_EQ(held.count, 3u);
    EXPECT_EQ(held.shown, (std::vector<uint32_t>{1, 3, 7}));

    std::vector<FrameRecord> many(kFaultIndexesShown + 5, records[1]);
    EXPECT_EQ(SummariseHeldCentres(many).count, kFaultIndexesShown + 5);
    EXPECT_EQ(SummariseHeldCentres(many).more(), 5u);
}

}  // namespace
}  // namespace tessavo
