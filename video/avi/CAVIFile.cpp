#include "video/avi/CAVIFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "frame/RunError.h"

namespace tessavo {

void CAVIFile::OutputFree::operator()(AVFormatContext* c) const
{
    // The byte stream is the writer's own (file_), closed by it.
    c->pb = nullptr;
    avformat_free_context(c);
}

CAVIFile::CAVIFile(std::string path, int32_t rate, int32_t width, int32_t height, CodecChooser chooseCodec,
                   KernelCopy kernelCopy)
    : path_(std::move(path)), rate_(rate), expectedWidth_(width), expectedHeight_(height),
      chooseCodec_(std::move(chooseCodec)), kernelCopy_(std::move(kernelCopy))
{}

CAVIFile::~CAVIFile() { Complete(); }

bool CAVIFile::fail(WriterStep step, std::string call, std::string reason)
{
    if (!failure_)
        failure_ = FailureAt(step, path_, framesWritten_, std::move(call), std::move(reason));
    return false;
}

bool CAVIFile::failAv(WriterStep step, std::string call, int code)
{
    const int error = SystemErrorOf(code);
    if (error == 0)
        return fail(step, std::move(call), AvErrorText(code));
    if (!failure_)
        failure_ = FailureAt(step, path_, framesWritten_, std::move(call), error);
    return false;
}

bool CAVIFile::refuse(WriterStep step, int64_t number, int64_t width, int64_t height)
{
    fail(step);
    failure_->number = number;
    failure_->width = width;
    failure_->height = height;
    return false;
}

bool CAVIFile::AddFrame(const PackedDib& frame, std::optional<int64_t> /*time*/)
{
    if (frame.empty())
        return false;
    Picture picture;
    picture.width = frame.width();
    picture.height = frame.height();
    picture.bitCount = static_cast<int32_t>(frame.bitCount());
    picture.colourTable = frame.colourTable();
    picture.colours = frame.header().biClrUsed;
    picture.pixels = frame.pixels();
    picture.imageSize = frame.header().biSizeImage;
    picture.block = &frame;
    return addPicture(picture, nullptr);
}

bool CAVIFile::TakesWholeFrame(const DibView& frame) const
{
    if (!headerWritten_ || encoder_ || expectedBitCount_ != 24 || !IsOK() || inputLost_ ||
        frame.layout != PixelLayout::Bgr24() || frame.topDown || frame.width != expectedWidth_ ||
        frame.height != expectedHeight_)
        return false;
    const auto width = static_cast<uint32_t>(frame.width);
    if (frame.stride != DibRowStride(width, 24))
        return false;
    // A cut-out's row padding is zero: the file must get the same bytes.
    const size_t rowBytes = size_t{width} * 3;
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.row(y);
        for (size_t i = rowBytes; i < frame.stride; ++i)
            if (row[i] != 0)
                return false;
    }
    return true;
}

bool CAVIFile::AddWholeFrame(const DibView& frame, std::optional<int64_t> /*time*/)
{
    if (!frame.pixels || frame.layout != PixelLayout::Bgr24())
        return false;
    const uint32_t stride = DibRowStride(static_cast<uint32_t>(frame.width), 24);
    if (frame.topDown || frame.stride != stride || encoder_)
        return false;
    Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.bitCount = 24;
    picture.pixels = frame.pixels;
    picture.imageSize = size_t{stride} * static_cast<size_t>(frame.height);
    return addPicture(picture, &frame);
}

bool CAVIFile::addPicture(const Picture& frame, const DibView* view)
{
    if (!IsOK() || inputLost_)
        return false;
    if (expectedWidth_ >= 0 && expectedWidth_ != frame.width)
        return false;
    if (expectedHeight_ >= 0 && expectedHeight_ != frame.height)
        return false;
    if (expectedBitCount_ >= 0 && expectedBitCount_ != frame.bitCount)
        return false;
    expectedWidth_ = frame.width;
    expectedHeight_ = frame.height;
    expectedBitCount_ = frame.bitCount;

    if (!headerWritten_ && !setUp(frame))
        return false;

    bool written = false;
    if (encoder_) {
        // A compressing codec takes blocks only: the first frame of a file
        // decides the codec, and a whole-frame view is refused after it.
        const PackedDib* block = frame.block;
        if (!block)
            return false;
        try {
            written = encoder_->encode(*block, framesWritten_, [this](AVPacket& p) { return writePacket(p); });
        } catch (const RunError& e) {
            return fail(WriterStep::Frame, {}, e.facts().reason);
        }
    } else {
        written = writeRaw(frame, view != nullptr);
    }
    if (!written)
        return false;
    // The muxer holds up to 256 KiB; push every frame to the file so that a
    // killed process leaves each frame it wrote.
    avio_flush(output_->pb);
    if (output_->pb->error < 0)
        return failAv(WriterStep::Frame, "avio_flush", output_->pb->error);
    completeBytes_ = avio_tell(output_->pb);
    ++framesWritten_;
    return true;
}

