/*
 * Wraps one FFmpeg encoder opened for a fixed frame size, bit count and rate, converting bottom-up
 * BGR24 or grey rows into the codec's pixel format. The constructor picks the target format from
 * the codec entry, opens the encoder with the entry's options and sets up the scaler. encode() and
 * flush() both feed the encoder and then drain every ready packet into the caller's sink. Any
 * library failure throws RunError.
 */
#include "video/avi/FrameEncoder.h"

#include <cerrno>
#include <memory>

#include "frame/RunError.h"

namespace tessavo {

namespace {

// Throws rather than returns, so every error path below ends the constructor or call at once.
[[noreturn]] void Fail(const std::string& operation, int error)
{
    throw RunError(ErrorKind::OpenInput, operation + " failed: " + AvErrorText(error));
}

}  // namespace

FrameEncoder::FrameEncoder(const CodecEntry& entry, int32_t width, int32_t height, int32_t bitCount, int32_t rate,
                           bool globalHeader)
    : name_(entry.info.name)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(name_.c_str());
    if (!encoder)
        throw RunError(ErrorKind::OpenInput, "this FFmpeg has no " + name_ + " encoder");
    codec_.reset(avcodec_alloc_context3(encoder));
    // picture_ and packet_ are allocated by their member initialisers, so a failed allocation of
    // any of the three is caught here.
    if (!codec_ || !picture_ || !packet_)
        Fail("avcodec_alloc_context3", AVERROR(ENOMEM));

    // The bitwise OR keeps bit 0 if either side is odd: 641×480 gives 641|480, odd, so libx264
    // gets YUV444P instead of YUV420P. The odd-size format wins even for 8-bit frames.
    const bool oddSize = (width | height) & 1;
    const AVPixelFormat target = oddSize && entry.oddSizeFormat != AV_PIX_FMT_NONE ? entry.oddSizeFormat
                                 : bitCount == 8                                   ? entry.planeFormat
                                                                                   : entry.colourFormat;
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = target;
    codec_->time_base = AVRational{1, rate};
    codec_->framerate = AVRational{rate, 1};
    codec_->max_b_frames = 0;  // AVI keeps no presentation times
    if (entry.everyFrameKey)
        codec_->gop_size = 1;
    if (entry.fixedQuality > 0) {
        codec_->flags |= AV_CODEC_FLAG_QSCALE;
        // A quantiser of 2 becomes the lambda 2 × FF_QP2LAMBDA, which QSCALE makes the encoder use
        // for every frame.
        codec_->global_quality = entry.fixedQuality * FF_QP2LAMBDA;
    }
    // mjpeg's full-range YUV needs the JPEG colour range stated, or the values are read as limited
    // range.
    if (target == AV_PIX_FMT_YUVJ420P)
        codec_->color_range = AVCOL_RANGE_JPEG;
    if (globalHeader)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* rawOptions = nullptr;
    for (const auto& [key, value] : entry.options)
        av_dict_set(&rawOptions, key.c_str(), value.c_str(), 0);
    std::unique_ptr<AVDictionary, DictionaryFree> options(rawOptions);
    // avcodec_open2 may replace the dictionary with the options it did not use, so ownership is
    // handed over for the call and taken back afterwards to free whatever it leaves.
    rawOptions = options.release();
    const int ret = avcodec_open2(codec_.get(), encoder, &rawOptions);
    options.reset(rawOptions);
    if (ret < 0)
        Fail("opening the " + name_ + " encoder (avcodec_open2)", ret);

    picture_->format = target;
    picture_->width = width;
    picture_->height = height;
    if (const int r = av_frame_get_buffer(picture_.get(), 0); r < 0)
        Fail("av_frame_get_buffer", r);

    // Lossless entries must give back every value; lossy ones may filter the
    // chroma for a better picture.
    const int flags =
        entry.info.lossless ? SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND : SWS_BICUBIC | SWS_ACCURATE_RND;
    const AVPixelFormat source = bitCount == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
    sws_.reset(sws_getContext(width, height, source, width, height, target, flags, nullptr, nullptr, nullptr));
    if (!sws_)
        throw RunError(ErrorKind::OpenInput, "no conversion to the " + name_ + " encoder's pixel format");
}

// The frame must match the size and bit count given at construction; the scaler and picture were
// made for those alone.
bool FrameEncoder::encode(const PackedDib& frame, int64_t index, const PacketSink& sink)
{
    // The encoder may still hold a reference to the previous frame's buffer; making it writable
    // gives this frame its own buffer if so.
    if (const int r = av_frame_make_writable(picture_.get()); r < 0)
        Fail("av_frame_make_writable", r);
    // The rows lie bottom-up; the encoder wants the top row first.
    const int32_t h = frame.height();
    const int stride = static_cast<int>(frame.stride());
    // Starting at the last stored row and stepping back by the stride reads the rows top first:
    // for 480 rows of stride 1920, the top row starts 479 × 1920 bytes in.
    const uint8_t* top = frame.pixels() + static_cast<size_t>(h - 1) * frame.stride();
    const uint8_t* src[4] = {top, nullptr, nullptr, nullptr};
    const int srcStride[4] = {-stride, 0, 0, 0};
    sws_scale(sws_.get(), src, srcStride, 0, h, picture_->data, picture_->linesize);
    // With a time base of 1/rate, the frame's index is its presentation time.
    picture_->pts = index;
    if (const int r = avcodec_send_frame(codec_.get(), picture_.get()); r < 0)
        Fail("encoding frame " + std::to_string(index) + " with " + name_ + " (avcodec_send_frame)", r);
    return drain(sink);
}

bool FrameEncoder::flush(const PacketSink& sink)
{
    // AVERROR_EOF here means the encoder is already draining, so a second flush is tolerated.
    if (const int r = avcodec_send_frame(codec_.get(), nullptr); r < 0 && r != AVERROR_EOF)
        Fail("flushing the " + name_ + " encoder", r);
    return drain(sink);
}

bool FrameEncoder::drain(const PacketSink& sink)
{
    for (;;) {
        // EAGAIN means the encoder needs more input and EOF that a flush has emptied it; both end
        // the drain successfully.
        const int r = avcodec_receive_packet(codec_.get(), packet_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            Fail("encoding with " + name_ + " (avcodec_receive_packet)", r);
        const bool written = sink(*packet_);
        // Unreferencing lets packet_ be reused for the next packet; a refused packet stops the
        // drain and leaves any later ones in the encoder.
        av_packet_unref(packet_.get());
        if (!written)
            return false;
    }
}

}  // namespace tessavo
