#include "video/BgrFrameView.h"

#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "run/RunError.h"

namespace tessavo {

namespace {

/// Exact conversion: no filtering, no dither, results that do not depend on
/// the CPU.
constexpr int kSwsFlags = SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND;

}  // namespace

DibView BgrFrameView::view(const AVFrame& frame, PackedDib& buffer)
{
    const int w = frame.width;
    const int h = frame.height;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (format == AV_PIX_FMT_BGR24 && frame.linesize[0] < 0) {
        const uint8_t* bottom = frame.data[0] + static_cast<ptrdiff_t>(h - 1) * frame.linesize[0];
        return DibView{bottom, w, h, static_cast<size_t>(-frame.linesize[0])};
    }

    if (buffer.empty() || buffer.width() != w || buffer.height() != h) {
        buffer = AllocPackedDib(static_cast<uint32_t>(w), h, 24);
        if (buffer.empty())
            throw RunError("no memory for a " + std::to_string(w) + "x" + std::to_string(h) +
                           " frame");
    }
    sws_.reset(sws_getCachedContext(sws_.release(), w, h, format, w, h, AV_PIX_FMT_BGR24,
                                    kSwsFlags, nullptr, nullptr, nullptr));
    if (!sws_)
        throw RunError(std::string("no conversion from pixel format ") +
                       (av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "unknown") +
                       " to BGR24");

    // A picture stored bottom-up (negative linesizes) is read from its first
    // row in memory downwards and written the same way, so that both strides
    // stay positive; a top-down picture is written from the buffer's last
    // row up (the buffer is bottom-up).
    const uint8_t* src[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    int srcStride[4] = {frame.linesize[0], frame.linesize[1], frame.linesize[2], frame.linesize[3]};
    uint8_t* dst[4] = {buffer.pixels(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(buffer.stride()), 0, 0, 0};
    if (frame.linesize[0] < 0) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        const int planes = av_pix_fmt_count_planes(format);
        for (int p = 0; p < planes; ++p) {
            const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
            const int rows = chroma ? AV_CEIL_RSHIFT(h, desc->log2_chroma_h) : h;
            src[p] += static_cast<ptrdiff_t>(rows - 1) * srcStride[p];
            srcStride[p] = -srcStride[p];
        }
    } else {
        dst[0] = buffer.pixels() + static_cast<size_t>(h - 1) * buffer.stride();
        dstStride[0] = -dstStride[0];
    }
    sws_scale(sws_.get(), src, srcStride, 0, h, dst, dstStride);
    return buffer.view();
}

}  // namespace tessavo
