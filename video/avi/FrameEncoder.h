#pragma once
/// @file Compresses PackedDib frames with one FFmpeg encoder.

#include <functional>
#include <string>

#include "frame/PackedDib.h"
#include "video/avi/CodecRegistry.h"
#include "video/ffmpeg/FfmpegHandles.h"

namespace tessavo {

/// One open encoder for frames of one size and bit count, with the
/// conversion from the bottom-up BGR24 (or 8-bit grey) rows into the pixel
/// format the codec entry names. Throws RunError with the failing call and
/// FFmpeg's message; the caller adds the file.
class FrameEncoder {
public:
    /// Receives each packet the encoder gives out; returns false to stop
    /// (the write failed).
    using PacketSink = std::function<bool(AVPacket& packet)>;

    /// Opens `entry`'s encoder for width × height frames of `bitCount` bits
    /// (24: BGR, 8: grey intensities) at `rate` frames per second.
    FrameEncoder(const CodecEntry& entry, int32_t width, int32_t height, int32_t bitCount, int32_t rate,
                 bool globalHeader);

    const AVCodecContext& context() const { return *codec_; }

    /// Converts `frame` (of the size and bit count given at opening) and
    /// encodes it as frame number `index`; hands every packet ready to `sink`.
    /// Returns false when the sink refused one.
    bool encode(const PackedDib& frame, int64_t index, const PacketSink& sink);

    /// Drains the frames the encoder still holds into `sink`.
    bool flush(const PacketSink& sink);

private:
    bool drain(const PacketSink& sink);

    std::string name_;
    CodecContextPtr codec_;
    FramePtr picture_{av_frame_alloc()};
    PacketPtr packet_{av_packet_alloc()};
    SwsPtr sws_;
};

}  // namespace tessavo
