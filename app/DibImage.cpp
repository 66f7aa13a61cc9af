/*
 * Makes upright QImage copies of bottom-up DIB pictures: source row y is written to image row
 * height − 1 − y. The colour path uses a direct loop for 8-bit BGR and ShowAnyLayout for any other
 * layout. The plane path builds an 8-bit indexed image and gives it the plane's colour table, or
 * grey when the plane has none.
 */
#include "app/DibImage.h"

#include <algorithm>
#include <cstring>

namespace tessavo {
namespace {

/// Each sample brought to 8 bits by its significant bits; one sample a
/// pixel shows as grey (a mosaic as its raw samples).
void ShowAnyLayout(const DibView& picture, QImage& image)
{
    const PixelLayout& layout = picture.layout;
    const uint32_t samples = layout.samplesPerPixel();
    // 12 significant bits give shift 4, so 4095 becomes 255; 6 bits give up 2, so 63 becomes 252.
    // The min caps stray high bits: 65535 with 12 significant bits gives 4095, which is capped to
    // 255.
    const int shift = layout.significantBits > 8 ? layout.significantBits - 8 : 0;
    const int up = layout.significantBits < 8 ? 8 - layout.significantBits : 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(picture.height - 1 - y));
        for (int32_t x = 0; x < picture.width; ++x) {
            uint32_t v[3] = {0, 0, 0};
            for (uint32_t c = 0; c < samples; ++c) {
                const size_t at = (size_t(x) * samples + c) * layout.bytesPerSample;
                const uint32_t sample =
                    layout.bytesPerSample == 2 ? uint32_t(row[at] | row[at + 1] << 8) : row[at];
                v[c] = std::min<uint32_t>((sample >> shift) << up, 255);
            }
            if (samples == 1)
                v[1] = v[2] = v[0];
            // v[0] goes into the low (blue) byte and v[2] into the red byte, so the samples are
            // taken in B, G, R order; the alpha byte is 0xff, as Format_RGB32 expects.
            out[x] = 0xff000000u | (v[2] << 16) | (v[1] << 8) | v[0];
        }
    }
}

}  // namespace

QImage ColourImageFromDib(const DibView& picture)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return {};
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};  // out of memory: the view shows nothing for this frame
    const int width = picture.width;
    // Only an exact Bgr24 layout takes the direct loop below.
    if (!(picture.layout == PixelLayout::Bgr24())) {
        ShowAnyLayout(picture, image);
        return image;
    }
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* bgr = picture.row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(picture.height - 1 - y));
        for (int x = 0; x < width; ++x, bgr += 3)
            out[x] = 0xff000000u | (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
    }
    return image;
}

QList<QRgb> GreyColourTable()
{
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

QImage PlaneImageFromDib(const PackedDib& plane)
{
    if (plane.empty() || plane.bitCount() != 8 || plane.width() <= 0 || plane.height() <= 0)
        return {};
    QImage image(plane.width(), plane.height(), QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    const uint8_t* entry = plane.colourTable();
    // With biClrUsed zero the loop below does not run, and the grey table is kept.
    const uint32_t entries = plane.header().biClrUsed;
    QList<QRgb> table = GreyColourTable();  // a plane without a table is read as grey
    // With a table, entries beyond biClrUsed are black: 16 entries colour indices 0–15, and 16–255
    // become black. Each entry is 4 bytes in B, G, R, reserved order.
    for (uint32_t i = 0; i < 256 && entries != 0; ++i) {
        if (i < entries)
            table[i] = qRgb(entry[4 * i + 2], entry[4 * i + 1], entry[4 * i]);
        else
            table[i] = qRgb(0, 0, 0);
    }
    image.setColorTable(table);
    const DibView view = plane.view();
    const auto width = static_cast<size_t>(view.width);
    for (int32_t y = 0; y < view.height; ++y)
        std::memcpy(image.scanLine(view.height - 1 - y), view.row(y), width);
    return image;
}

}  // namespace tessavo