bool CAVIFile::setUp(const Picture& frame)
{
    const int32_t bitCount = frame.bitCount;
    std::optional<std::string> choice =
        chooseCodec_ ? chooseCodec_(path_, bitCount) : std::optional<std::string>(kRawCodecName);
    if (!choice)
        return fail(WriterStep::Cancelled);
    const std::optional<CodecEntry> codec = FindCodec(*choice);
    if (!codec)
        return fail(WriterStep::CodecUnavailable, *choice);
    if (bitCount != 24 && bitCount != 8)
        return refuse(WriterStep::SampleDepth, bitCount);
    // The stream header keeps each side in 16 bits; the muxer would refuse
    // the header only after the file was created.
    if (frame.width > kLargestAviSide || frame.height > kLargestAviSide)
        return refuse(WriterStep::FrameSize, kLargestAviSide, frame.width, frame.height);

    packet_.reset(av_packet_alloc());
    AVFormatContext* raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, nullptr, "avi", path_.c_str());
    if (ret < 0 || !packet_)
        return failAv(WriterStep::Create, "avformat_alloc_output_context2", ret < 0 ? ret : AVERROR(ENOMEM));
    output_.reset(raw);

    // The encoder is opened before the file is created, so that a codec that
    // refuses the frames leaves no file behind.
    if (codec->info.name != kRawCodecName) {
        try {
            encoder_ = std::make_unique<FrameEncoder>(*codec, frame.width, frame.height, bitCount, rate_,
                                                      (output_->oformat->flags & AVFMT_GLOBALHEADER) != 0);
        } catch (const RunError& e) {
            return fail(WriterStep::Create, {}, e.facts().reason);
        }
    }

    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_)
        return fail(WriterStep::Create, "avformat_new_stream");
    stream_->time_base = AVRational{1, rate_};
    stream_->avg_frame_rate = AVRational{rate_, 1};
    if (encoder_) {
        ret = avcodec_parameters_from_context(stream_->codecpar, &encoder_->context());
        if (ret < 0)
            return failAv(WriterStep::Create, "avcodec_parameters_from_context", ret);
    } else {
        describeRawStream(*stream_, frame);
    }

    file_ = AviByteStream::Create(path_, ret, kernelCopy_);
    if (!file_)
        return failAv(WriterStep::Create, "open", ret);
    output_->pb = file_->context();
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* rawOptions = nullptr;
    if (!encoder_)  // header with positive height; packets are bottom-up rows
        av_dict_set(&rawOptions, "flipped_raw_rgb", "1", 0);
    ret = avformat_write_header(output_.get(), &rawOptions);
    av_dict_free(&rawOptions);
    if (ret < 0)
        return abandonHeader("avformat_write_header", ret);
    // The header reaches the file before any frame, so that the end of the
    // last whole frame is always known (completeBytes_).
    avio_flush(output_->pb);
    if (output_->pb->error < 0)
        return abandonHeader("avio_flush", output_->pb->error);
    completeBytes_ = avio_tell(output_->pb);
    headerWritten_ = true;
    return true;
}

