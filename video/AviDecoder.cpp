#include "video/AviDecoder.h"

#include <string_view>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "frame/RunError.h"

namespace tessavo {

namespace {

/// FFmpeg's read buffer over memory: the size its own file reading uses.
constexpr int kMemoryBufferSize = 32768;

}  // namespace

void AviDecoder::IoContextFree::operator()(AVIOContext* c) const
{
    // FFmpeg may have replaced the buffer it was given; it is ours to free.
    av_freep(&c->buffer);
    avio_context_free(&c);
}

AviDecoder::AviDecoder(std::string path) : path_(std::move(path)) { start(); }

AviDecoder::AviDecoder(std::string name, std::vector<uint8_t> bytes)
    : path_(std::move(name)), memory_(std::make_unique<MemoryFile>(MemoryFile{std::move(bytes)}))
{
    start();
}

void AviDecoder::start()
{
    if (!packet_ || !received_)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(AVERROR(ENOMEM)));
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

int AviDecoder::readMemory(void* opaque, uint8_t* buffer, int size)
{
    auto& file = *static_cast<MemoryFile*>(opaque);
    // Past the end reads nothing, as a file does after a seek beyond it.
    if (size <= 0 || file.position >= file.bytes.size())
        return AVERROR_EOF;
    const size_t count = std::min(static_cast<size_t>(size),
                                  file.bytes.size() - static_cast<size_t>(file.position));
    std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    return static_cast<int>(count);
}

int64_t AviDecoder::seekMemory(void* opaque, int64_t offset, int whence)
{
    auto& file = *static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<int64_t>(file.bytes.size());
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(file.position); break;
    case SEEK_END: base = size; break;
    default: return AVERROR(EINVAL);
    }
    // The offset comes from the file's own fields: it may be anything.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return AVERROR(EINVAL);
    file.position = static_cast<uint64_t>(target);
    return target;
}

const AVInputFormat* AviDecoder::openMemory(AVFormatContext*& context)
{
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, "this FFmpeg cannot read AVI files");
    memory_->position = 0;
    if (auto* buffer = static_cast<uint8_t*>(av_malloc(kMemoryBufferSize))) {
        io_.reset(avio_alloc_context(buffer, kMemoryBufferSize, 0, memory_.get(), &readMemory,
                                     nullptr, &seekMemory));
        if (!io_)
            av_free(buffer);
    }
    if (io_)
        context = avformat_alloc_context();
    if (!context)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(AVERROR(ENOMEM)));
    context->pb = io_.get();
    return avi;
}

void AviDecoder::open()
{
    input_.reset();
    io_.reset();
    AVFormatContext* raw = nullptr;
    const AVInputFormat* format = nullptr;
    if (memory_)
        format = openMemory(raw);
    int ret = avformat_open_input(&raw, path_.c_str(), format, nullptr);
    if (ret < 0)  // a context of ours has been freed; io_ is still ours
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(ret));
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
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, "it holds no video stream");

    AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        // Only formats whose header lacks the size need probing (it decodes).
        ret = avformat_find_stream_info(input_.get(), nullptr);
        if (ret < 0)
            throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                                  "reading its stream information: " + AvErrorText(ret));
    }
    width_ = par->width;
    height_ = par->height;
    // A damaged or hostile header can claim any size; the decoders refuse
    // pictures beyond FFmpeg's limit with a bare "Invalid argument", so the
    // size is named here, before any decoder opens.
    if (width_ > 0 && height_ > 0 &&
        av_image_check_size(static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, nullptr) < 0)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              "its header gives frames of " + std::to_string(width_) + " × " +
                                  std::to_string(height_) + " pixels: more than FFmpeg decodes in one picture");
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

AVCodecID AviDecoder::codecId() const
{
    return input_->streams[streamIndex_]->codecpar->codec_id;
}

bool AviDecoder::isRaw() const { return codecId() == AV_CODEC_ID_RAWVIDEO; }

