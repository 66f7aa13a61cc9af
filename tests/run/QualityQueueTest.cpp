// The hand-over of crops to pass one's own thread: every crop is worked on,
// in order, from a copy of its own; a failure of the work stops the queue
// and shows on the run's thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "run/QualityQueue.h"

namespace tessavo {
namespace {

struct Seen {
    uint32_t frameIndex = 0;
    std::optional<int64_t> time;
    std::vector<uint8_t> rows;  ///< the crop's rows from the bottom, without padding
};

std::vector<uint8_t> RowsOf(const DibView& view)
{
    const size_t bytes = static_cast<size_t>(view.width) * view.layout.bytesPerPixel();
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < view.height; ++y)
        rows.insert(rows.end(), view.row(y), view.row(y) + bytes);
    return rows;
}

// A 5 × 3 colour crop (rows padded to 16 bytes), each frame's bytes its own,
// handed over bottom row first and top row first in turn; the source is
// overwritten at once, as the next frame's cut would.
TEST(QualityQueue, WorksOnEveryCropInOrderFromItsOwnCopy)
{
    std::vector<Seen> seen;  // the queue's thread's alone until Drain returns
    std::vector<std::vector<uint8_t>> expected;
    QualityQueue queue(
        [&seen](uint32_t i, std::optional<int64_t> t, const DibView& crop) {
            seen.push_back(Seen{i, t, RowsOf(crop)});
        },
        2);
    std::vector<uint8_t> source(16 * 3);
    for (uint32_t frame = 0; frame < 12; ++frame) {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(frame * 7 + i);
        const DibView view{source.data(), 5, 3, 16, PixelLayout::Bgr24(), frame % 2 == 1};
        expected.push_back(RowsOf(view));
        queue.Push(frame, frame % 3 ? std::optional<int64_t>(100 + frame) : std::nullopt, view);
        std::memset(source.data(), 0xEE, source.size());
    }
    queue.Drain();
    ASSERT_EQ(seen.size(), expected.size());
    for (uint32_t frame = 0; frame < seen.size(); ++frame) {
        EXPECT_EQ(seen[frame].frameIndex, frame);
        EXPECT_EQ(seen[frame].time, frame % 3 ? std::optional<int64_t>(100 + frame) : std::nullopt);
        EXPECT_EQ(seen[frame].rows, expected[frame]) << "frame " << frame;
    }
}

TEST(QualityQueue, AFailureStopsTheWorkAndShowsAtTheNextPushAndAtDrain)
{
    std::vector<uint32_t> worked;
    QualityQueue queue(
        [&worked](uint32_t i, std::optional<int64_t>, const DibView&) {
            worked.push_back(i);
            if (i == 2)
                throw std::runtime_error("full");
        },
        3);
    uint8_t pixel[4] = {};
    const DibView view{pixel, 1, 1, 4, PixelLayout::Bgr24(), false};
    for (uint32_t frame = 0; frame < 3; ++frame)
        queue.Push(frame, std::nullopt, view);
    EXPECT_THROW(queue.Drain(), std::runtime_error);
    EXPECT_THROW(queue.Push(3, std::nullopt, view), std::runtime_error);
    EXPECT_THROW(queue.Drain(), std::runtime_error);
    EXPECT_EQ(worked, (std::vector<uint32_t>{0, 1, 2}));
}

// A run that ends early drops the queue with crops still waiting: it goes
// (the crop in work done, the others maybe not), and none is worked twice.
TEST(QualityQueue, GoesWithCropsStillWaiting)
{
    std::atomic<int> worked{0};
    {
        QualityQueue queue(
            [&worked](uint32_t, std::optional<int64_t>, const DibView&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++worked;
            },
            4);
        uint8_t pixel[4] = {};
        for (uint32_t frame = 0; frame < 4; ++frame)
            queue.Push(frame, std::nullopt, DibView{pixel, 1, 1, 4, PixelLayout::Bgr24(), false});
    }
    EXPECT_LE(worked.load(), 4);
}

}  // namespace
}  // namespace tessavo
