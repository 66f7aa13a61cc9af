#include "video/avi/AviDecoder.h"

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

/// A FourCC as its four characters, those that are not printable as [XX].
std::string FourCcText(uint32_t tag)
{
    char text[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(text, tag);
    return text;
}

}  // namespace

AVPixelFormat CameraRawFormat(uint32_t codecTag, int bitsPerPixel)
{
    struct Tag {
        uint32_t tag;
        int bits;
        AVPixelFormat format;
    };
    static constexpr Tag kTags[] = {
        {MKTAG('Y', '1', '6', ' '), 16, AV_PIX_FMT_GRAY16LE},
        {MKTAG('Y', '1', 0, 16), 16, AV_PIX_FMT_GRAY16LE},
        {MKTAG('B', 'Y', '8', ' '), 8, AV_PIX_FMT_BAYER_RGGB8},
        {MKTAG('R', 'G', 'G', 'B'), 8, AV_PIX_FMT_BAYER_RGGB8},
        {MKTAG('G', 'R', 'B', 'G'), 8, AV_PIX_FMT_BAYER_GRBG8},
        {MKTAG('G', 'B', 'R', 'G'), 8, AV_PIX_FMT_BAYER_GBRG8},
        {MKTAG('B', 'G', 'G', 'R'), 8, AV_PIX_FMT_BAYER_BGGR8},
        {MKTAG('B', 'A', '8', '1'), 8, AV_PIX_FMT_BAYER_BGGR8},
        {MKTAG(0xBA, 'R', 'G', 8), 8, AV_PIX_FMT_BAYER_RGGB8},
        {MKTAG(0xBA, 'G', 'R', 8), 8, AV_PIX_FMT_BAYER_GRBG8},
        {MKTAG(0xBA, 'G', 'B', 8), 8, AV_PIX_FMT_BAYER_GBRG8},
        {MKTAG(0xBA, 'B', 'G', 8), 8, AV_PIX_FMT_BAYER_BGGR8},
    };
    for (const Tag& t : kTags)
        if (t.tag == codecTag && t.bits == bitsPerPixel)
            return t.format;
    return AV_PIX_FMT_NONE;
}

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
    if (!packet_ || !received_ || !ahead_)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(AVERROR(ENOMEM)),
                              AVERROR(ENOMEM));
    open();
    const AVStream* stream = input_->streams[streamIndex_];
    // A large capture's header may count only its first part; its index
    // (or an OpenDML file's index of every part) lists them all.
    const int64_t counted = std::max<int64_t>(stream->nb_frames, avformat_index_get_entries_count(stream));
    if (counted > 0) {
        frameCount_ = static_cast<uint32_t>(std::min<int64_t>(counted, UINT32_MAX));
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
    const size_t count =
        std::min(static_cast<size_t>(size), file.bytes.size() - static_cast<size_t>(file.position));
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
        io_.reset(
            avio_alloc_context(buffer, kMemoryBufferSize, 0, memory_.get(), &readMemory, nullptr, &seekMemory));
        if (!io_)
            av_free(buffer);
    }
    if (io_)
        context = avformat_alloc_context();
    if (!context)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(AVERROR(ENOMEM)),
                              AVERROR(ENOMEM));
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
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt, AvErrorText(ret), ret);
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
    positionsFromTimes_ = std::string_view(input_->iformat->name) == "avi";
    // An AVI chunk is a frame. FFmpeg's parsers would join a damaged
    // picture's chunk to the next one's, losing a whole frame with it.
    if (positionsFromTimes_)
        input_->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    nextPosition_ = 0;
    // The times count from the stream's start (strh's dwStart), which is
    // the first indexed chunk's time: a stream that starts at 450 s does not
    // have 11264 frames missing before its first. (An empty chunk before the
    // first frame is not indexed by FFmpeg, so it is no position then.)
    timeOrigin_ = 0;
    if (positionsFromTimes_)
        if (const AVIndexEntry* first = avformat_index_get_entry(input_->streams[streamIndex_], 0))
            timeOrigin_ = std::max<int64_t>(first->timestamp, 0);

    AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        // Only formats whose header lacks the size need probing (it decodes).
        ret = avformat_find_stream_info(input_.get(), nullptr);
        if (ret < 0)
            throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                                  "reading its stream information: " + AvErrorText(ret), ret);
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
        if (packet_->stream_index == streamIndex_ && packet_->size > 0) {
            nextPosition_ = count;
            count = positionOf(*packet_) + 1;
        }
        av_packet_unref(packet_.get());
    }
    return count;
}

