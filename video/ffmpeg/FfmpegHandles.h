#pragma once
/// @file Owners for the FFmpeg handles the video library holds, and FFmpeg's
/// own text for its error codes.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace tessavo {

struct InputContextFree {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct DictionaryFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

/// FFmpeg's message for `code` (what av_err2str gives, usable from C++).
inline std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

/// The system's error number behind FFmpeg's `code` where the code is one
/// (AVERROR(errno), as a failed open or write passes it on), else 0. FFmpeg's
/// own codes are tags far below −4095; its words for a system error are the
/// system's own (strerror), which it fails to find only for a number the
/// system does not know.
inline int SystemErrorOf(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    return code < 0 && code > -4096 && av_strerror(code, text, sizeof text) == 0 ? -code : 0;
}

}  // namespace tessavo