void CAVIFile::describeRawStream(AVStream& stream, const Picture& frame)
{
    AVCodecParameters& par = *stream.codecpar;
    par.codec_type = AVMEDIA_TYPE_VIDEO;
    par.codec_id = AV_CODEC_ID_RAWVIDEO;
    par.codec_tag = 0;
    par.width = frame.width;
    par.height = frame.height;
    par.bits_per_coded_sample = frame.bitCount;
    par.format = frame.bitCount == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
    if (frame.bitCount == 8) {
        // The muxer writes extradata of a paletted stream as its colour
        // table: the frame's own table (B, G, R, 0) becomes the stream's.
        constexpr size_t kTableSize = 256 * 4;
        par.extradata = static_cast<uint8_t*>(av_mallocz(kTableSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (par.extradata) {
            const size_t have = std::min<size_t>(kTableSize, 4u * size_t{frame.colours});
            std::memcpy(par.extradata, frame.colourTable, have);
            par.extradata_size = static_cast<int>(kTableSize);
        }
    }
}

bool CAVIFile::writeRaw(const Picture& frame, bool inPlace)
{
    // The packet borrows the frame's rows: they are exactly what the classic
    // layout stores (bottom row first, padded stride), so the muxer writes
    // them as they are (its reshuffling of rows applies only to rows of
    // another stride), with one avio_write. For a view read in place that
    // write passes the stream's buffer by and reaches it with the view's own
    // address, where the stream finds the input's file.
    AVPacket& p = *packet_;
    p.data = const_cast<uint8_t*>(frame.pixels);
    p.size = static_cast<int>(frame.imageSize);
    p.pts = p.dts = framesWritten_;
    p.duration = 1;
    p.flags = AV_PKT_FLAG_KEY;
    p.stream_index = stream_->index;
    av_packet_rescale_ts(&p, AVRational{1, rate_}, stream_->time_base);
    file_->directFrames(inPlace);
    const int ret = av_write_frame(output_.get(), &p);
    file_->directFrames(false);
    av_packet_unref(&p);
    if (ret < 0 && file_->inputLost()) {
        inputLost_ = true;
        return false;
    }
    if (ret < 0)
        return failAv(WriterStep::Frame, "av_write_frame", ret);
    return true;
}

bool CAVIFile::writePacket(AVPacket& packet)
{
    packet.stream_index = stream_->index;
    av_packet_rescale_ts(&packet, encoder_->context().time_base, stream_->time_base);
    const int ret = av_write_frame(output_.get(), &packet);
    if (ret < 0)
        return failAv(WriterStep::Frame, "av_write_frame", ret);
    return true;
}

bool CAVIFile::abandonHeader(const char* operation, int error)
{
    // A file that stops inside its header holds no frame and no reader opens
    // it: none is left behind.
    closeStream();
    std::remove(path_.c_str());
    return failAv(WriterStep::Header, operation, error);
}

void CAVIFile::cutAfterLastFrame()
{
    // A write that failed (a full disk, a file size limit) leaves the part
    // of a frame or of the index that fitted, and nothing written after it
    // reaches the file. Readers take such a part for a whole frame: FFmpeg
    // decodes a cut paletted or ffv1 frame without a word. Cut back to the
    // end of the last whole frame; the file then reads as a capture that
    // ended there, whose frames a reader counts without an index.
    closeStream();
    if (truncate(path_.c_str(), static_cast<off_t>(completeBytes_)) != 0 && IsOK())
        failAv(WriterStep::CutBack, "truncate", AVERROR(errno));
}

void CAVIFile::closeStream()
{
    output_->pb = nullptr;
    if (file_)
        file_->close();
}

bool CAVIFile::Complete()
{
    if (!headerWritten_)
        return true;
    headerWritten_ = false;
    // The first failure stays the writer's reason; a later one of completing
    // is reported only by the result.
    const bool wasOK = IsOK();
    bool drained = true;
    if (encoder_ && wasOK) {  // after a failure nothing more is written but the index
        try {
            drained = encoder_->flush([this](AVPacket& p) { return writePacket(p); });
        } catch (const RunError& e) {
            drained = false;
            fail(WriterStep::Complete, {}, e.facts().reason);
        }
        if (!drained && IsOK())
            fail(WriterStep::Complete, "draining the codec's held-back frames");
    }
    // The trailer goes in any case: the frames already written stay readable.
    const int ret = av_write_trailer(output_.get());
    if (ret < 0 && wasOK && IsOK() && !inputLost_)
        failAv(WriterStep::Complete, "av_write_trailer", ret);
    if (output_->pb && output_->pb->error < 0)
        cutAfterLastFrame();
    else
        closeStream();
    return !wasOK || IsOK();
}

}  // namespace tessavo
