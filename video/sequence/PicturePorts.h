#pragma once
/// @file Single pictures in TIFF (libtiff) and PNG (libpng), as the
/// sequence writer stores them.

#include <string>

#include "frame/PackedDib.h"

namespace tessavo {

/// Writes `frame` (any layout) to a new uncompressed TIFF at `path`, top row
/// first: grey and mosaic frames as one grey sample a pixel, colour as RGB,
/// 8 or 16 bits a sample as in the frame. Returns empty on success, else
/// libtiff's reason.
std::string WriteTiffPicture(const std::string& path, const PackedDib& frame);

/// Writes `frame` to a new PNG at `path`: grey (also a mosaic) or RGB, 8 or
/// 16 bits; samples of fewer significant bits than their width are scaled
/// up to it (shifted left, the low bits zero) and the
/// sBIT chunk says how many are significant. Returns empty on success,
/// else libpng's reason.
std::string WritePngPicture(const std::string& path, const PackedDib& frame);

}  // namespace tessavo
