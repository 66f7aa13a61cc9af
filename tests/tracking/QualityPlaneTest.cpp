// The picture the quality measure works on: every layout's samples brought to
// one scale, mosaics binned or as a sliding 2 × 2 mean, and windows that
// reach past the frame's edges. The expected values are worked out here from
// the samples, sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tracking/QualityPlane.h"

namespace tessavo {
namespace {

/// A frame whose samples are a fixed function of place and channel.
struct SampleFrame {
    std::vector<uint8_t> bytes;
    DibView view;

    // Reads sample c of pixel (x, y) through view.row, so the view's row order, not the buffer
    // order, decides which row is read; two-byte samples are copied out with memcpy because the
    // padded stride leaves rows at odd byte offsets.
    uint32_t Sample(int64_t x, int64_t y, uint32_t c) const
    {
        const uint8_t* p =
            view.row(static_cast<int32_t>(y)) +
            (static_cast<size_t>(x) * view.layout.samplesPerPixel() + c) * view.layout.bytesPerSample;
        if (view.layout.bytesPerSample == 1)
            return *p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
};

SampleFrame MakeSampleFrame(const PixelLayout& layout, int32_t width, int32_t height, bool topDown)
{
    SampleFrame f;
    // Five spare bytes on every row make the stride differ from width times bytesPerPixel, so a
    // plane filled as if rows were packed would read the wrong samples.
    const size_t stride = static_cast<size_t>(width) * layout.bytesPerPixel() + 5;
    f.bytes.assign(stride * static_cast<size_t>(height), 0);
    f.view = DibView{f.bytes.data(), width, height, stride, layout, topDown};
    // The top of the layout's range, taken from significantBits rather than bytes: 4095 for the
    // 12-bit mono layout held in two bytes.
    const uint32_t largest = (1u << layout.significantBits) - 1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < layout.samplesPerPixel(); ++c) {
                // Products of large primes taken modulo the range give neighbouring samples and
                // channels different values; at 8 bits, channel 0 of pixel (1, 0) is 7919 mod 256
                // = 239.
                const uint32_t v =
                    (static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u + c * 31u) %
                    (largest + 1);
                // Writing through row(y) makes topDown decide where row y lies in the buffer, so
                // both orders hold the same picture.
                auto* p = const_cast<uint8_t*>(f.view.row(y)) +
                          (static_cast<size_t>(x) * layout.samplesPerPixel() + c) * layout.bytesPerSample;
                if (layout.bytesPerSample == 1) {
                    *p = static_cast<uint8_t>(v);
                } else {
                    const auto wide = static_cast<uint16_t>(v);
                    std::memcpy(p, &wide, 2);
                }
            }
    // The largest sample once, so that the scale is seen to reach 1.
    auto* first = const_cast<uint8_t*>(f.view.row(0));
    // Sample 0 of pixel (0, 0) in row 0 is overwritten with the top value after the fill.
    if (layout.bytesPerSample == 1) {
        *first = static_cast<uint8_t>(largest);
    } else {
        const auto wide = static_cast<uint16_t>(largest);
        std::memcpy(first, &wide, 2);
    }
    return f;
}

/// What QualityPlane.h says the plane holds.
QualityPlane Expected(const SampleFrame& f, const CropWindow& w, MosaicLuminance mosaic)
{
    const PixelLayout& l = f.view.layout;
    const double largest = (1u << l.significantBits) - 1;
    // The window is clipped to the frame: "past the far edges" {30, 18, 45, 30} on 37 × 23 keeps x
    // 30 to 37 and y 18 to 23.
    const int64_t x0 = std::max<int64_t>(w.Left, 0), y0 = std::max<int64_t>(w.Top, 0);
    const int64_t x1 = std::min<int64_t>(w.Right, f.view.width), y1 = std::min<int64_t>(w.Bottom, f.view.height);
    const bool binned = l.kind == SampleKind::Mosaic && mosaic == MosaicLuminance::Binned;
    const bool sliding = l.kind == SampleKind::Mosaic && !binned;
    QualityPlane p;
    const int64_t step = binned ? 2 : 1;
    // Binning halves the clipped size, rounding down: the whole 37 × 23 frame gives 18 × 11. A
    // sliding mosaic needs a frame of at least two columns and two rows, whatever the window.
    if (x1 > x0 && y1 > y0 && !(sliding && (f.view.width < 2 || f.view.height < 2))) {
        p.width = static_cast<int32_t>((x1 - x0) / step);
        p.height = static_cast<int32_t>((y1 - y0) / step);
    }
    // If either side is zero both are set to zero, so an empty plane has no values.
    if (p.width == 0 || p.height == 0)
        p.width = p.height = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            double v = 0;
            if (l.kind == SampleKind::Mosaic) {
                // Binned cells start at the window's own left and top, even when odd; a sliding
                // cell near the far edge is held at width − 2, so x = 36 in a 37-wide frame reads
                // columns 35 and 36 again.
                const int64_t bx = binned ? x0 + 2 * x : std::min<int64_t>(x0 + x, f.view.width - 2);
                const int64_t by = binned ? y0 + 2 * y : std::min<int64_t>(y0 + y, f.view.height - 2);
                // All four samples of the 2 × 2 cell count equally, so each colour of the pattern
                // is averaged in, whatever the pattern.
                v = (f.Sample(bx, by, 0) + f.Sample(bx + 1, by, 0) + f.Sample(bx, by + 1, 0) +
                     f.Sample(bx + 1, by + 1, 0)) /
                    4.0;
            } else {
                // Colour and mono pixels become the mean of their channels.
                for (uint32_t c = 0; c < l.samplesPerPixel(); ++c)
                    v += f.Sample(x0 + x, y0 + y, c);
                v /= l.samplesPerPixel();
            }
            // Dividing by the top value puts every layout on the scale 0 to 1.
            p.values.push_back(static_cast<float>(v / largest));
        }
    return p;
}

struct LayoutCase {
    const char* name;
    PixelLayout layout;
};

// The 8-bit mosaic uses GBRG so that a pattern other than the default is covered.
const LayoutCase kLayouts[] = {
    {"8-bit colour", PixelLayout::Bgr24()},
    {"16-bit colour", PixelLayout::Of(SampleKind::Colour, 2, 16)},
    {"8-bit mono", PixelLayout::Of(SampleKind::Mono, 1, 8)},
    {"12-bit mono", PixelLayout::Of(SampleKind::Mono, 2, 12)},
    {"8-bit mosaic", PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GBRG)},
    {"16-bit mosaic", PixelLayout::Of(SampleKind::Mosaic, 2, 16)},
};

