#pragma once
/// @file Turns a decoded FFmpeg picture into the 24-bit bottom-up BGR form the
/// analysis reads.

#include <optional>

#include "frame/PackedDib.h"
#include "video/ffmpeg/FfmpegHandles.h"
#include "video/ffmpeg/YuvToBgr.h"

namespace tessavo {

/// Converts decoded pictures of any pixel format to bottom-up BGR24. Holds the
/// conversion context between frames; one per converting thread. The
/// conversion is split into row bands that swscale's own threads convert at
/// the same time; planar YUV goes through faster loops of our own. Either
/// way the bytes are those of a single-threaded swscale conversion.
class BgrFrameView {
public:
    /// A bottom-up BGR24 view of `frame`. A BGR24 picture that already lies
    /// bottom-up in memory (a raw AVI with positive height decodes with a
    /// negative linesize) is viewed in place and the view lives as long as
    /// `frame` holds its data; any other picture is converted into `buffer`,
    /// which is (re)allocated as AllocPackedDib(width, height, 24) when its
    /// size differs, and the view lives as long as `buffer`.
    /// Throws RunError (reason only, the caller adds file and frame) when the
    /// buffer or the conversion cannot be had.
    DibView view(const AVFrame& frame, PackedDib& buffer);

private:
    void prepare(int width, int height, AVPixelFormat format);

    SwsPtr sws_;  ///< unless own_ serves
    std::optional<ExactYuvToBgr> own_;
    int width_ = 0;
    int height_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    FramePtr source_{av_frame_alloc()};  ///< the picture's rows, in memory order
    FramePtr target_{av_frame_alloc()};  ///< the buffer's rows
};

}  // namespace tessavo
