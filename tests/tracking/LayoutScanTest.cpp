// The bright-spot search on frames of every sample layout, against a plain
// pixel-by-pixel reference written here: the row kernels take rows in
// stretches of 64 pixels, skip those that stay below the threshold, vectorise
// in lanes of their own width and read the rows in memory order, and none of
// that may change a count. The frames are made by code: a bright disc on a
// noisy sky, with widths around the stretch length, both row orders, search
// windows at the edges and thresholds at the layout's extremes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tracking/BrightSpot.h"
#include "tracking/Brightness.h"
#include "tracking/CropWindow.h"
#include "tracking/RowKernels.h"

namespace tessavo {
namespace {

struct Layout {
    const char* name;
    PixelLayout layout;
};

const Layout kLayouts[] = {
    {"8-bit colour", PixelLayout::Bgr24()},
    {"8-bit mono", PixelLayout::Of(SampleKind::Mono, 1, 8)},
    {"8-bit mosaic", PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GBRG)},
    {"12-bit mono", PixelLayout::Of(SampleKind::Mono, 2, 12)},
    {"16-bit mono", PixelLayout::Of(SampleKind::Mono, 2, 16)},
    {"16-bit colour", PixelLayout::Of(SampleKind::Colour, 2, 16)},
};

/// A frame in a buffer of its own, rows `stride` bytes apart.
struct Frame {
    std::vector<uint8_t> bytes;
    DibView view;

    uint32_t Sample(int32_t x, int32_t y, uint32_t c) const
    {
        const uint8_t* p =
            view.row(y) + size_t(x) * view.layout.bytesPerPixel() + size_t(c) * view.layout.bytesPerSample;
        if (view.layout.bytesPerSample == 1)
            return *p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t Brightness(int32_t x, int32_t y) const
    {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < view.layout.samplesPerPixel(); ++c)
            sum += Sample(x, y, c);
        return sum;
    }
};

/// Noise below a tenth of the largest sample, a disc near full scale around
/// (cx, cy), and a few single bright pixels scattered over the sky.
Frame MakeFrame(const PixelLayout& layout, int32_t width, int32_t height, bool topDown, int32_t cx, int32_t cy,
                uint32_t seed)
{
    Frame f;
    const size_t stride = size_t(width) * layout.bytesPerPixel() + 13;  // odd: rows start off any alignment
    f.bytes.assign(stride * size_t(height) + 1, 0xEE);
    f.view = DibView{f.bytes.data() + 1, width, height, stride, layout, topDown};
    const uint32_t largest = (1u << layout.significantBits) - 1;
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < layout.samplesPerPixel(); ++c) {
                const int64_t dx = x - cx, dy = y - cy;
                const bool disc = dx * dx + dy * dy <= 20 * 20;
                const bool speck = random() % 97 == 0;
                uint32_t v = random() % (largest / 10 + 1);
                if (disc || speck)
                    v = largest - random() % (largest / 8 + 1);
                auto* p = const_cast<uint8_t*>(f.view.row(y)) + size_t(x) * layout.bytesPerPixel() +
                          size_t(c) * layout.bytesPerSample;
                if (layout.bytesPerSample == 1) {
                    *p = uint8_t(v);
                } else {
                    const auto sample = uint16_t(v);
                    std::memcpy(p, &sample, 2);
                }
            }
    return f;
}

/// What BrightSpot.h promises, pixel by pixel.
BrightSpot Reference(const Frame& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool windowed,
                     const SpotSearchParams& params)
{
    const DibView& v = f.view;
    const auto threshold = int64_t{params.threshold};
    const auto reaches = [&](int32_t x, int32_t y) { return int64_t{f.Brightness(x, y)} >= threshold; };
    BrightSpot spot;
    int64_t n = 0, sx = 0, sy = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (reaches(x, y)) {
                ++n;
                sx += x;
                sy += y;
            }
    spot.centerX = n ? int32_t(sx / n) : 0;
    spot.centerY = n ? int32_t(sy / n) : 0;
    if (windowed && x0 < x1 && y0 < y1)
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const bool edge = (x == x0 && x0 > 0) || (x == x1 - 1 && x1 < v.width) || (y == y0 && y0 > 0) ||
                                  (y == y1 - 1 && y1 < v.height);
                if (edge && reaches(x, y))
                    spot.enclosed = false;
            }
    const CropWindow w = CropWindowAround(spot.centerX, spot.centerY, params.cropWidth, params.cropHeight);
    for (int64_t y = std::max<int64_t>(w.Top, 0); y < std::min<int64_t>(w.Bottom, v.height); ++y)
        for (int64_t x = std::max<int64_t>(w.Left, 0); x < std::min<int64_t>(w.Right, v.width); ++x)
            if (reaches(int32_t(x), int32_t(y)))
                spot.windowSum += f.Brightness(int32_t(x), int32_t(y));
    return spot;
}

