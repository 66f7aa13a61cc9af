#pragma once
/// @file The crop-window overlay on the frame view's picture: the frame around
/// the crop window and the crosses that mark a window leaving the picture or a
/// frame whose brightness fell. Plain functions over a QImage, so that every
/// pixel they touch can be checked.
///
/// Picture coordinates count rows from the TOP; the tracker's centre counts
/// them from the bottom and is turned upright here.

#include <QImage>
#include <QRgb>

#include <cstdint>

#include "tracking/CropRequest.h"

namespace tessavo {

/// A rectangle in picture coordinates, Right and Bottom exclusive. The sides
/// are 64-bit so that a centre near the 32-bit limits cannot overflow.
struct OverlayRect {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;

    bool operator==(const OverlayRect&) const = default;
};

/// The rectangle framed around the crop window of the tracker's centre
/// (tracking/CropWindow.h), upright and grown by one pixel on every side, so
/// that the border lies just outside what is cut: with the window's frame
/// columns L … R − 1 and rows T … B − 1 (from the bottom), Left = L − 1,
/// Top = frameHeight − B − 1, Right = R + 1, Bottom = frameHeight − T + 1.
OverlayRect CropWindowRect(const CropRequest& in);

/// True when the crop window itself (not the framed rectangle) reaches
/// outside a width × height picture: the crop's own out-of-bounds test.
bool CropLeavesPicture(const CropRequest& in, int width, int height);

/// Pulls each side that lies outside the picture back to its edge, in the order
/// Left, Top, Right, Bottom, and nothing else: a rectangle wholly outside the
/// picture comes out empty or inverted.
void ClampToPicture(OverlayRect& r, int width, int height);

/// A one-pixel border in `colour` along the inside of the rectangle: rows Top
/// and Bottom − 1 over columns Left … Right − 1, columns Left and Right − 1
/// over rows Top … Bottom − 1. An empty or inverted rectangle gets nothing;
/// pixels outside the picture are skipped.
void FrameOverlayRect(QImage& picture, const OverlayRect& r, QRgb colour);

/// Two lines in `pen`: (Left, Top) → (Right, Bottom), then (Left, Bottom) →
/// (Right, Top). Each line includes its start point and leaves out its end
/// point; whatever falls outside the picture is clipped.
void DrawCross(QImage& picture, const OverlayRect& r, QRgb pen);

/// One line from (x0, y0) to (x1, y1), start included, end left out, clipped to
/// the picture. Along the longer axis every step lights one pixel; the other
/// coordinate is the exact one rounded to the nearest integer, halves toward
/// the start point.
void DrawLineExcludingEnd(QImage& picture, int64_t x0, int64_t y0, int64_t x1, int64_t y1, QRgb pen);

/// The overlay of one frame on a picture of the frame's size:
///  - with dropOutOfBounds: the rectangle is clamped to the picture; if the
///    crop window left the picture it is crossed, otherwise framed;
///  - then, if dropOnFall and dropFrame are both set, a cross over the window
///    as it now stands (clamped only when the first step ran); otherwise the
///    window is clamped and framed.
/// Crosses use `pen`, frames `brush`. `picture` must be RGB32 or ARGB32.
void DrawCropOverlay(QImage& picture, const CropRequest& in, QRgb pen, QRgb brush);

/// The same overlay on a picture that shows a frame of `frameSize` scaled:
/// every decision (leaving the picture, clamping) is taken on the frame, and
/// the frames and crosses are drawn where they fall on the scaled picture, at
/// least one pixel wide. With the picture at the frame's size it draws
/// exactly what the function above draws.
void DrawCropOverlay(QImage& picture, const CropRequest& in, QRgb pen, QRgb brush, QSize frameSize);

}  // namespace tessavo