struct WindowCase {
    const char* name;
    CropWindow window;
};

// A 37 × 23 frame: odd sizes, so binning leaves a column and a row out.
const WindowCase kWindows[] = {
    {"inside", {5, 4, 26, 17}},
    {"odd start", {6, 3, 17, 12}},
    {"to the far edges", {20, 10, 37, 23}},
    {"past the far edges", {30, 18, 45, 30}},
    {"before the near edges", {-4, -3, 9, 6}},
    {"whole frame", {0, 0, 37, 23}},
    {"one pixel at the far corner", {36, 22, 37, 23}},
    {"outside", {40, 0, 50, 10}},
    {"empty", {10, 10, 10, 20}},
};

TEST(TrackingQualityPlane, EveryLayoutAndWindowGivesTheSamplesOnOneScale)
{
    for (const LayoutCase& l : kLayouts)
        for (bool topDown : {false, true}) {
            const SampleFrame frame = MakeSampleFrame(l.layout, 37, 23, topDown);
            for (const WindowCase& w : kWindows)
                for (MosaicLuminance mosaic : {MosaicLuminance::Binned, MosaicLuminance::Sliding}) {
                    SCOPED_TRACE(std::string(l.name) + (topDown ? ", top-down, " : ", ") + w.name +
                                 (mosaic == MosaicLuminance::Binned ? ", binned" : ", sliding"));
                    QualityPlane got;
                    // Stale values from an earlier fill must be replaced, not appended to, or the
                    // size check fails.
                    got.values.assign(3, -1.0f);  // left from an earlier frame
                    FillQualityPlane(got, frame.view, w.window, mosaic);
                    const QualityPlane want = Expected(frame, w.window, mosaic);
                    ASSERT_EQ(got.width, want.width);
                    ASSERT_EQ(got.height, want.height);
                    ASSERT_EQ(got.values.size(), want.values.size());
                    for (size_t i = 0; i < want.values.size(); ++i)
                        ASSERT_NEAR(got.values[i], want.values[i], 1e-6f) << "value " << i;
                }
        }
}

TEST(TrackingQualityPlane, ASlidingMosaicNeedsTwoColumnsAndTwoRows)
{
    const PixelLayout mosaic = PixelLayout::Of(SampleKind::Mosaic, 1, 8);
    // Each frame has a window covering all of it, yet has too few columns or rows for a 2 × 2
    // cell, so the plane must come back empty.
    for (const auto& [width, height] : {std::pair{1, 9}, std::pair{9, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const SampleFrame frame = MakeSampleFrame(mosaic, width, height, false);
        QualityPlane plane;
        FillQualityPlane(plane, frame.view, CropWindow{0, 0, width, height}, MosaicLuminance::Sliding);
        EXPECT_EQ(plane.width, 0);
        EXPECT_EQ(plane.height, 0);
        EXPECT_TRUE(plane.values.empty());
    }
}

}  // namespace
}  // namespace tessavo