CodecContextPtr AviDecoder::makeCodec(int threads) const
{
    const AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              std::string("it is compressed with ") + avcodec_get_name(par->codec_id) +
                                  ", which this FFmpeg cannot decode");
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              "opening its decoder: " + AvErrorText(AVERROR(ENOMEM)));
    int ret = avcodec_parameters_to_context(codec.get(), par);
    if (ret >= 0) {
        codec->pkt_timebase = input_->streams[streamIndex_]->time_base;
        // Slice threads only: frame threads would hold frames back and drop
        // a frame that fails to decode instead of reporting it in its place.
        codec->thread_type = FF_THREAD_SLICE;
        codec->thread_count = threads;
        ret = avcodec_open2(codec.get(), decoder, nullptr);
    }
    if (ret < 0)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              "opening its " + std::string(decoder->name) + " decoder: " + AvErrorText(ret));
    return codec;
}

void AviDecoder::openCodec() { codec_ = makeCodec(0); }

AviDecoder::PacketRead AviDecoder::readPacket(AVPacket& packet)
{
    PacketRead read;
    for (;;) {
        const int ret = av_read_frame(input_.get(), &packet);
        if (ret < 0) {
            if (ret != AVERROR_EOF && !avio_feof(input_->pb)) {
                read.kind = PacketRead::Failed;
                read.error = ret;
            }
            return read;
        }
        read.readAny = true;
        if (packet.stream_index != streamIndex_ || packet.size == 0) {
            // Other streams, and the empty chunks some capture programs write
            // for a dropped frame, which would read as the end of input.
            av_packet_unref(&packet);
            continue;
        }
        if (packet.flags & AV_PKT_FLAG_CORRUPT) {
            // A chunk the file ends inside. The raw 8-bit and some lossless
            // decoders would take the part for a whole frame, the rest of
            // its rows not from the capture.
            av_packet_unref(&packet);
            read.kind = PacketRead::Damaged;
            return read;
        }
        read.kind = PacketRead::Packet;
        return read;
    }
}

bool AviDecoder::anyPacketLeft()
{
    const int ret = av_read_frame(input_.get(), packet_.get());
    av_packet_unref(packet_.get());
    return ret >= 0;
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

        const PacketRead read = readPacket(*packet_);
        switch (read.kind) {
        case PacketRead::Failed:
            fail("reading", read.error, nextIndex_);
        case PacketRead::Damaged:
            return endOrThrow(AVERROR_INVALIDDATA, "reading");
        case PacketRead::End:
            draining_ = true;
            ret = avcodec_send_packet(codec_.get(), nullptr);
            break;
        case PacketRead::Packet:
            ret = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            break;
        }
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            return endOrThrow(ret, "decoding");
    }

    av_frame_unref(&slotPicture);
    av_frame_move_ref(&slotPicture, picture);
    checkPictureSize(slotPicture, nextIndex_);
    ++nextIndex_;
    return true;
}

void AviDecoder::checkPictureSize(const AVFrame& picture, uint32_t index) const
{
    if (picture.width != width_ || picture.height != height_)
        throw RunError::Input(ErrorKind::DecodeFrame, path_, index,
                              "the picture is " + std::to_string(picture.width) + "x" +
                                  std::to_string(picture.height) + ", the file's header says " +
                                  std::to_string(width_) + "x" + std::to_string(height_));
}

bool AviDecoder::endOrThrow(int error, const char* operation)
{
    // A capture cut off mid-write ends in a partial chunk that cannot decode:
    // when nothing follows the failing packet, that is the end of the file.
    if (!draining_ && anyPacketLeft())
        fail(operation, error, nextIndex_);
    ended_ = true;
    return false;
}

void AviDecoder::fail(const char* operation, int error, uint32_t index) const
{
    const ErrorKind kind = std::string_view(operation) == "reading" ? ErrorKind::ReadFrame : ErrorKind::DecodeFrame;
    throw RunError::Input(kind, path_, index, AvErrorText(error));
}

}  // namespace tessavo
