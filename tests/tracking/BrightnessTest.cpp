// The whole-frame measures: brightest pixel and total brightness.

#include <gtest/gtest.h>

#include <string>

#include "Frames.h"
#include "tracking/Brightness.h"

namespace tessavo {
namespace {

using test::MakeFrame;
using test::PoisonPadding;
using test::SetBrightness;
using test::SetPixel;

TEST(TrackingBrightness, TwoByTwoFrameGivesMaxAndTotal)
{
    // Widths 2 and 3 leave filler bytes at the end of every row; they hold
    // 0xFF here and must not count as a pixel.
    PackedDib frame = MakeFrame(2, 2);
    SetPixel(frame, 0, 0, 1, 0, 0);
    SetPixel(frame, 1, 0, 0, 2, 0);
    SetPixel(frame, 0, 1, 0, 0, 3);
    SetPixel(frame, 1, 1, 255, 255, 255);
    PoisonPadding(frame);
    EXPECT_EQ(MaxPixelBrightness(frame.view()), 765);
    EXPECT_EQ(TotalBrightness(frame.view()), 771);
}

TEST(TrackingBrightness, MaxIsThePixelSumNotTheLargestByte)
{
    PackedDib frame = MakeFrame(3, 1);
    SetPixel(frame, 0, 0, 250, 0, 0);      // 250
    SetPixel(frame, 1, 0, 100, 100, 100);  // 300
    SetPixel(frame, 2, 0, 0, 0, 200);      // 200
    PoisonPadding(frame);
    EXPECT_EQ(MaxPixelBrightness(frame.view()), 300);
    EXPECT_EQ(TotalBrightness(frame.view()), 750);
}

TEST(TrackingBrightness, RowsAreSteppedByThePaddedStride)
{
    // One bright column in frames whose rows carry filler bytes; the last
    // pixel of the top row is the brightest.
    for (int32_t width : {1, 41, 42, 641, 642}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int32_t height = 7;
        PackedDib frame = MakeFrame(width, height);
        const int32_t column = width / 2;
        for (int32_t y = 0; y < height; ++y)
            SetBrightness(frame, column, y, 10 + y);
        SetBrightness(frame, width - 1, height - 1, 700);
        PoisonPadding(frame);

        int64_t total = 700;
        for (int32_t y = 0; y < height; ++y)
            total += (column == width - 1 && y == height - 1) ? 0 : 10 + y;
        EXPECT_EQ(MaxPixelBrightness(frame.view()), 700);
        EXPECT_EQ(TotalBrightness(frame.view()), total);

        // The same picture in a buffer with longer rows, read in place.
        const test::WideStrideFrame wide = test::WithWiderStride(frame, 12);
        EXPECT_EQ(MaxPixelBrightness(wide.view), 700);
        EXPECT_EQ(TotalBrightness(wide.view), total);
    }
}

TEST(TrackingBrightness, FramesWithoutPixelsAreNotScanned)
{
    PackedDib frame = MakeFrame(4, 4);
    SetBrightness(frame, 0, 0, 700);
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{0, 4}, Case{4, 0}, Case{4, -4}, Case{-4, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const DibView view{DibPixels(frame), c.width, c.height, frame.stride()};
        EXPECT_EQ(MaxPixelBrightness(view), 0);
        EXPECT_EQ(TotalBrightness(view), 0);
    }
}

TEST(TrackingBrightness, TotalOfALargeBrightFrameExceeds32Bits)
{
    // 2000 x 1500 pixels of 765: 2 295 000 000, above 2^31.
    PackedDib frame = MakeFrame(2000, 1500);
    std::memset(DibPixels(frame), 0xFF, size_t(frame.stride()) * 1500);
    EXPECT_EQ(TotalBrightness(frame.view()), int64_t{2000} * 1500 * 765);
    EXPECT_EQ(MaxPixelBrightness(frame.view()), 765);
}

TEST(TrackingBrightness, TotalOfOneLongRowBeyond32Bits)
{
    // 18 000 000 bytes of 255 in a single row: 4 590 000 000.
    const int32_t width = 6'000'000;
    PackedDib frame = MakeFrame(width, 1);
    std::memset(DibPixels(frame), 0xFF, size_t(width) * 3);
    SetPixel(frame, width - 1, 0, 0, 0, 1);
    EXPECT_EQ(TotalBrightness(frame.view()), int64_t{width} * 765 - 764);
    EXPECT_EQ(MaxPixelBrightness(frame.view()), 765);
}

}  // namespace
}  // namespace tessavo
