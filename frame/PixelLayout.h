#pragma once
/// @file What one pixel of a frame is made of: its samples, their width and
/// how many of their bits carry the picture.

#include <cstdint>

namespace tessavo {

enum class SampleKind : uint8_t {
    Colour,  ///< three samples a pixel, stored B, G, R
    Mono,    ///< one grey sample a pixel
    Mosaic,  ///< one sample a pixel behind a 2 × 2 colour filter, not interpolated
};

/// The colours of the upper left 2 × 2 pixels of a mosaic picture seen
/// upright (the top row first), read left to right, top to bottom.
enum class MosaicPattern : uint8_t {
    RGGB,
    GRBG,
    GBRG,
    BGGR
};

/// The sample format of a frame or a crop. 8-bit colour (the default) is the
/// picture every decoder gives; the others come from raw captures that keep
/// the camera's own samples.
struct PixelLayout {
    SampleKind kind = SampleKind::Colour;
    uint8_t bytesPerSample = 1;                   ///< 1 or 2 (16-bit samples, native byte order)
    uint8_t significantBits = 8;                  ///< 1 … 8 or 1 … 16: the largest sample is 2^bits − 1
    MosaicPattern pattern = MosaicPattern::RGGB;  ///< mosaic only

    constexpr uint32_t samplesPerPixel() const { return kind == SampleKind::Colour ? 3u : 1u; }
    constexpr uint32_t bytesPerPixel() const { return samplesPerPixel() * bytesPerSample; }
    constexpr uint32_t bitCount() const { return 8u * bytesPerPixel(); }
    /// The brightest a pixel can be: its samples' sum at their largest.
    constexpr int32_t maxBrightness() const
    {
        return static_cast<int32_t>(samplesPerPixel() * ((1u << significantBits) - 1u));
    }
    constexpr bool isBgr24() const { return kind == SampleKind::Colour && bytesPerSample == 1; }
    constexpr bool operator==(const PixelLayout&) const = default;

    static constexpr PixelLayout Bgr24() { return {}; }
    static constexpr PixelLayout Of(SampleKind kind, uint8_t bytesPerSample, uint8_t significantBits,
                                    MosaicPattern pattern = MosaicPattern::RGGB)
    {
        return PixelLayout{kind, bytesPerSample, significantBits, pattern};
    }
    /// What a block of `bitCount` bits per pixel holds when nothing else is
    /// said: 8 grey, 16 grey of 16 bits, 24 colour, 48 colour of 16 bits.
    static constexpr PixelLayout ForBitCount(uint32_t bitCount)
    {
        switch (bitCount) {
        case 8: return Of(SampleKind::Mono, 1, 8);
        case 16: return Of(SampleKind::Mono, 2, 16);
        case 48: return Of(SampleKind::Colour, 2, 16);
        default: return Bgr24();
        }
    }
};

}  // namespace tessavo
