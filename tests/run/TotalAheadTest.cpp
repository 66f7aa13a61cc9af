// The total summed ahead is handed over only for the frame and the very
// bytes it was summed from; anything else is summed again by the tracker.

#include <gtest/gtest.h>

#include <vector>

#include "run/TotalAhead.h"
#include "tracking/Brightness.h"

namespace tessavo {
namespace {

constexpr int32_t kWidth = 50;
constexpr int32_t kHeight = 30;
constexpr size_t kStride = 152;  ///< 150 bytes of pixels, padded to four

struct Frames {
    // Two frames back to back, each kStride × kHeight bytes.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * kStride * kHeight);
    Frames()
    {
        // i × 7 taken modulo 256, so the two frames hold different bytes.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
    }
    DibView at(size_t frame) const
    {
        return DibView{bytes.data() + frame * kStride * kHeight,
                       kWidth,
                       kHeight,
                       kStride,
                       PixelLayout::Bgr24(),
                       false};
    }
};

TEST(TotalAhead, HandsTheSumOverOnlyForTheFrameAndTheBytesItSummed)
{
    const Frames frames;
    const DibView first = frames.at(0);
    DibView topDown = first;
    // Same bytes, stride and width, only the row order flipped.
    topDown.topDown = true;
    DibView narrower = first;
    // Same start and stride, 49 columns instead of 50.
    narrower.width -= 1;
    struct Case {
        const char* name;
        bool start;
        uint32_t startedIndex;
        uint32_t takenIndex;
        DibView taken;
        bool handedOver;
    };
    const Case cases[] = {
        {"the same frame and view", true, 4, 4, first, true},
        {"another frame index", true, 4, 5, first, false},
        {"other bytes", true, 4, 4, frames.at(1), false},
        {"the same bytes, fewer columns", true, 4, 4, narrower, false},
        {"the same bytes, rows the other way", true, 4, 4, topDown, false},
        {"nothing summed", false, 0, 4, first, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TotalAhead ahead;
        if (c.start)
            ahead.Start(c.startedIndex, first);
        const std::optional<int64_t> total = ahead.Take(c.takenIndex, c.taken);
        ASSERT_EQ(total.has_value(), c.handedOver);
        if (total) {
            EXPECT_EQ(*total, TotalBrightness(first));
        }
        // After a Take, a second Take with the same index and view gets nothing.
        EXPECT_FALSE(ahead.Take(c.takenIndex, c.taken)) << "a sum is handed over once";
    }
}

TEST(TotalAhead, ALaterStartOrForgetReplacesTheSumInProgress)
{
    const Frames frames;
    TotalAhead ahead;
    // 50 rounds alternating between the two frames' bytes.
    for (uint32_t i = 0; i < 50; ++i) {
        ahead.Start(i, frames.at(i % 2));
        ahead.Start(i + 1, frames.at((i + 1) % 2));
        // The Start for i + 1 replaced the one for i, so Take(i) gets nothing even with the bytes
        // i named.
        EXPECT_FALSE(ahead.Take(i, frames.at(i % 2)));
        ahead.Start(i + 2, frames.at(i % 2));
        // The latest Start with the matching index and view hands over TotalBrightness of those
        // bytes.
        EXPECT_EQ(ahead.Take(i + 2, frames.at(i % 2)), TotalBrightness(frames.at(i % 2)));
        ahead.Start(i + 3, frames.at(1));
        // Forget drops the sum started for i + 3.
        ahead.Forget();
        EXPECT_FALSE(ahead.Take(i + 3, frames.at(1)));
    }
    ahead.Start(99, frames.at(0));  // the destructor waits for it
}

}  // namespace
}  // namespace tessavo