void ExpectSame(const BrightSpot& got, const BrightSpot& want)
{
    EXPECT_EQ(got.centerX, want.centerX);
    EXPECT_EQ(got.centerY, want.centerY);
    EXPECT_EQ(got.windowSum, want.windowSum);
    EXPECT_EQ(got.enclosed, want.enclosed);
}

TEST(TrackingLayoutScan, EveryLayoutFindsWhatThePixelsSay)
{
    uint32_t seed = 1;
    for (const Layout& l : kLayouts)
        for (const int32_t width : {1, 63, 64, 65, 127, 129, 200})
            for (const bool topDown : {false, true}) {
                const int32_t height = 45;
                const int32_t cx = width * 2 / 3, cy = height / 3;
                const Frame f = MakeFrame(l.layout, width, height, topDown, cx, cy, ++seed);
                const int32_t largest = l.layout.maxBrightness();
                int64_t total = 0;
                int32_t brightest = 0;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        total += f.Brightness(x, y);
                        brightest = std::max(brightest, int32_t(f.Brightness(x, y)));
                    }
                EXPECT_EQ(TotalBrightness(f.view), total) << l.name << ", width " << width;
                EXPECT_EQ(MaxPixelBrightness(f.view), brightest) << l.name << ", width " << width;
                for (const int32_t threshold : {0, largest / 2, largest * 9 / 10, largest, largest + 1}) {
                    SCOPED_TRACE(std::string(l.name) + ", width " + std::to_string(width) +
                                 (topDown ? ", top row first" : ", bottom row first") + ", threshold " +
                                 std::to_string(threshold));
                    const SpotSearchParams params{threshold, 30, 20, 70, 40};
                    ExpectSame(FindBrightSpot(f.view, params), Reference(f, 0, 0, width, height, false, params));
                    // Search windows inside, over the right and top edges, and
                    // wholly outside the frame.
                    for (const auto& [x0, y0] : {std::pair{cx / 2, 2}, std::pair{width - 5, height - 30},
                                                 std::pair{0, 0}, std::pair{width + 3, 0}}) {
                        SCOPED_TRACE("search from " + std::to_string(x0) + ", " + std::to_string(y0));
                        const int32_t left = std::clamp(x0, 0, width), bottom = std::clamp(y0, 0, height);
                        const int32_t right = std::clamp(x0 + params.searchWidth, left, width);
                        const int32_t top = std::clamp(y0 + params.searchHeight, bottom, height);
                        ExpectSame(FindBrightSpotInWindow(f.view, x0, y0, params),
                                   Reference(f, left, bottom, right, top, true, params));
                    }
                }
            }
}

struct RowCase {
    const char* name;
    uint32_t x0, x1;
    std::vector<int32_t> bright;  ///< columns at full scale; the rest 0
    uint32_t count;               ///< at a threshold of full scale
    uint64_t sumX;
};

