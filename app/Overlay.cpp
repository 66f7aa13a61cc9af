/*
 * Draws the crop overlay pixel by pixel into a 32-bit QImage. CropWindowRect turns the tracker's
 * bottom-up window into an upright rectangle, framed one pixel outside what is cut. Frames and
 * crosses go through Plot, which skips anything outside the picture, and lines walk only the steps
 * that can land inside. The scaled DrawCropOverlay takes every decision in frame coordinates and
 * then maps the rectangle onto the picture.
 */
#include "app/Overlay.h"

#include <algorithm>
#include <cmath>

#include "tracking/CropWindow.h"

namespace tessavo {
namespace {

bool Inside(const QImage& picture, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < picture.width() && y < picture.height();
}

void Plot(QImage& picture, int64_t x, int64_t y, QRgb colour)
{
    if (Inside(picture, x, y))
        reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)))[x] = colour;
}

/// start + delta × step / steps, rounded to the nearest integer with halves
/// going back toward start. steps > 0.
int64_t Interpolate(int64_t start, int64_t delta, int64_t step, int64_t steps)
{
    // 128 bits: sides of a window around an extreme centre reach 2^32.
    const __int128 num = static_cast<__int128>(delta) * step;
    const __int128 magnitude = num < 0 ? -num : num;
    // Nearest integer to magnitude / steps, an exact half rounded down.
    const auto rounded = static_cast<int64_t>((2 * magnitude + steps - 1) / (2 * static_cast<__int128>(steps)));
    return start + (num < 0 ? -rounded : rounded);
}

}  // namespace

OverlayRect CropWindowRect(const CropRequest& in)
{
    const CropWindow w = WindowOf(in);
    const int64_t height = in.frameHeight;
    // Frame height 100 with window columns 10 … 19 (R = 20) and rows 30 … 39 from the bottom (B =
    // 40) gives Left 9, Top 59, Right 21, Bottom 71.
    return OverlayRect{w.Left - 1, height - w.Bottom - 1, w.Right + 1, height - w.Top + 1};
}

bool CropLeavesPicture(const CropRequest& in, int width, int height)
{
    return LeavesFrame(WindowOf(in), width, height);
}

void ClampToPicture(OverlayRect& r, int width, int height)
{
    if (r.Left < 0)
        r.Left = 0;
    if (r.Top < 0)
        r.Top = 0;
    if (r.Right > width)
        r.Right = width;
    if (r.Bottom > height)
        r.Bottom = height;
}

void FrameOverlayRect(QImage& picture, const OverlayRect& r, QRgb colour)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // The loops cover only the columns and rows inside the picture, so a huge rectangle costs no
    // more than the picture's size.
    const int64_t xFirst = std::max<int64_t>(r.Left, 0);
    const int64_t xLast = std::min<int64_t>(r.Right - 1, picture.width() - 1);
    for (int64_t x = xFirst; x <= xLast; ++x) {
        Plot(picture, x, r.Top, colour);
        Plot(picture, x, r.Bottom - 1, colour);
    }
    const int64_t yFirst = std::max<int64_t>(r.Top, 0);
    const int64_t yLast = std::min<int64_t>(r.Bottom - 1, picture.height() - 1);
    for (int64_t y = yFirst; y <= yLast; ++y) {
        Plot(picture, r.Left, y, colour);
        Plot(picture, r.Right - 1, y, colour);
    }
}

void DrawLineExcludingEnd(QImage& picture, int64_t x0, int64_t y0, int64_t x1, int64_t y1, QRgb pen)
{
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    // One step per pixel along the longer axis.
    const int64_t steps = std::max(adx, ady);
    if (steps == 0)
        return;  // start and end coincide: the end is left out, so nothing is drawn

    // Only the steps whose major coordinate lies inside the picture can light a
    // pixel; walking just those keeps a huge rectangle cheap.
    const bool xMajor = adx >= ady;
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t majorSize = xMajor ? picture.width() : picture.height();
    int64_t first = 0;
    int64_t last = steps - 1;
    // x0 = −5, dx = 10, width 3: first = 5, last = min(9, 7) = 7, so steps 5 … 7 light x = 0 … 2.
    // An empty range draws nothing.
    if (majorDir > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorSize - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (majorSize - 1));
        last = std::min(last, majorStart);
    }
    for (int64_t step = first; step <= last; ++step) {
        if (xMajor)
            Plot(picture, x0 + majorDir * step, Interpolate(y0, dy, step, steps), pen);
        else
            Plot(picture, Interpolate(x0, dx, step, steps), y0 + majorDir * step, pen);
    }
}

void DrawCross(QImage& picture, const OverlayRect& r, QRgb pen)
{
    // The end points left out, (Right, Bottom) and (Right, Top), already lie outside the
    // rectangle, whose right and bottom sides are exclusive.
    DrawLineExcludingEnd(picture, r.Left, r.Top, r.Right, r.Bottom, pen);
    DrawLineExcludingEnd(picture, r.Left, r.Bottom, r.Right, r.Top, pen);
}

void DrawCropOverlay(QImage& picture, const CropRequest& in, QRgb pen, QRgb brush)
{
    DrawCropOverlay(picture, in, pen, brush, picture.size());
}

void DrawCropOverlay(QImage& picture, const CropRequest& in, QRgb pen, QRgb brush, QSize frameSize)
{
    const int width = frameSize.width();
    const int height = frameSize.height();
    // A picture of the frame's size, or a frame size that is zero or negative, leaves the
    // coordinates unchanged.
    const bool scaled = frameSize != picture.size() && width > 0 && height > 0;
    // Frame coordinates to picture coordinates; a side that had room keeps
    // at least one pixel.
    const auto onPicture = [&](const OverlayRect& r) {
        if (!scaled)
            return r;
        const double sx = double(picture.width()) / width;
        const double sy = double(picture.height()) / height;
        OverlayRect s{std::llround(double(r.Left) * sx), std::llround(double(r.Top) * sy),
                      std::llround(double(r.Right) * sx), std::llround(double(r.Bottom) * sy)};
        // Frame 1000 wide and picture 100 wide: columns 500 … 504 map to 50 … 50 (504 × 0.1 rounds
        // to 50), so Right becomes 51.
        if (r.Right > r.Left && s.Right <= s.Left)
            s.Right = s.Left + 1;
        if (r.Bottom > r.Top && s.Bottom <= s.Top)
            s.Bottom = s.Top + 1;
        return s;
    };
    OverlayRect r = CropWindowRect(in);

    // Here r is clamped in place, so the cross or frame drawn below uses the clamped rectangle,
    // and the second clamp changes nothing.
    if (in.dropOutOfBounds) {
        // The test is made on the crop window itself and the frame size, not on the framed
        // rectangle or the picture.
        const bool leaves = CropLeavesPicture(in, width, height);
        ClampToPicture(r, width, height);
        if (leaves)
            DrawCross(picture, onPicture(r), pen);
        else
            FrameOverlayRect(picture, onPicture(r), brush);
    }

    // A fallen frame is crossed even when the first step has already framed or crossed the same
    // window.
    if (in.dropOnFall && in.dropFrame) {
        DrawCross(picture, onPicture(r), pen);
    } else {
        ClampToPicture(r, width, height);
        FrameOverlayRect(picture, onPicture(r), brush);
    }
}

}  // namespace tessavo
