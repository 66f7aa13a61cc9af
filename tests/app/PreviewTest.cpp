// The display operations over the window's views: upright copies at natural
// size, grey planes, crops kept through dropped frames, the progress text,
// and an overlay that never reaches the frame buffer.
#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "app/TForm1.h"
#include "app/WindowPreview.h"

namespace tessavo {
namespace {

/// A 24-bit bottom-up picture whose pixel (x, y) is blue x, green y, red 7.
PackedDib PatternFrame(int width, int height)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(width), height, 24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.pixels() + static_cast<size_t>(y) * dib.stride();
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y);
            row[3 * x + 2] = 7;
        }
    }
    return dib;
}

/// An 8-bit grey plane whose pixel (x, y) is `base` + x + 10 y.
PackedDib PatternPlane(int width, int height, int base)
{
    PackedDib dib = AllocPackedDib(static_cast<uint32_t>(width), height, 8);
    FillGreyPalette(dib);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib.pixels()[static_cast<size_t>(y) * dib.stride() + x] = static_cast<uint8_t>(base + x + 10 * y);
    return dib;
}

bool IsGreyTable(const QList<QRgb>& table)
{
    if (table.size() != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (table[i] != qRgb(i, i, i))
            return false;
    return true;
}

class PreviewTest : public ::testing::Test {
protected:
    /// One frame step as the run's thread makes it, then the window's turn.
    void Step(const PackedDib& frame, uint32_t index, uint32_t count, const CropRequest* overlay = nullptr,
              const PackedDib* crop = nullptr)
    {
        preview.ShowFrame(frame.view());
        if (overlay)
            preview.DrawCropOverlay(*overlay);
        if (crop)
            preview.ShowColourCrop(crop->view());
        preview.ShowProgress(index, count);
        if (crop)
            preview.RefreshWrittenFrame(ChannelMode::ColourMode);
        else
            preview.RefreshDroppedFrame();
    }

    TForm1 form{nullptr};
    WindowPreview preview{form};
};

TEST_F(PreviewTest, FrameViewShowsAnUprightCopyAtNaturalSize)
{
    PackedDib frame = PatternFrame(37, 23);  // odd width: padded rows
    Step(frame, 0, 1);
    // The view keeps its own copy: the frame step frees the buffer after.
    std::memset(frame.pixels(), 0, frame.header().biSizeImage);
    preview.Present();
    const QImage& shown = form.Image1->picture();
    EXPECT_EQ(form.Image1->geometry(), QRect(16, 16, 37, 23));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(shown.pixel(x, 22 - y), qRgb(7, y, x)) << x << "," << y;
}

TEST_F(PreviewTest, OverlayDrawsOnTheViewNeverOnTheFrameBuffer)
{
    PackedDib frame = PatternFrame(64, 48);
    const std::vector<uint8_t> before(frame.data(), frame.data() + frame.size());

    CropRequest in{32, 24, true, 10, 10, false, true, 64, 48};
    Step(frame, 0, 1, &in);  // before SetOverlayPen the pen is still black
    preview.Present();
    // The crop window is columns 28 … 37 and picture rows 18 … 27; the
    // rectangle drawn is one pixel larger on every side.
    EXPECT_EQ(form.Image1->picture().pixel(27, 17), qRgb(0, 0, 0));

    preview.SetOverlayPen();
    Step(frame, 0, 1, &in);
    preview.Present();
    EXPECT_EQ(form.Image1->picture().pixel(27, 17), qRgb(255, 255, 255));  // cross start (Left, Top)
    in.dropFrame = false;
    Step(frame, 0, 1, &in);
    preview.Present();
    EXPECT_EQ(form.Image1->picture().pixel(38, 28), qRgb(255, 255, 255));  // frame corner (Right−1, Bottom−1)
    EXPECT_EQ(form.Image1->picture().pixel(27, 17), qRgb(255, 255, 255));  // frame corner (Left, Top)
    EXPECT_NE(form.Image1->picture().pixel(30, 20), qRgb(255, 255, 255));  // no cross left from before

    EXPECT_EQ(std::vector<uint8_t>(frame.data(), frame.data() + frame.size()), before);
}

TEST_F(PreviewTest, ColourCropTakesItsSizeAndIsUpright)
{
    const PackedDib crop = PatternFrame(40, 30);
    Step(PatternFrame(64, 48), 0, 1, nullptr, &crop);
    preview.Present();
    EXPECT_EQ(form.Image2->geometry(), QRect(672, 16, 40, 30));
    EXPECT_EQ(form.Image2->picture().pixel(3, 0), qRgb(7, 29, 3));
    EXPECT_EQ(form.Image2->picture().pixel(39, 29), qRgb(7, 0, 39));
}

// A written per-channel frame, then a dropped one, then a colour run: the
// planes stay through the drop; colour replaces Image2 only.
TEST_F(PreviewTest, PlanesAreGreyAndOutlastDropsAndColourRuns)
{
    const PackedDib red = PatternPlane(10, 8, 0), green = PatternPlane(10, 8, 50), blue = PatternPlane(10, 8, 100);
    const PackedDib frame = PatternFrame(20, 20);
    preview.ShowFrame(frame.view());
    preview.ShowPlaneCrop(Plane::Red, red);
    preview.ShowPlaneCrop(Plane::Green, green);
    preview.ShowPlaneCrop(Plane::Blue, blue);
    preview.ShowProgress(0, 5);
    preview.RefreshWrittenFrame(ChannelMode::PerChannelMode);
    preview.Present();

    const std::pair<ImageControl*, int> planes[] = {{form.Image2, 0}, {form.Image3, 50}, {form.Image4, 100}};
    for (const auto& [view, base] : planes) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->size(), QSize(10, 8));
        EXPECT_EQ(view->picture().format(), QImage::Format_Indexed8);
        EXPECT_TRUE(IsGreyTable(view->picture().colorTable()));
        EXPECT_EQ(view->picture().pixelIndex(4, 7), base + 4);  // bottom row of the plane
        EXPECT_EQ(view->picture().pixel(2, 0), qRgb(base + 72, base + 72, base + 72));
    }
    const qint64 keys[] = {form.Image2->picture().cacheKey(), form.Image3->picture().cacheKey(),
                           form.Image4->picture().cacheKey()};

    // A dropped frame touches Image1 and Label5 only.
    const CropRequest overlay{1, 1, false, 8, 8, true, false, 20, 20};
    Step(frame, 1, 5, &overlay);
    preview.Present();
    EXPECT_EQ(form.Image2->picture().cacheKey(), keys[0]);
    EXPECT_EQ(form.Image3->picture().cacheKey(), keys[1]);
    EXPECT_EQ(form.Image4->picture().cacheKey(), keys[2]);
    EXPECT_EQ(form.Label5->text(), QStringLiteral("2 из 5"));

    const PackedDib colour = PatternFrame(12, 12);
    Step(frame, 2, 5, nullptr, &colour);
    preview.Present();
    EXPECT_EQ(form.Image2->picture().format(), QImage::Format_RGB32);
    EXPECT_EQ(form.Image3->picture().cacheKey(), keys[1]);
    EXPECT_EQ(form.Image4->picture().cacheKey(), keys[2]);
}

