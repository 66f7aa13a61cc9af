#pragma once
/// @file Upright QImage copies of bottom-up pictures, for the views to keep.

#include <QImage>

#include "frame/PackedDib.h"

namespace tessavo {

/// An upright RGB32 copy of a bottom-up picture (8-bit BGR; other sample
/// formats brought to 8 bits, one sample a pixel as grey). A null image when
/// the view has no pixels or a size of zero or less.
QImage ColourImageFromDib(const DibView& picture);

/// An upright 8-bit indexed copy of an 8-bit plane, coloured through the
/// plane's own 256-entry table (grey for the planes the crop stage cuts).
/// A null image when the plane is empty or not 8-bit.
QImage PlaneImageFromDib(const PackedDib& plane);

/// The 256 grey levels (i, i, i).
QList<QRgb> GreyColourTable();

}  // namespace tessavo