TEST(TrackingLayoutScan, StretchKernelCountsOnlyItsOwnColumns)
{
    // Columns [3, 130) are one stretch of 64 and a last one of 63, whose
    // maximum is taken over columns 66 … 129: column 66 belongs to the
    // stretch before it.
    const std::vector<RowCase> cases = {
        {"a bright pixel in the part the last stretch shares", 3, 130, {66}, 1, 66},
        {"and the last column", 3, 130, {66, 129}, 2, 195},
        {"only the last stretch's own pixels", 3, 130, {67, 129}, 2, 196},
        {"bright just outside both ends", 5, 68, {4, 68}, 0, 0},
        {"one whole stretch", 0, 64, {0, 63}, 2, 63},
        {"shorter than a stretch", 10, 60, {10, 59}, 2, 69},
        {"stretch boundaries of a long row", 0, 300, {0, 63, 64, 127, 128, 256, 299}, 7, 937},
        {"no columns", 100, 100, {100}, 0, 0},
        {"the ends reversed", 120, 110, {115}, 0, 0},
        {"the last column alone", 299, 300, {299}, 1, 299},
    };
    for (const Layout& l : kLayouts) {
        const RowKernelSet& kernels = RowKernelsFor(l.layout);
        const uint32_t full = uint32_t(l.layout.maxBrightness());
        for (const RowCase& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.name);
            Frame f = MakeFrame(l.layout, 300, 1, false, -100, -100, 1);
            std::fill(f.bytes.begin(), f.bytes.end(), uint8_t{0});
            const uint32_t largest = (1u << l.layout.significantBits) - 1;
            for (const int32_t x : c.bright)
                for (uint32_t s = 0; s < l.layout.samplesPerPixel(); ++s) {
                    auto* p = const_cast<uint8_t*>(f.view.row(0)) + size_t(x) * l.layout.bytesPerPixel() +
                              s * l.layout.bytesPerSample;
                    if (l.layout.bytesPerSample == 1) {
                        *p = uint8_t(largest);
                    } else {
                        const auto v = uint16_t(largest);
                        std::memcpy(p, &v, 2);
                    }
                }
            const RowMoments atFull = kernels.brightStretchMoments(f.view.row(0), c.x0, c.x1, full);
            EXPECT_EQ(atFull.count, c.count);
            EXPECT_EQ(atFull.sumX, c.sumX);
            const RowMoments above = kernels.brightStretchMoments(f.view.row(0), c.x0, c.x1, full + 1);
            EXPECT_EQ(above.count, 0u);
            // Threshold 0: every column of the range counts.
            const RowMoments all = kernels.brightStretchMoments(f.view.row(0), c.x0, c.x1, 0);
            const uint64_t columns = c.x1 > c.x0 ? c.x1 - c.x0 : 0;
            EXPECT_EQ(all.count, columns);
            EXPECT_EQ(all.sumX, columns * (c.x0 + (columns ? c.x1 - 1 : 0)) / 2);
        }
    }
}

// A colour stretch is passed over when none of its bytes reaches a third of
// the threshold: a pixel of brightness exactly T whose brightest channel is
// ⌈T / 3⌉, the least it can be, must still be found and summed. The rows are
// exactly as long as their pixels: a whole stretch with more of the row after
// it reads two bytes past itself, the row's last one must not.
TEST(TrackingLayoutScan, ColourStretchesAreSkippedOnlyWhenNoPixelCanReach)
{
    const RowKernelSet& kernels = RowKernelsFor(PixelLayout::Bgr24());
    // Two whole stretches and a short one; two whole ones ending the row.
    for (const uint32_t kWidth : {150u, 128u})
        for (uint32_t t = 1; t <= 765; ++t)
            for (const uint32_t x : {0u, 63u, 64u, kWidth - 1}) {
                SCOPED_TRACE("width " + std::to_string(kWidth) + ", threshold " + std::to_string(t) + ", column " +
                             std::to_string(x));
                std::vector<uint8_t> row(3 * kWidth, 0);
                const uint32_t high = (t + 2) / 3, low = (t - high) / 2;
                row[3 * x] = uint8_t(high);
                row[3 * x + 1] = uint8_t(t - high - low);
                row[3 * x + 2] = uint8_t(low);
                const RowMoments found = kernels.brightStretchMoments(row.data(), 0, kWidth, t);
                ASSERT_EQ(found.count, 1u);
                ASSERT_EQ(found.sumX, x);
                ASSERT_EQ(kernels.sumAtThreshold(row.data(), 0, kWidth, t), t);
                ASSERT_EQ(kernels.brightStretchMoments(row.data(), 0, kWidth, t + 1).count, 0u);
                ASSERT_EQ(kernels.sumAtThreshold(row.data(), 0, kWidth, t + 1), 0u);
            }
}

}  // namespace
}  // namespace tessavo
