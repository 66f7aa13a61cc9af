#pragma once
/// @file PNG files to 24-bit bottom-up frames: our own reader (libdeflate
/// inflating, PngImageData) for the plain kinds, where it gives libpng's
/// pixels, libpng's simplified API for the rest; and
/// 16-bit pictures that say how many of their bits are significant to
/// frames of their own samples.

#include <cstddef>
#include <cstdint>

#include "frame/PackedDib.h"

namespace tessavo {

/// Decodes the PNG in `data` (grey, palette, 16-bit, with alpha, interlaced)
/// into `frame` as 24-bit bottom-up BGR at its own size, replacing `frame`
/// with AllocPackedDib(width, height, 24) unless it already has that size.
/// Transparent pixels are laid over black. A 16-bit grey or colour picture
/// without transparency that has an sBIT chunk keeps its samples instead
/// (DecodePngSignificantBits). Throws RunError with libpng's message (the
/// caller adds the file).
void DecodePng(const uint8_t* data, size_t size, PackedDib& frame);

/// A 16-bit grey or colour picture without transparency whose sBIT chunk
/// says how many bits of its samples are significant, decoded by our own
/// reader (PngImageData) as a frame of its own samples: 16-bit mono or colour (B, G, R),
/// each sample shifted down to those bits (the PNG stores them scaled up to
/// 16), the layout's significant bits the chunk's (for colour the most of
/// its three). Its gamma is not applied: the samples are the camera's.
/// Returns false, `frame` in any state, for every other picture and any
/// failure, which are DecodePng's to decode.
bool DecodePngSignificantBits(const uint8_t* data, size_t size, PackedDib& frame);

/// DecodePng through libpng alone.
void DecodePngWithLibpng(const uint8_t* data, size_t size, PackedDib& frame);

/// DecodePng through our own reader (PngImageData), for whole, well-formed
/// 8-bit RGB, grey and palette pictures, interlaced or not, without
/// transparency, an ICC profile or a gamma other than sRGB's, which it
/// decodes to the same pixels as libpng. Returns false, `frame` in any
/// state, for every other picture and for any failure (a chunk's CRC, the
/// image data's Adler-32, a palette index past the palette): libpng then
/// decides what the picture holds or why it cannot be decoded. Throws
/// RunError as FitBgrFrame does when the frame's memory cannot be had.
bool DecodePngWithLibdeflate(const uint8_t* data, size_t size, PackedDib& frame);

}  // namespace tessavo
