// A run's row hints become byte ranges of the mapped frames: rows counted
// from the bottom land where the file stores them, clipped to the frame,
// each asked for once, and nothing past the frames the capture holds.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "video/mapped/FrameReadAhead.h"

namespace tessavo {
namespace {

constexpr int32_t kHeight = 10;
constexpr size_t kStride = 100;
constexpr uint64_t kFrameBytes = kStride * kHeight;
constexpr uint64_t kFirstFrame = 32;  ///< a header before the frames

/// The ranges one hint gives, for a capture of `frames` frames.
std::vector<ByteRange> Give(FrameReadAhead& readAhead, const ReadHint& hint, uint32_t frames = 3)
{
    std::vector<ByteRange> ranges;
    readAhead.give(
        hint,
        [frames](uint32_t index) -> std::optional<uint64_t> {
            if (index >= frames)
                return std::nullopt;
            return kFirstFrame + index * kFrameBytes;
        },
        [&ranges](ByteRange range) { ranges.push_back(range); });
    return ranges;
}

void ExpectRanges(const std::vector<ByteRange>& got, const std::vector<ByteRange>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].at, expected[i].at) << "range " << i;
        EXPECT_EQ(got[i].size, expected[i].size) << "range " << i;
    }
}

TEST(FrameReadAhead, RowsLandWhereTheFileStoresThem)
{
    // Rows 2 … 4 from the bottom: stored rows 2 … 4 bottom-up, 5 … 7 top-down.
    FrameReadAhead bottomUp(kHeight, kStride, false);
    ExpectRanges(Give(bottomUp, {1, 1, 2, 5}), {{kFirstFrame + kFrameBytes + 2 * kStride, 3 * kStride}});
    FrameReadAhead topDown(kHeight, kStride, true);
    ExpectRanges(Give(topDown, {1, 1, 2, 5}), {{kFirstFrame + kFrameBytes + 5 * kStride, 3 * kStride}});
    // Clipped to the frame; a range wholly outside it asks for nothing.
    FrameReadAhead clipped(kHeight, kStride, false);
    ExpectRanges(Give(clipped, {0, 1, -4, 1 << 30}), {{kFirstFrame, kFrameBytes}});
    EXPECT_TRUE(Give(clipped, {1, 1, kHeight, kHeight + 5}).empty());
}

TEST(FrameReadAhead, EachRowIsAskedForOnceAndOnlyOfFramesTheCaptureHolds)
{
    FrameReadAhead readAhead(kHeight, kStride, false);
    // Frames 1 and 2 of three: frame 3 and 4 are not in the capture.
    ExpectRanges(Give(readAhead, {1, 4, 3, 6}), {{kFirstFrame + kFrameBytes + 3 * kStride, 3 * kStride},
                                                 {kFirstFrame + 2 * kFrameBytes + 3 * kStride, 3 * kStride}});
    // The same rows again: nothing new.
    EXPECT_TRUE(Give(readAhead, {1, 2, 3, 6}).empty());
    // The centre moved: frame 2 gets the rows added below and above, frame
    // 0, not hinted before, all of them.
    ExpectRanges(Give(readAhead, {2, 1, 1, 8}), {{kFirstFrame + 2 * kFrameBytes + 1 * kStride, 2 * kStride},
                                                 {kFirstFrame + 2 * kFrameBytes + 6 * kStride, 2 * kStride}});
    ExpectRanges(Give(readAhead, {0, 1, 1, 8}), {{kFirstFrame + 1 * kStride, 7 * kStride}});
}

}  // namespace
}  // namespace tessavo
