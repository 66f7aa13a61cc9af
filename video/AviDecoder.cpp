#include "video/AviDecoder.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "run/RunError.h"

namespace tessavo {

namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

AviDecoder::AviDecoder(std::string path) : path_(std::move(path))
{
    if (!packet_ || !received_)
        throw RunError("opening " + Quoted(path_) + " failed: " + AvErrorText(AVERROR(ENOMEM)));
    open();
    const AVStream* stream = input_->streams[streamIndex_];
    if (stream->nb_frames > 0) {
        frameCount_ = static_cast<uint32_t>(std::min<int64_t>(stream->nb_frames, UINT32_MAX));
    } else {
        // The header's length is written when the file is completed; a
        // capture that ended in a crash has none, so count its chunks and
        // start again from the top.
        frameCount_ = countPackets();
        open();
    }
}

void AviDecoder::open()
{
    input_.reset();
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr);
    if (ret < 0)
        throw RunError("opening " + Quoted(path_) + " failed: " + AvErrorText(ret));
    input_.reset(raw);

    streamIndex_ = -1;
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        AVStream* stream = input_->streams[i];
        if (streamIndex_ < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            streamIndex_ = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (streamIndex_ < 0)
        throw RunError(Quoted(path_) + " holds no video stream");

    AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        // Only formats whose header lacks the size need probing (it decodes).
        ret = avformat_find_stream_info(input_.get(), nullptr);
        if (ret < 0)
            throw RunError("reading the stream information of " + Quoted(path_) +
                           " failed: " + AvErrorText(ret));
    }
    width_ = par->width;
    height_ = par->height;
}

uint32_t AviDecoder::countPackets()
{
    uint32_t count = 0;
    while (av_read_frame(input_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == streamIndex_ && packet_->size > 0)
            ++count;
        av_packet_unref(packet_.get());
    }
    return count;
}

bool AviDecoder::isRaw() const
{
    return input_->streams[streamIndex_]->codecpar->codec_id == AV_CODEC_ID_RAWVIDEO;
}

void AviDecoder::openCodec()
{
    const AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        throw RunError(Quoted(path_) + " is compressed with " + avcodec_get_name(par->codec_id) +
                       ", which this FFmpeg cannot decode");
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec)
        throw RunError("opening the decoder of " + Quoted(path_) + " failed: " +
                       AvErrorText(AVERROR(ENOMEM)));
    int ret = avcodec_parameters_to_context(codec.get(), par);
    if (ret >= 0) {
        codec->pkt_timebase = input_->streams[streamIndex_]->time_base;
        // Slice threads only: frame threads would hold frames back and drop
        // a frame that fails to decode instead of reporting it in its place.
        codec->thread_type = FF_THREAD_SLICE;
        codec->thread_count = 0;
        ret = avcodec_open2(codec.get(), decoder, nullptr);
    }
    if (ret < 0)
        throw RunError("opening the " + std::string(decoder->name) + " decoder of " +
                       Quoted(path_) + " failed: " + AvErrorText(ret));
    codec_ = std::move(codec);
}

bool AviDecoder::decodeNext(AVFrame& slotPicture)
{
    if (!codec_)
        openCodec();
    if (ended_)
        return false;
    // The slot's old picture is let go only once the new one is decoded: a
    // raw picture is its packet, and freeing the old packet before reading
    // the next made the allocator hand memory back and fault it in again at
    // every frame.
    AVFrame* picture = received_.get();
    for (;;) {
        int ret = avcodec_receive_frame(codec_.get(), picture);
        if (ret == 0)
            break;
        if (ret == AVERROR_EOF || (ret == AVERROR(EAGAIN) && draining_)) {
            ended_ = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN))
            return endOrThrow(ret, "decoding");

        ret = av_read_frame(input_.get(), packet_.get());
        if (ret < 0) {
            if (ret != AVERROR_EOF && !avio_feof(input_->pb))
                fail("reading", ret);
            draining_ = true;
            ret = avcodec_send_packet(codec_.get(), nullptr);
        } else if (packet_->stream_index != streamIndex_ || packet_->size == 0) {
            // Other streams, and the empty chunks some capture programs write
            // for a dropped frame, which would read as the end of input.
            av_packet_unref(packet_.get());
            continue;
        } else {
            ret = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
        }
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return endOrThrow(ret, "decoding");
    }

    av_frame_unref(&slotPicture);
    av_frame_move_ref(&slotPicture, picture);
    if (slotPicture.width != width_ || slotPicture.height != height_)
        throw RunError("frame " + std::to_string(nextIndex_) + " of " + Quoted(path_) + " is " +
                       std::to_string(slotPicture.width) + "x" +
                       std::to_string(slotPicture.height) + ", the file's header says " +
                       std::to_string(width_) + "x" + std::to_string(height_));
    ++nextIndex_;
    return true;
}

bool AviDecoder::endOrThrow(int error, const char* operation)
{
    // A capture cut off mid-write ends in a partial chunk that cannot decode:
    // when nothing follows the failing packet, that is the end of the file.
    if (!draining_) {
        const int ret = av_read_frame(input_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (ret >= 0)
            fail(operation, error);
    }
    ended_ = true;
    return false;
}

void AviDecoder::fail(const char* operation, int error) const
{
    throw RunError(std::string(operation) + " frame " + std::to_string(nextIndex_) + " of " +
                   Quoted(path_) + " failed: " + AvErrorText(error));
}

}  // namespace tessavo
