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

// 12 × 10 pictures. A 4 × 4 window around (6, 5) is Left 4, Top 3, Right 8,
// Bottom 7; around (1, 5) it is Left −1 … Right 3, clamped to Left 0.
const std::vector<OverlayCase> kCases = {
    {"OffInsideNoFall_Frame", 12, 10, 6, 5, 4, 4, false, false, false,
     {"............",
      "............",
      "............",
      "....FFFF....",
      "....F..F....",
      "....F..F....",
      "....FFFF....",
      "............",
      "............",
      "............"}},
    {"OffLeavingNoFall_FrameOnClampedWindow", 12, 10, 1, 5, 4, 4, false, false, false,
     {"............",
      "............",
      "............",
      "FFF.........",
      "F.F.........",
      "F.F.........",
      "FFF.........",
      "............",
      "............",
      "............"}},
    // The cross includes its start and leaves out its end, so the rising
    // diagonal starts on row Bottom, one below the framed area.
    {"OffInsideFall_CrossOnly", 12, 10, 6, 5, 4, 4, false, true, true,
     {"............",
      "............",
      "............",
      "....X.......",
      ".....X.X....",
      "......X.....",
      ".....X.X....",
      "....X.......",
      "............",
      "............"}},
    {"OffLeavingFall_CrossOverUnclampedWindow", 12, 10, 1, 5, 4, 4, false, true, true,
     {"............",
      "............",
      "............",
      "............",
      "X.X.........",
      ".X..........",
      "X.X.........",
      "............",
      "............",
      "............"}},
    {"OnInsideNoFall_OneFrame", 12, 10, 6, 5, 4, 4, true, false, false,
     {"............",
      "............",
      "............",
      "....FFFF....",
      "....F..F....",
      "....F..F....",
      "....FFFF....",
      "............",
      "............",
      "............"}},
    {"OnInsideFall_FrameThenCross", 12, 10, 6, 5, 4, 4, true, true, true,
     {"............",
      "............",
      "............",
      "....XFFF....",
      "....FX.X....",
      "....F.XF....",
      "....FXFX....",
      "....X.......",
      "............",
      "............"}},
    // Clamped to (0, 3, 3, 7): a steep cross; a half step rounds back toward
    // the line's start. The frame comes last and covers the cross.
    {"OnLeavingNoFall_CrossThenFrameOnClampedWindow", 12, 10, 1, 5, 4, 4, true, false, false,
     {"............",
      "............",
      "............",
      "FFF.........",
      "FXF.........",
      "FXF.........",
      "FFF.........",
      "X...........",
      "............",
      "............"}},
    {"OnLeavingFall_CrossOnClampedWindowNoFrame", 12, 10, 1, 5, 4, 4, true, true, true,
     {"............",
      "............",
      "............",
      "X...........",
      ".XX.........",
      ".X..........",
      ".XX.........",
      "X...........",
      "............",
      "............"}},
    // dropFrame without dropOnFall is no fall mark.
    {"FallMarkNeedsDropOnFall", 12, 10, 6, 5, 4, 4, false, false, true,
     {"............",
      "............",
      "............",
      "....FFFF....",
      "....F..F....",
      "....F..F....",
      "....FFFF....",
      "............",
      "............",
      "............"}},
    // Full-frame window of a frame of even size: exactly the picture's
    // outline, which counts as inside.
    {"WindowIsThePictureOutline", 12, 10, 6, 5, 12, 10, true, false, false,
     {"FFFFFFFFFFFF",
      "F..........F",
      "F..........F",
      "F..........F",
      "F..........F",
      "F..........F",
      "F..........F",
      "F..........F",
      "F..........F",
      "FFFFFFFFFFFF"}},
    // Wholly left of the picture: clamping leaves Left 0, Right −8, an
    // inverted window that gets no frame.
    {"InvertedWindowGetsNoFrame", 12, 10, -10, 5, 4, 4, false, false, false,
     {"............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............"}},
    // The same with the out-of-bounds mark: the cross over the inverted
    // window keeps only the two start points, which lie in column 0.
    {"InvertedWindowCrossKeepsItsStartPoints", 12, 10, -10, 5, 4, 4, true, false, false,
     {"............",
      "............",
      "............",
      "X...........",
      "............",
      "............",
      "............",
      "X...........",
      "............",
      "............"}},
    // Window (−3, 7, 3, 13) over the bottom-left corner, not clamped: only
    // two pixels of the falling diagonal lie inside.
    {"UnclampedCrossBeyondThePicture", 12, 10, 0, 0, 6, 6, false, true, true,
     {"............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "..X.........",
      ".X.........."}},
    // A 1 × 1 crop makes an empty window: no frame, and each diagonal ends
    // where it starts, so no cross either.
    {"EmptyWindowDrawsNothing", 12, 10, 6, 5, 1, 1, true, true, true,
     {"............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............"}},
    {"ExtremeCentreDrawsNothing", 12, 10, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, true, true, true,
     {"............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
      "............"}},
};

class OverlayTable : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayTable, DrawsExactlyTheExpectedPixels)
{
    const OverlayCase& c = GetParam();
    QImage picture = Blank(c.width, c.height);
    OverlayInput in;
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

// A window touching an edge is inside and gets only its frame; one pixel
// further it leaves the picture and, with the out-of-bounds mark on, gets the
// cross and the frame on the clamped window.
struct EdgeCase {
    const char* edge;
    int32_t centerXAtEdge, centerYAtEdge;  // 4 × 4 window on 12 × 10
    int32_t stepX, stepY;                  // one pixel outward
};

TEST(OverlayEdges, OnePixelPastEachEdgeIsCrossed)
{
    const EdgeCase edges[] = {
        {"left", 2, 5, -1, 0},
        {"right", 10, 5, 1, 0},
        {"top", 6, 8, 0, 1},     // rows from the bottom: up is +1
        {"bottom", 6, 2, 0, -1},
    };
    for (const EdgeCase& e : edges) {
        SCOPED_TRACE(e.edge);
        OverlayInput in;
        in.frameHeight = 10;
        in.cropWidth = 4;
        in.cropHeight = 4;
        in.dropOutOfBounds = true;

        in.centerX = e.centerXAtEdge;
        in.centerY = e.centerYAtEdge;
        QImage atEdge = Blank(12, 10);
        DrawCropOverlay(atEdge, in, kPen, kBrush);
        QImage framed = Blank(12, 10);
        FrameOverlayRect(framed, CropWindowRect(in), kBrush);
        EXPECT_EQ(Map(atEdge), Map(framed));

        in.centerX += e.stepX;
        in.centerY += e.stepY;
        OverlayRect clamped = CropWindowRect(in);
        ASSERT_TRUE(LeavesPicture(clamped, 12, 10));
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
