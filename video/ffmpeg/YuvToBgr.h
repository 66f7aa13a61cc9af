#pragma once
/// @file A fast conversion of 8-bit planar YUV pictures (what MJPEG captures
/// decode to) to BGR24 that gives exactly the bytes of swscale's exact
/// conversion. For 4:4:4 pictures that conversion is a per-pixel integer
/// formula; for 4:2:2 and 4:2:0 pictures of even width, lookups in tables
/// swscale derives from the same colour details. Both are evaluated here far
/// faster than swscale's generic path does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "video/ffmpeg/FfmpegHandles.h"

namespace tessavo {

/// The fixed-point factors of swscale's YUV to RGB formula for 4:4:4
/// pictures, as it derives them from a context's colour space, range,
/// brightness, contrast and saturation.
struct YuvToBgrFactors {
    int32_t yOffset = 0;
    int32_t yCoeff = 0;
    int32_t v2r = 0;
    int32_t v2g = 0;
    int32_t u2g = 0;
    int32_t u2b = 0;
};

/// swscale's exact conversion of one picture format and size, done by our
/// own loops.
class ExactYuvToBgr {
public:
    /// A converter for `format` pictures of width × height, provided a probe
    /// picture converts to the same bytes as with swscale and `swsFlags`
    /// (4:4:4: every (Y, U) and (Y, V) pair; 4:2:2 and 4:2:0: a patterned
    /// picture of this very size). nullopt for other formats, odd widths of
    /// subsampled pictures, and any difference.
    static std::optional<ExactYuvToBgr> Verified(AVPixelFormat format, int width, int height, int swsFlags);

    /// Converts `picture` (rows top-down in memory or bottom-up) into the
    /// bottom-up rows at `bottomRow`, `stride` bytes apart.
    void convert(const AVFrame& picture, uint8_t* bottomRow, size_t stride) const;

    /// swscale's tables for subsampled pictures: one colour ramp, and per
    /// chroma sample the offset into it of each channel's ramp.
    struct Tables {
        std::array<uint8_t, 2048> ramp{};
        std::array<int32_t, 256> red{}, greenU{}, greenV{}, blue{};
    };

private:
    /// Converts `probe` with `context` and with our loops, and tells whether
    /// the bytes agree.
    bool matchesSwscale(SwsContext& context, const AVFrame& probe) const;

    std::optional<YuvToBgrFactors> factors_;  ///< 4:4:4
    std::optional<Tables> tables_;            ///< 4:2:2 and 4:2:0
    int chromaRowShift_ = 0;                  ///< 1 for 4:2:0
};

}  // namespace tessavo
