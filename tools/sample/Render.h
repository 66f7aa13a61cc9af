#pragma once
/// @file Drawing one frame of the scene, and turning it into a camera's
/// samples. Integer arithmetic only.

#include <cstdint>
#include <vector>

#include "sample/Fixed.h"
#include "sample/Scene.h"

namespace tessavo::sample {

/// An 8-bit colour picture: rows from the bottom, B, G, R per pixel, no
/// padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;

    uint8_t* row(int y) { return bgr.data() + size_t(y) * 3 * size_t(width); }
    const uint8_t* row(int y) const { return bgr.data() + size_t(y) * 3 * size_t(width); }
};

/// Where the planet's disc stands in a frame, at the precision it is drawn
/// at: Q8 (1/256 of a pixel), rows from the bottom. The truth of a frame is
/// this centre.
struct Disc {
    int64_t centreXQ8 = 0;
    int64_t centreYQ8 = 0;
    int64_t radiusQ8 = 0;
    int64_t lightQ8 = 256;
};
Disc DiscOf(const FrameTruth& truth, int64_t radiusQ16);

/// Draws a banded, limb-darkened disc with a soft edge on a dark sky into
/// `picture` (sized already), then sensor noise: one draw from `random` per
/// pixel, row by row from the bottom.
void RenderFrame(Picture& picture, const Disc& disc, Random& random);

/// A camera's samples.
struct SampleFormat {
    enum Kind {
        Mono,
        Mosaic,
        Colour
    } kind = Colour;
    /// Mosaic: red's place in the 2 × 2 cell (column, row) counted from the
    /// top row, as the mosaic's name gives it (RGGB: 0, 0).
    int redColumn = 0, redRow = 0;
    int bits = 8;  ///< significant bits, 1 … 16; above 8, two bytes a sample

    int samplesPerPixel() const { return kind == Colour ? 3 : 1; }
    int bytesPerSample() const { return bits > 8 ? 2 : 1; }
};

/// The samples of `picture` as `format` holds them, into `out`: top row first,
/// no padding, 16-bit samples little-endian, colour as B, G, R. Mono is the
/// mean of the channels, a mosaic the channel of each pixel's filter. Each
/// sample is scaled from 8 bits to the format's and, above 8 bits, the bits
/// below filled with noise from `lowBits`, as a deeper sensor gives.
void ToSamples(const Picture& picture, const SampleFormat& format, Random& lowBits, std::vector<uint8_t>& out);

}  // namespace tessavo::sample
