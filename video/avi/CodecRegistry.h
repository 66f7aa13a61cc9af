#pragma once
/// @file The codecs an output AVI can be written with: the encoders of this
/// FFmpeg build that the AVI format can carry.

#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "run/MediaBackend.h"

namespace tessavo {

/// Name of the uncompressed entry: frames are stored as the PackedDib's own
/// rows, in the classic layout.
inline constexpr const char* kRawCodecName = "raw";

struct CodecEntry {
    CodecInfo info;
    /// What the encoder is given for 24-bit crops and for 8-bit grey planes.
    /// Lossless entries get formats that hold the pixels exactly (a plane is
    /// expanded to R = G = B where the encoder takes no grey).
    AVPixelFormat colourFormat = AV_PIX_FMT_NONE;
    AVPixelFormat planeFormat = AV_PIX_FMT_NONE;
    /// Used instead for frames of odd width or height, which an encoder of
    /// halved chroma may refuse; NONE: the same as above.
    AVPixelFormat oddSizeFormat = AV_PIX_FMT_NONE;
    /// Encoder options (AVOptions of the encoder), e.g. {"qp", "0"}.
    std::vector<std::pair<std::string, std::string>> options;
    bool everyFrameKey = false;  ///< group size 1
    /// Fixed quantiser (the ffmpeg tool's -q:v) for lossy encoders without
    /// a quality option of their own; 0: none.
    int fixedQuality = 0;
};

/// The entries whose encoder this FFmpeg build has and AVI can carry,
/// uncompressed ("raw") first. Built once; thread-safe.
const std::vector<CodecEntry>& AvailableCodecs();

/// The entry named `name` (FFmpeg's encoder name, or "raw"), or nullopt when
/// the build has no such usable encoder.
std::optional<CodecEntry> FindCodec(const std::string& name);

}  // namespace tessavo