AVCodecID AviDecoder::codecId() const { return input_->streams[streamIndex_]->codecpar->codec_id; }

namespace {

/// The camera format of an uncompressed stream, or of one FFmpeg found no
/// codec for; none otherwise. FFmpeg's own guess is not kept: it takes
/// 'BGGR' for a 16-bit RGGB mosaic, whatever the bit count says.
AVPixelFormat CameraFormatOf(const AVCodecParameters& par)
{
    if (par.codec_id != AV_CODEC_ID_NONE && par.codec_id != AV_CODEC_ID_RAWVIDEO)
        return AV_PIX_FMT_NONE;
    return CameraRawFormat(par.codec_tag, par.bits_per_coded_sample);
}

}  // namespace

bool AviDecoder::isRaw() const
{
    const AVCodecParameters& par = *input_->streams[streamIndex_]->codecpar;
    return par.codec_id == AV_CODEC_ID_RAWVIDEO || CameraFormatOf(par) != AV_PIX_FMT_NONE;
}

std::optional<PixelLayout> AviDecoder::cameraLayout() const
{
    switch (CameraFormatOf(*input_->streams[streamIndex_]->codecpar)) {
    case AV_PIX_FMT_GRAY16LE: return PixelLayout::Of(SampleKind::Mono, 2, 16);
    case AV_PIX_FMT_BAYER_RGGB8: return PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::RGGB);
    case AV_PIX_FMT_BAYER_GRBG8: return PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GRBG);
    case AV_PIX_FMT_BAYER_GBRG8: return PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::GBRG);
    case AV_PIX_FMT_BAYER_BGGR8: return PixelLayout::Of(SampleKind::Mosaic, 1, 8, MosaicPattern::BGGR);
    default: return std::nullopt;
    }
}

CodecContextPtr AviDecoder::makeCodec(int threads) const
{
    const AVCodecParameters* par = input_->streams[streamIndex_]->codecpar;
    // A camera's own raw layout is read by FFmpeg's raw decoder, told the
    // pixel format the FourCC stands for.
    const AVPixelFormat cameraFormat = CameraFormatOf(*par);
    const AVCodec* decoder =
        avcodec_find_decoder(cameraFormat != AV_PIX_FMT_NONE ? AV_CODEC_ID_RAWVIDEO : par->codec_id);
    if (!decoder) {
        // A codec FFmpeg does not know has no name of FFmpeg's: the file's
        // own FourCC is what the user can look up.
        const std::string codec = par->codec_id != AV_CODEC_ID_NONE
                                      ? std::string(avcodec_get_name(par->codec_id))
                                      : "an unknown codec (FourCC '" + FourCcText(par->codec_tag) + "')";
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              "it is compressed with " + codec + ", which this FFmpeg cannot decode");
    }
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec)
        throw RunError::Input(ErrorKind::OpenInput, path_, std::nullopt,
                              "opening its decoder: " + AvErrorText(AVERROR(ENOMEM)), AVERROR(ENOMEM));
    int ret = avcodec_parameters_to_context(codec.get(), par);
    if (ret >= 0 && cameraFormat != AV_PIX_FMT_NONE) {
        // No tag and no bit count, so that the decoder keeps the format as
        // it is given and takes the samples as they are.
        codec->codec_id = AV_CODEC_ID_RAWVIDEO;
        codec->codec_tag = 0;
        codec->bits_per_coded_sample = 0;
        codec->pix_fmt = cameraFormat;
    }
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
                              "opening its " + std::string(decoder->name) + " decoder: " + AvErrorText(ret), ret);
    return codec;
}

void AviDecoder::openCodec()
{
    codec_ = makeCodec(0);
    answersAtOnce_ = !(codec_->codec->capabilities & AV_CODEC_CAP_DELAY);
}

