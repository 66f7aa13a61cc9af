/*
 * Paints the window's starting pictures in code: two view placeholders, the start and stop glyphs
 * and a four-size program icon. DrawPlanet is shared by both placeholders and the icon: a grey
 * disc with two olive bands and a dark red spot, each measured from the radius. The placeholders
 * are painted in RGB32 and then reduced by ToSixteenColours to an 8-bit indexed image, while the
 * glyphs and the icon stay ARGB32.
 */
#include "app/Placeholders.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessavo {
namespace {

/// The 16 colours of the classic VGA palette.
QList<QRgb> SixteenColours()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage ToSixteenColours(const QImage& image)
{
    // Every colour the two placeholders paint is one of the palette's entries, and their painters
    // leave antialiasing off. The threshold conversion therefore keeps the colours as drawn rather
    // than mixing dots of neighbouring colours.
    return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::ThresholdDither);
}

void DrawPlanet(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    // The pen is switched off first, so no shape here has an outline. The disc is slightly
    // flattened: radius 60 gives 60 across by 56.4 down.
    p.drawEllipse(centre, radius, radius * 0.94);
    p.setBrush(QColor(128, 128, 0));
    // Both bands are 0.16 of the radius tall and are not clipped to the disc. At radius 60 each
    // band is 9.6 high, and the upper one starts 20.4 above the centre.
    const qreal band = radius * 0.16;
    p.drawRect(QRectF(centre.x() - radius * 0.93, centre.y() - radius * 0.34, radius * 1.86, band));
    p.drawRect(QRectF(centre.x() - radius * 0.97, centre.y() + radius * 0.16, radius * 1.94, band));
    p.setBrush(QColor(128, 0, 0));
    p.drawEllipse(QPointF(centre.x() + radius * 0.3, centre.y() + radius * 0.42), radius * 0.14, radius * 0.08);
}

QPixmap Glyph(bool start, bool enabled)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor fill = enabled ? (start ? QColor(0, 128, 0) : QColor(128, 0, 0)) : QColor(128, 128, 128);
    const QColor edge = enabled ? (start ? QColor(0, 255, 0) : QColor(255, 0, 0)) : QColor(192, 192, 192);
    p.setPen(edge);
    p.setBrush(fill);
    if (start) {
        QPainterPath triangle;
        triangle.moveTo(4, 2);
        triangle.lineTo(13, 8);
        triangle.lineTo(4, 14);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        p.drawRect(3, 3, 10, 10);
    }
    p.end();
    return QPixmap::fromImage(image);
}

QIcon GlyphPair(bool start)
{
    QIcon icon;
    // Supplying a Disabled pixmap means a greyed button shows this grey glyph rather than one the
    // style derives from the normal one.
    icon.addPixmap(Glyph(start, true), QIcon::Normal);
    icon.addPixmap(Glyph(start, false), QIcon::Disabled);
    return icon;
}

}  // namespace

QImage FrameViewPlaceholder()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    QPainter p(&image);
    p.setPen(QColor(255, 255, 255));
    // A fixed scatter of stars, the same on every start.
    uint32_t seed = 12345;
    for (int i = 0; i < 120; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 640);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 480);
        p.drawPoint(x, y);
    }
    DrawPlanet(p, QPointF(320, 240), 60);
    // DrawPlanet left no pen and a dark red brush, so both are reset to get a plain white outline.
    // With a one-pixel pen, a rectangle at 240,180 of 159 by 119 strokes a 160 by 120 box centred
    // on the planet at 320,240.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(255, 255, 255));
    p.drawRect(240, 180, 159, 119);
    p.end();
    return ToSixteenColours(image);
}

QImage CropViewPlaceholder()
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    QPainter p(&image);
    DrawPlanet(p, QPointF(120, 90), 72);
    p.end();
    return ToSixteenColours(image);
}

QIcon StartGlyph() { return GlyphPair(true); }
QIcon StopGlyph() { return GlyphPair(false); }

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 128));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawPlanet(p, QPointF(size / 2.0, size / 2.0), size * 0.34);
        p.setPen(QColor(255, 255, 255));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(size * 0.1, size * 0.1, size * 0.8 - 1, size * 0.8 - 1));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tessavo
