// The overlay, pixel by pixel: every combination of the two drop marks, windows
// at and one pixel past each edge, inverted windows and crosses reaching
// beyond the picture. Each case draws on a small picture and is compared with
// a map of the whole picture: '.' untouched, 'F' framed (brush), 'X' crossed (pen).
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/Overlay.h"
#include "tracking/Crop.h"

namespace tessavo {
namespace {

constexpr QRgb kBackground = 0xff102030u;
constexpr QRgb kPen = 0xffff0000u;
constexpr QRgb kBrush = 0xffffffffu;

std::vector<std::string> Map(const QImage& picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < picture.height(); ++y) {
        std::string row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            row += p == kBackground ? '.' : p == kPen ? 'X' : p == kBrush ? 'F' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

QImage Blank(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kBackground);
    return picture;
}

struct OverlayCase {
    const char* name;
    int width, height;
    int32_t centerX, centerY;  // rows from the bottom
    int32_t cropWidth, cropHeight;
    bool dropOutOfBounds, dropOnFall, dropFrame;
    std::vector<std::string> expected;
};

// 12 × 10 pictures; centres count rows from the bottom, the maps from the
// top. A 4 × 4 crop window around (cx, cy) is columns cx - 1 … cx + 2 and
// frame rows cy - 1 … cy + 2; the framed rectangle is one pixel larger on
// every side.
const std::vector<OverlayCase> kCases = {
    // The crop window of (6, 5) is columns 5 … 8 and picture rows 2 … 5; the
    // frame lies one pixel outside it.
    {"OffInsideNoFall_Frame",
     12,
     10,
     6,
     5,
     4,
     4,
     false,
     false,
     false,
     {"............", "....FFFFFF..", "....F....F..", "....F....F..", "....F....F..", "....F....F..",
      "....FFFFFF..", "............", "............", "............"}},
    // The crop window of (1, 5) starts at column 0: inside the picture; its
    // frame, one column further left, is clamped onto column 0.
    {"OffTouchingLeftEdgeNoFall_FrameClampedToTheEdge",
     12,
     10,
     1,
     5,
     4,
     4,
     false,
     false,
     false,
     {"............", "FFFFF.......", "F...F.......", "F...F.......", "F...F.......", "F...F.......",
      "FFFFF.......", "............", "............", "............"}},
    {"OffLeavingNoFall_FrameOnClampedWindow",
     12,
     10,
     0,
     5,
     4,
     4,
     false,
     false,
     false,
     {"............", "FFFF........", "F..F........", "F..F........", "F..F........", "F..F........",
      "FFFF........", "............", "............", "............"}},
    // The cross includes its start and leaves out its end, so the rising
    // diagonal starts on row Bottom, one below the framed area.
    {"OffInsideFall_CrossOnly",
     12,
     10,
     6,
     5,
     4,
     4,
     false,
     true,
     true,
     {"............", "....X.......", ".....X...X..", "......X.X...", ".......X....", "......X.X...",
      ".....X...X..", "....X.......", "............", "............"}},
    {"OffLeavingFall_CrossOverUnclampedWindow",
     12,
     10,
     0,
     5,
     4,
     4,
     false,
     true,
     true,
     {"............", "............", "...X........", "X.X.........", ".X..........", "X.X.........",
      "...X........", "............", "............", "............"}},
    {"OnInsideNoFall_OneFrame",
     12,
     10,
     6,
     5,
     4,
     4,
     true,
     false,
     false,
     {"............", "....FFFFFF..", "....F....F..", "....F....F..", "....F....F..", "....F....F..",
      "....FFFFFF..", "............", "............", "............"}},
    {"OnInsideFall_FrameThenCross",
     12,
     10,
     6,
     5,
     4,
     4,
     true,
     true,
     true,
     {"............", "....XFFFFF..", "....FX...X..", "....F.X.XF..", "....F..X.F..", "....F.X.XF..",
      "....FXFFFX..", "....X.......", "............", "............"}},
    {"OnTouchingLeftEdgeNoFall_FrameNoCross",
     12,
     10,
     1,
     5,
     4,
     4,
     true,
     false,
     false,
     {"............", "FFFFF.......", "F...F.......", "F...F.......", "F...F.......", "F...F.......",
      "FFFFF.......", "............", "............", "............"}},
    // Clamped to (0, 1, 4, 7): a steep cross; a half step rounds back toward
    // the line's start. The frame comes last and covers the cross.
    {"OnLeavingNoFall_CrossThenFrameOnClampedWindow",
     12,
     10,
     0,
     5,
     4,
     4,
     true,
     false,
     false,
     {"............", "FFFF........", "FX.F........", "FX.F........", "F.XF........", "FX.F........",
      "FFFF........", "X...........", "............", "............"}},
    {"OnLeavingFall_CrossOnClampedWindowNoFrame",
     12,
     10,
     0,
     5,
     4,
     4,
     true,
     true,
     true,
     {"............", "X...........", ".X.X........", ".X.X........", "..X.........", ".X.X........",
      ".X.X........", "X...........", "............", "............"}},
    // dropFrame without dropOnFall is no fall mark.
    {"FallMarkNeedsDropOnFall",
     12,
     10,
     6,
     5,
     4,
     4,
     false,
     false,
     true,
     {"............", "....FFFFFF..", "....F....F..", "....F....F..", "....F....F..", "....F....F..",
      "....FFFFFF..", "............", "............", "............"}},
    // Full frame: the crop window of ((12 - 1) / 2, (10 - 1) / 2) is the
    // picture, which counts as inside; the frame, clamped, runs along its outline.
    {"WindowIsThePicture_FramedAlongItsOutline",
     12,
     10,
     5,
     4,
     12,
     10,
     true,
     false,
     false,
     {"FFFFFFFFFFFF", "F..........F", "F..........F", "F..........F", "F..........F", "F..........F",
      "F..........F", "F..........F", "F..........F", "FFFFFFFFFFFF"}},
    // Wholly left of the picture: clamping leaves Left 0, Right -6, an
    // inverted window that gets no frame.
    {"InvertedWindowGetsNoFrame",
     12,
     10,
     -10,
     5,
     4,
     4,
     false,
     false,
     false,
     {"............", "............", "............", "............", "............", "............",
      "............", "............", "............", "............"}},
    // The same with the out-of-bounds mark: the cross over the inverted
    // window keeps only the two start points, which lie in column 0.
    {"InvertedWindowCrossKeepsItsStartPoints",
     12,
     10,
     -10,
     5,
     4,
     4,
     true,
     false,
     false,
     {"............", "X...........", "............", "............", "............", "............",
      "............", "X...........", "............", "............"}},
    // Rectangle (-3, 5, 5, 13) over the bottom-left corner, not clamped: only
    // part of the diagonals lies inside.
    {"UnclampedCrossBeyondThePicture",
     12,
     10,
     0,
     0,
     6,
     6,
     false,
     true,
     true,
     {"............", "............", "............", "............", "............", "............",
      "....X.......", "...X........", "X.X.........", ".X.........."}},
    // A 1 x 1 crop is the centre pixel alone.
    {"OnePixelCropIsRingedByEightPixels",
     12,
     10,
     6,
     5,
     1,
     1,
     true,
     false,
     false,
     {"............", "............", "............", ".....FFF....", ".....F.F....", ".....FFF....",
      "............", "............", "............", "............"}},
    // 5 x 3: two columns and one row on each side of the centre pixel.
    {"OddCropIsCentredOnTheCentrePixel",
     12,
     10,
     6,
     5,
     5,
     3,
     true,
     false,
     false,
     {"............", "............", "...FFFFFFF..", "...F.....F..", "...F.....F..", "...F.....F..",
      "...FFFFFFF..", "............", "............", "............"}},
    {"ExtremeCentreDrawsNothing",
     12,
     10,
     INT32_MAX,
     INT32_MIN,
     INT32_MAX,
     INT32_MAX,
     true,
     true,
     true,
     {"............", "............", "............", "............", "............", "............",
      "............", "............", "............", "............"}},
};

class OverlayTable : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayTable, DrawsExactlyTheExpectedPixels)
{
    const OverlayCase& c = GetParam();
    QImage picture = Blank(c.width, c.height);
    CropRequest in;
    in.centerX = c.centerX;
    in.centerY = c.centerY;
    in.frameHeight = c.height;
    in.cropWidth = c.cropWidth;
    in.cropHeight = c.cropHeight;
    in.dropOutOfBounds = c.dropOutOfBounds;
    in.dropOnFall = c.dropOnFall;
    in.dropFrame = c.dropFrame;
    DrawCropOverlay(picture, in, kPen, kBrush);
    EXPECT_EQ(Map(picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A crop window touching an edge is inside and gets only its frame, clamped
// to the picture; one pixel further it leaves the picture, as the crop's own
// test has it, and with the out-of-bounds mark on gets the cross and the
// frame on the clamped rectangle.
struct EdgeCase {
    const char* edge;
    int32_t centerXAtEdge, centerYAtEdge;  // 4 × 4 crop window on 12 × 10
    int32_t stepX, stepY;                  // one pixel outward
};

TEST(OverlayEdges, OnePixelPastEachEdgeIsCrossed)
{
    const EdgeCase edges[] = {
        {"left", 1, 5, -1, 0},
        {"right", 9, 5, 1, 0},
        {"top", 6, 7, 0, 1},  // rows from the bottom: up is +1
        {"bottom", 6, 1, 0, -1},
    };
    for (const EdgeCase& e : edges) {
        SCOPED_TRACE(e.edge);
        CropRequest in;
        in.frameHeight = 10;
        in.cropWidth = 4;
        in.cropHeight = 4;
        in.dropOutOfBounds = true;

        in.centerX = e.centerXAtEdge;
        in.centerY = e.centerYAtEdge;
        QImage atEdge = Blank(12, 10);
        DrawCropOverlay(atEdge, in, kPen, kBrush);
        EXPECT_FALSE(CropLeavesPicture(in, 12, 10));
        OverlayRect atEdgeClamped = CropWindowRect(in);
        ClampToPicture(atEdgeClamped, 12, 10);
        QImage framed = Blank(12, 10);
        FrameOverlayRect(framed, atEdgeClamped, kBrush);
        EXPECT_EQ(Map(atEdge), Map(framed));

        in.centerX += e.stepX;
        in.centerY += e.stepY;
        ASSERT_TRUE(CropLeavesPicture(in, 12, 10));
        OverlayRect clamped = CropWindowRect(in);
        ClampToPicture(clamped, 12, 10);
        QImage past = Blank(12, 10);
        DrawCropOverlay(past, in, kPen, kBrush);
        QImage expected = Blank(12, 10);
        DrawCross(expected, clamped, kPen);
        FrameOverlayRect(expected, clamped, kBrush);
        EXPECT_EQ(Map(past), Map(expected));
        EXPECT_NE(Map(past), Map(framed));
    }
}

// The preview frames what the crop cuts: the framed rectangle is the crop's
// rectangle turned upright and grown by one pixel, and a window is marked as
// leaving the picture exactly when the crop's own test drops the frame.
TEST(OverlayMatchesTheCrop, FramesWhatIsCutAndMarksWhatIsDropped)
{
    const int width = 12, height = 10;
    for (const auto& [cropWidth, cropHeight] : {std::pair{4, 4}, std::pair{5, 3}, std::pair{12, 10}})
        for (int32_t cx = -3; cx <= width + 2; ++cx)
            for (int32_t cy = -3; cy <= height + 2; ++cy) {
                SCOPED_TRACE(testing::Message()
                             << cropWidth << " x " << cropHeight << " at (" << cx << ", " << cy << ")");
                CropRequest in{cx, cy, false, cropWidth, cropHeight, false, false, width, height};
                const auto cut = PlaceCrop(in);
                ASSERT_TRUE(cut);
                const OverlayRect framed = CropWindowRect(in);
                EXPECT_EQ(framed, (OverlayRect{cut->Left - 1, height - cut->Bottom - 1, cut->Right + 1,
                                               height - cut->Top + 1}));
                in.dropOutOfBounds = true;
                EXPECT_EQ(CropLeavesPicture(in, width, height), !PlaceCrop(in));
            }
}

TEST(OverlayClamp, AdjustsOnlyTheSidesOutsideInOrder)
{
    OverlayRect r{-5, -6, 20, 30};
    ClampToPicture(r, 12, 10);
    EXPECT_EQ(r, (OverlayRect{0, 0, 12, 10}));

    OverlayRect right{15, 2, 19, 6};  // wholly right of the picture
    ClampToPicture(right, 12, 10);
    EXPECT_EQ(right, (OverlayRect{15, 2, 12, 6}));  // inverted, left as it is

    OverlayRect inside{1, 2, 3, 4};
    ClampToPicture(inside, 12, 10);
    EXPECT_EQ(inside, (OverlayRect{1, 2, 3, 4}));
}

// A shallow line: every column once, the rows rounded to the nearest, halves
// back toward the start; the end column is left out.
TEST(OverlayLine, ShallowLineLightsOnePixelPerColumn)
{
    QImage picture = Blank(8, 3);
    DrawLineExcludingEnd(picture, 0, 0, 8, 2, kPen);
    EXPECT_EQ(Map(picture), (std::vector<std::string>{"XXX.....", "...XXXX.", ".......X"}));
    QImage reversed = Blank(8, 3);
    DrawLineExcludingEnd(reversed, 8, 2, 0, 0, kPen);
    EXPECT_EQ(Map(reversed), (std::vector<std::string>{".X......", "..XXXX..", "......XX"}));
}

}  // namespace
}  // namespace tessavo