TEST_F(PreviewTest, ProgressTextCountsFromOne)
{
    const struct {
        uint32_t index, count;
        const char* text;
    } cases[] = {{0, 3, "1 из 3"}, {2, 3, "3 из 3"}, {4294967294u, 4294967295u, "4294967295 из 4294967295"}};
    const PackedDib frame = PatternFrame(8, 8);
    for (const auto& c : cases) {
        Step(frame, c.index, c.count);
        preview.Present();
        EXPECT_EQ(form.Label5->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(form.Label5->pos(), QPoint(416, 552));
    }
}

// A run faster than the display: the window shows the frame it was handed
// first and the latest progress; the frame after its turn is taken next,
// and the run's last frame is always shown.
TEST_F(PreviewTest, AFastRunShowsTheLatestFrameAtTheWindowsPaceAndAlwaysItsLast)
{
    std::vector<PackedDib> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(PatternFrame(10 + i, 10));  // told apart by their widths
    const auto shownWidth = [&] { return form.Image1->picture().width(); };

    Step(frames[0], 0, 6);
    Step(frames[1], 1, 6);
    Step(frames[2], 2, 6);
    preview.Present();
    EXPECT_EQ(shownWidth(), 10);
    EXPECT_EQ(form.Label5->text(), QStringLiteral("3 из 6"));

    Step(frames[3], 3, 6);
    Step(frames[4], 4, 6);
    Step(frames[5], 5, 6);
    preview.Present();
    EXPECT_EQ(shownWidth(), 15) << "the last frame";
    EXPECT_EQ(form.Label5->text(), QStringLiteral("6 из 6"));

    // Stop: the frame in progress is the last one, shown whatever the pace.
    std::atomic<bool> stop{false};
    preview.SetStopFlag(&stop);
    Step(frames[0], 0, 6);
    Step(frames[1], 1, 6);
    preview.Present();
    EXPECT_EQ(shownWidth(), 10);
    Step(frames[2], 2, 6);
    stop = true;
    Step(frames[3], 3, 6);
    preview.Present();
    EXPECT_EQ(shownWidth(), 13);
}

// A 1920 × 1080 frame and a 300 × 300 crop: the views keep their places and
// show them whole, scaled to fit with the overlay, over no control.
TEST_F(PreviewTest, LargeFramesAndCropsAreScaledToFitTheirPlaces)
{
    const PackedDib frame = PatternFrame(1920, 1080);
    const PackedDib crop = PatternFrame(300, 300);
    preview.SetOverlayPen();
    // A 300 × 300 window around (960, 540): frame columns 811 … 1110, rows
    // 391 … 690 from the bottom; framed one pixel outside, picture columns
    // 810 … 1111 and rows 388 … 689.
    const CropRequest overlay{960, 540, false, 300, 300, false, false, 1920, 1080};
    Step(frame, 0, 1, &overlay, &crop);
    preview.Present();

    EXPECT_EQ(form.Image1->geometry(), QRect(16, 16, 640, 360));
    EXPECT_EQ(form.Image2->geometry(), QRect(672, 16, 184, 184));
    const QImage& shown = form.Image1->picture();
    // The frame falls at a third of its place: (270, 129) to (370, 229).
    EXPECT_EQ(shown.pixel(270, 129), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(370, 229), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(320, 129), qRgb(255, 255, 255));
    EXPECT_NE(shown.pixel(320, 180), qRgb(255, 255, 255));
    form.show();
    for (QWidget* control : std::initializer_list<QWidget*>{form.Edit1, form.BitBtn1, form.Label1, form.Label4,
                                                            form.Image3, form.Image4})
        EXPECT_EQ(form.childAt(control->geometry().center()), control) << control->objectName().toStdString();
}

TEST_F(PreviewTest, EmptyPicturesLeaveTheViewBlankAndInPlace)
{
    preview.ShowFrame(DibView{});
    preview.DrawCropOverlay(CropRequest{1, 1, true, 8, 8, true, true, 0, 20});  // nothing to draw on
    preview.ShowColourCrop(DibView{});
    preview.ShowProgress(0, 1);
    preview.RefreshWrittenFrame(ChannelMode::ColourMode);
    preview.Present();
    EXPECT_TRUE(form.Image2->picture().isNull());
    EXPECT_EQ(form.Image2->geometry(), QRect(672, 16, 240, 180));
    EXPECT_TRUE(form.Image1->picture().isNull());
}

}  // namespace
}  // namespace tessavo