uint32_t AviDecoder::positionOf(const AVPacket& packet) const
{
    // In AVI every chunk of the stream, the empty ones FFmpeg passes over
    // included, advances a packet's time by one: the time is the chunk's
    // index. A gap wider than any capture's drop-out is not taken as one.
    constexpr int64_t kWidestGap = int64_t{1} << 20;
    if (!positionsFromTimes_ || packet.dts == AV_NOPTS_VALUE || packet.dts < timeOrigin_)
        return nextPosition_;
    const int64_t index = packet.dts - timeOrigin_;
    if (index >= nextPosition_ && index - nextPosition_ <= kWidestGap && index < UINT32_MAX)
        return static_cast<uint32_t>(index);
    return nextPosition_;
}

AviDecoder::PacketRead AviDecoder::readFromFile(AVPacket& packet)
{
    PacketRead read;
    for (;;) {
        const int ret = av_read_frame(input_.get(), &packet);
        if (ret < 0) {
            if (ret != AVERROR_EOF && !avio_feof(input_->pb)) {
                read.kind = PacketRead::Failed;
                read.error = ret;
            }
            read.position = nextPosition_;
            return read;
        }
        read.readAny = true;
        if (packet.stream_index != streamIndex_) {
            av_packet_unref(&packet);
            continue;
        }
        const uint32_t position = positionOf(packet);
        read.skipped += position - nextPosition_;
        nextPosition_ = position + 1;
        if (packet.size == 0) {
            // The empty chunk some capture programs write for a frame they
            // dropped: a position without a picture.
            ++read.skipped;
            av_packet_unref(&packet);
            continue;
        }
        read.position = position;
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

AviDecoder::PacketRead AviDecoder::readPacket(AVPacket& packet)
{
    if (!aheadRead_)
        return readFromFile(packet);
    av_packet_move_ref(&packet, ahead_.get());
    const PacketRead read = *aheadRead_;
    aheadRead_.reset();
    return read;
}

bool AviDecoder::anyPacketLeft()
{
    if (!aheadRead_)
        aheadRead_ = readFromFile(*ahead_);
    return aheadRead_->kind == PacketRead::Packet || aheadRead_->kind == PacketRead::Damaged;
}

void AviDecoder::note(uint32_t index, Decoded::Kind kind, std::string reason)
{
    Decoded noted;
    noted.kind = kind;
    noted.index = index;
    noted.reason = std::move(reason);
    notes_.emplace(index, std::move(noted));
}

std::optional<AviDecoder::Decoded> AviDecoder::takeNote()
{
    // A note waits for the pictures of earlier packets still in the decoder:
    // positions are delivered in order.
    if (notes_.empty() || (!sent_.empty() && sent_.front() < notes_.begin()->first))
        return std::nullopt;
    Decoded noted = std::move(notes_.begin()->second);
    notes_.erase(notes_.begin());
    noted.more = !ended_ || !notes_.empty();
    return noted;
}

std::string AviDecoder::sizeMismatch(const AVFrame& picture) const
{
    if (picture.width == width_ && picture.height == height_)
        return {};
    return "the picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           ", the file's header says " + std::to_string(width_) + "x" + std::to_string(height_);
}

std::optional<std::string> AviDecoder::Concealment(const AVFrame& picture)
{
    const int flags = picture.decode_error_flags;
    if (flags & FF_DECODE_ERROR_CONCEALMENT_ACTIVE)
        return "damaged parts were concealed";
    if (flags & FF_DECODE_ERROR_DECODE_SLICES)
        return "some slices could not be decoded";
    if (flags & FF_DECODE_ERROR_MISSING_REFERENCE)
        return "a picture it refers to is missing";
    if (flags & FF_DECODE_ERROR_INVALID_BITSTREAM)
        return "its data is invalid in part";
    if (picture.flags & AV_FRAME_FLAG_CORRUPT)
        return "the decoder marked it corrupt";
    return std::nullopt;
}

AviDecoder::Decoded AviDecoder::picture(AVFrame& slotPicture)
{
    Decoded decoded;
    decoded.kind = Decoded::Picture;
    if (!sent_.empty()) {
        decoded.index = sent_.front();
        sent_.pop_front();
    } else {  // a picture beyond its packets': it still has a place
        decoded.index = nextPosition_++;
    }
    if (std::string mismatch = sizeMismatch(*received_); !mismatch.empty()) {
        av_frame_unref(received_.get());
        decoded.kind = Decoded::Damaged;
        decoded.reason = std::move(mismatch);
    } else {
        if (std::optional<std::string> concealed = Concealment(*received_)) {
            decoded.concealed = true;
            decoded.reason = std::move(*concealed);
        }
        // The slot's old picture is let go only now: a raw picture is its
        // packet, and freeing the old packet before reading the next made
        // the allocator hand memory back and fault it in again every frame.
        av_frame_unref(&slotPicture);
        av_frame_move_ref(&slotPicture, received_.get());
    }
    // Whether more follows is asked of the file only near the estimate's
    // end, where the progress count needs it.
    decoded.more =
        !sent_.empty() || !notes_.empty() || (!draining_ && (decoded.index + 1 < frameCount_ || anyPacketLeft()));
    return decoded;
}

void AviDecoder::answerWithout(std::string reason)
{
    const uint32_t position = sent_.front();
    sent_.pop_front();
    // A capture cut off mid-write may end in a chunk that cannot decode:
    // when nothing follows the failing packet, that is where it ends.
    if (sent_.empty() && (draining_ || !anyPacketLeft())) {
        nextPosition_ = position;
        if (!draining_) {
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
        }
        return;
    }
    note(position, Decoded::Damaged, std::move(reason));
}

AviDecoder::Decoded AviDecoder::next(AVFrame& slotPicture)
{
    if (!codec_)
        openCodec();
    for (;;) {
        if (std::optional<Decoded> noted = takeNote())
            return *noted;
        if (ended_) {
            Decoded end;
            end.index = nextPosition_;
            end.more = false;
            return end;
        }
        int ret = avcodec_receive_frame(codec_.get(), received_.get());
        if (ret == 0)
            return picture(slotPicture);
        if (ret == AVERROR_EOF || (ret == AVERROR(EAGAIN) && draining_)) {
            for (uint32_t index : sent_)
                note(index, Decoded::Damaged, "the decoder gave no picture for it");
            sent_.clear();
            ended_ = true;
            continue;
        }
        if (ret != AVERROR(EAGAIN)) {
            // The failure belongs to the oldest packet not yet answered.
            if (sent_.empty())
                fail("decoding", ret, nextPosition_);
            answerWithout(AvErrorText(ret));
            continue;
        }
        if (answersAtOnce_ && !sent_.empty()) {
            // A decoder without delay answers each packet before the next:
            // this one gave nothing.
            answerWithout("no picture could be decoded from it");
            continue;
        }

        const PacketRead read = readPacket(*packet_);
        for (uint32_t k = read.skipped; k > 0; --k)
            note(read.position - k, Decoded::Skipped);
        switch (read.kind) {
        case PacketRead::Failed: fail("reading", read.error, read.position);
        case PacketRead::Damaged:
            if (anyPacketLeft()) {
                note(read.position, Decoded::Damaged, "its chunk is damaged");
                break;
            }
            // A capture cut off mid-write ends in a partial chunk: with
            // nothing after it, that is where the capture ends.
            nextPosition_ = read.position;
            [[fallthrough]];
        case PacketRead::End:
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            break;
        case PacketRead::Packet:
            ret = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (ret >= 0) {
                sent_.push_back(read.position);
            } else if (sent_.empty()) {  // the packet's own failure, maybe the capture's end
                sent_.push_back(read.position);
                answerWithout(AvErrorText(ret));
            } else {
                note(read.position, Decoded::Damaged, AvErrorText(ret));
            }
            break;
        }
    }
}

RunError AviDecoder::damageError(const Decoded& d) const
{
    return RunError::Input(ErrorKind::DecodeFrame, path_, d.index, d.reason);
}

void AviDecoder::fail(const char* operation, int error, uint32_t index) const
{
    const ErrorKind kind =
        std::string_view(operation) == "reading" ? ErrorKind::ReadFrame : ErrorKind::DecodeFrame;
    throw RunError::Input(kind, path_, index, AvErrorText(error), error);
}

}  // namespace tessavo
