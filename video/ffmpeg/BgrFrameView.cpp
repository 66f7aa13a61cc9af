#include "video/ffmpeg/BgrFrameView.h"

#include <cerrno>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "frame/RunError.h"
#include "frame/BgrFrameBuffer.h"
#include "video/ffmpeg/YuvToBgr.h"

namespace tessavo {

namespace {

/// Exact conversion: no filtering, no dither, results that do not depend on
/// the CPU.
constexpr int kSwsFlags = SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND;

std::string FormatName(AVPixelFormat format)
{
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "unknown";
}

/// The buffer stays the PackedDib's: the frame only borrows its rows.
void KeepBuffer(void* /*opaque*/, uint8_t* /*data*/) {}

}  // namespace

void BgrFrameView::prepare(int width, int height, AVPixelFormat format)
{
    if ((sws_ || own_) && width == width_ && height == height_ && format == format_)
        return;
    width_ = width;
    height_ = height;
    format_ = format;
    // Planar YUV pictures (MJPEG) are converted by our own loops, several
    // times faster than swscale's exact path, once swscale itself has shown
    // on a probe that the bytes agree.
    sws_.reset();
    own_ = ExactYuvToBgr::Verified(format, width, height, kSwsFlags);
    if (own_)
        return;
    sws_.reset(sws_alloc_context());
    if (!sws_)
        throw RunError(ErrorKind::NoMemory, "a conversion context");
    SwsContext* c = sws_.get();
    // One band per core (threads 0); every output row depends on one input
    // row only (point sampling at the same size), so bands are independent.
    const bool set = av_opt_set_int(c, "srcw", width, 0) >= 0 && av_opt_set_int(c, "srch", height, 0) >= 0 &&
                     av_opt_set_int(c, "src_format", format, 0) >= 0 && av_opt_set_int(c, "dstw", width, 0) >= 0 &&
                     av_opt_set_int(c, "dsth", height, 0) >= 0 &&
                     av_opt_set_int(c, "dst_format", AV_PIX_FMT_BGR24, 0) >= 0 &&
                     av_opt_set_int(c, "sws_flags", kSwsFlags, 0) >= 0 && av_opt_set_int(c, "threads", 0, 0) >= 0;
    if (!set || sws_init_context(c, nullptr, nullptr) < 0) {
        sws_.reset();
        throw RunError(ErrorKind::DecodeFrame,
                       "no conversion from pixel format " + FormatName(format) + " to BGR24");
    }
}

DibView BgrFrameView::view(const AVFrame& frame, PackedDib& buffer)
{
    const int w = frame.width;
    const int h = frame.height;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (format == AV_PIX_FMT_BGR24 && frame.linesize[0] < 0) {
        const uint8_t* bottom = frame.data[0] + static_cast<ptrdiff_t>(h - 1) * frame.linesize[0];
        return DibView{bottom, w, h, static_cast<size_t>(-frame.linesize[0])};
    }

    FitBgrFrame(buffer, w, h);
    prepare(w, h, format);
    if (own_) {
        own_->convert(frame, buffer.pixels(), buffer.stride());
        return buffer.view();
    }
    if (!source_ || !target_)
        throw RunError(ErrorKind::NoMemory, "a conversion");

    AVFrame& source = *source_;
    AVFrame& target = *target_;
    av_frame_unref(&source);
    av_frame_unref(&target);
    if (const int r = av_frame_ref(&source, &frame); r < 0)
        throw RunError::Input(ErrorKind::DecodeFrame, {}, std::nullopt, "av_frame_ref: " + AvErrorText(r), r);
    target.buf[0] = av_buffer_create(buffer.pixels(), static_cast<size_t>(buffer.header().biSizeImage), KeepBuffer,
                                     nullptr, 0);
    if (!target.buf[0])
        throw RunError(ErrorKind::NoMemory, "a conversion");
    target.format = AV_PIX_FMT_BGR24;
    target.width = w;
    target.height = h;

    // A picture stored bottom-up (negative linesizes) is read from its first
    // row in memory downwards and written the same way, so that both strides
    // stay positive; a top-down picture is written from the buffer's last
    // row up (the buffer is bottom-up).
    const int stride = static_cast<int>(buffer.stride());
    if (frame.linesize[0] < 0) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        const int planes = av_pix_fmt_count_planes(format);
        for (int p = 0; p < planes; ++p) {
            const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
            const int rows = chroma ? AV_CEIL_RSHIFT(h, desc->log2_chroma_h) : h;
            source.data[p] += static_cast<ptrdiff_t>(rows - 1) * source.linesize[p];
            source.linesize[p] = -source.linesize[p];
        }
        target.data[0] = buffer.pixels();
        target.linesize[0] = stride;
    } else {
        target.data[0] = buffer.pixels() + static_cast<size_t>(h - 1) * buffer.stride();
        target.linesize[0] = -stride;
    }
    const int r = sws_scale_frame(sws_.get(), &target, &source);
    av_frame_unref(&source);
    av_frame_unref(&target);
    if (r < 0)
        throw RunError::Input(ErrorKind::DecodeFrame, {}, std::nullopt, "sws_scale_frame: " + AvErrorText(r), r);
    return buffer.view();
}

}  // namespace tessavo
