#include "video/avi/ParallelMjpegDecoder.h"

#include <cstring>
#include <span>
#include <system_error>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "frame/RunError.h"
#include "video/avi/MjpegPacketTables.h"

namespace tessavo {

namespace {

/// Packets read ahead of the picture being delivered: enough for each
/// decoder to have its next packet waiting while the caller works.
constexpr size_t kJobsAhead = 4;

/// Whether two decoded pictures are one: format, size, range and the bytes
/// of every row of every plane.
bool SamePicture(const AVFrame& a, const AVFrame& b)
{
    const auto format = static_cast<AVPixelFormat>(a.format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || b.format != a.format || b.width != a.width || b.height != a.height ||
        b.color_range != a.color_range)
        return false;
    for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
        const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int rows = chroma ? AV_CEIL_RSHIFT(a.height, desc->log2_chroma_h) : a.height;
        const int bytes = av_image_get_linesize(format, a.width, p);
        for (int y = 0; y < rows; ++y)
            if (std::memcmp(a.data[p] + ptrdiff_t{y} * a.linesize[p], b.data[p] + ptrdiff_t{y} * b.linesize[p],
                            static_cast<size_t>(bytes)) != 0)
                return false;
    }
    return true;
}

}  // namespace

ParallelMjpegDecoder::ParallelMjpegDecoder(AviDecoder& file) : file_(file)
{
    // One thread each: the decoders are the threads.
    for (Lane& lane : lanes_)
        lane.codec = file_.makeCodec(1);
    probe_ = file_.makeCodec(1);
    try {
        for (Lane& lane : lanes_)
            lane.thread = std::thread([this, &lane] { laneLoop(lane); });
    } catch (const std::system_error& e) {
        stop();
        throw RunError::Input(ErrorKind::StartThreads, file_.path(), std::nullopt, e.what());
    }
}

ParallelMjpegDecoder::~ParallelMjpegDecoder() { stop(); }

void ParallelMjpegDecoder::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (Lane& lane : lanes_)
        if (lane.thread.joinable())
            lane.thread.join();
}

AviDecoder::Decoded ParallelMjpegDecoder::next(AVFrame& picture)
{
    using Decoded = AviDecoder::Decoded;
    for (;;) {
        if (ended_) {
            Decoded end;
            end.index = endPosition_;
            end.more = false;
            return end;
        }
        readAhead();
        if (jobs_.empty()) {
            ended_ = true;
            continue;
        }
        Job& job = *jobs_.front();
        Decoded decoded;
        decoded.index = job.position;
        const auto deliver = [&](Decoded::Kind kind) {
            decoded.kind = kind;
            jobs_.pop_front();
            decoded.more = !jobs_.empty() || !readingDone_;
            return decoded;
        };
        if (job.kind == Job::ReadFailed) {
            ended_ = true;
            file_.fail("reading", job.error, job.position);
        }
        if (job.kind == Job::Skipped)
            return deliver(Decoded::Skipped);
        if (job.kind == Job::Damaged) {
            // As AviDecoder: a damaged chunk with nothing after it is where
            // a capture cut off mid-write ends.
            if (job.followed ? *job.followed : file_.anyPacketLeft()) {
                decoded.reason = "its chunk is damaged";
                return deliver(Decoded::Damaged);
            }
            endPosition_ = job.position;
            jobs_.pop_front();
            ended_ = true;
            continue;
        }
        // The probe's decoder works while the lane does.
        std::optional<Job> single;
        if (probe_) {
            single.emplace();
            single->packet = std::move(job.probeCopy);
            decode(*probe_, *single);
        }
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&job] { return job.done; });
        }
        if (single)
            checkProbe(job, *single);
        if (job.error != 0 || !job.picture) {
            // As AviDecoder: a packet that fails with nothing after it is
            // where a capture cut off mid-write ends.
            if (!(job.followed ? *job.followed : file_.anyPacketLeft())) {
                endPosition_ = job.position;
                jobs_.pop_front();
                ended_ = true;
                continue;
            }
            decoded.reason = job.error != 0 ? AvErrorText(job.error) : "no picture could be decoded from it";
            return deliver(Decoded::Damaged);
        }
        decoded.reason = file_.sizeMismatch(*job.picture);
        if (!decoded.reason.empty())
            return deliver(Decoded::Damaged);
        if (std::optional<std::string> concealed = AviDecoder::Concealment(*job.picture)) {
            decoded.concealed = true;
            decoded.reason = std::move(*concealed);
        }
        av_frame_unref(&picture);
        av_frame_move_ref(&picture, job.picture.get());
        return deliver(Decoded::Picture);
    }
}

void ParallelMjpegDecoder::readAhead()
{
    while (!readingDone_ && jobs_.size() < kJobsAhead) {
        auto job = std::make_unique<Job>();
        if (!job->packet)
            throw RunError::Input(ErrorKind::NoMemory, file_.path(), std::nullopt, "");
        const AviDecoder::PacketRead read = file_.readPacket(*job->packet);
        if (!jobs_.empty() && !jobs_.back()->followed)
            jobs_.back()->followed = read.readAny;
        for (uint32_t k = read.skipped; k > 0; --k) {
            auto marker = std::make_unique<Job>();
            marker->kind = Job::Skipped;
            marker->position = read.position - k;
            jobs_.push_back(std::move(marker));
        }
        job->position = read.position;
        switch (read.kind) {
        case AviDecoder::PacketRead::End:
            endPosition_ = read.position;
            readingDone_ = true;
            return;
        case AviDecoder::PacketRead::Failed:
            job->kind = Job::ReadFailed;
            job->error = read.error;
            readingDone_ = true;
            break;
        case AviDecoder::PacketRead::Damaged: job->kind = Job::Damaged; break;
        case AviDecoder::PacketRead::Packet: {
            // While the probe lasts its decoder may need any packet read:
            // to compare, or to decode alone from a difference on.
            if (probe_) {
                job->probeCopy.reset(av_packet_alloc());
                if (!job->probeCopy || av_packet_ref(job->probeCopy.get(), job->packet.get()) < 0)
                    throw RunError::Input(ErrorKind::NoMemory, file_.path(), std::nullopt, "");
            }
            Lane& lane = lanes_[laneFor(*job->packet)];
            std::lock_guard lock(mutex_);
            lane.queue.push_back(job.get());
            changed_.notify_all();
            break;
        }
        }
        jobs_.push_back(std::move(job));
    }
}

int ParallelMjpegDecoder::laneFor(const AVPacket& packet)
{
    const uint32_t index = packetsHandedOut_++;
    if (sharedLane_ >= 0)
        return sharedLane_;
    if (alternateAlways_)
        return static_cast<int>(index % 2);
    const std::optional<MjpegPacketTables> tables =
        ReadMjpegPacketTables({packet.data, static_cast<size_t>(packet.size)}, file_.width(), file_.height());
    if (tables) {
        if (index == 0)
            firstSettings_ = tables->settings;
        // A table used but not defined here comes from the decoder's state:
        // its default, unless an earlier packet, on either decoder, set it.
        const bool alone = tables->settings == firstSettings_ &&
                           (tables->quantUsed & ~tables->quantDefined & quantDefined_) == 0 &&
                           (tables->huffmanUsed & ~tables->huffmanDefined & huffmanDefined_) == 0;
        quantDefined_ |= tables->quantDefined;
        huffmanDefined_ |= tables->huffmanDefined;
        if (alone)
            return static_cast<int>(index % 2);
    }
    // The decoder that had the packet before holds every setting and table a
    // single decoder would hold now.
    sharedLane_ = index == 0 ? 0 : static_cast<int>((index - 1) % 2);
    singleDecoderFrom_ = index;
    return sharedLane_;
}

void ParallelMjpegDecoder::checkProbe(Job& job, Job& single)
{
    const bool same = job.error == single.error && !job.picture == !single.picture &&
                      (!job.picture || SamePicture(*job.picture, *single.picture));
    if (same) {
        if (++packetsProbed_ == kProbePackets)
            probe_.reset();
        return;
    }
    // FFmpeg's decoder carried something from packet to packet that the
    // tables rule does not know. The single decoder's outcome stands, and
    // that decoder, which has had every packet so far, becomes lane 0's and
    // decodes the packets read ahead, and all after them, alone. Both lanes
    // are idle first: their decoders are let go.
    fellBackAt_ = job.position;
    job.picture = std::move(single.picture);
    job.error = single.error;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return lanes_[0].queue.empty() && lanes_[1].queue.empty(); });
    lanes_[0].codec = std::move(probe_);
    lanes_[1].codec.reset();
    sharedLane_ = 0;
    for (auto later = jobs_.begin() + 1; later != jobs_.end(); ++later) {
        Job& next = **later;
        if (next.kind != Job::Decode)
            continue;
        next.packet = std::move(next.probeCopy);
        next.picture.reset();
        next.error = 0;
        next.done = false;
        lanes_[0].queue.push_back(&next);
    }
    changed_.notify_all();
}

void ParallelMjpegDecoder::laneLoop(Lane& lane)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this, &lane] { return stopping_ || !lane.queue.empty(); });
        if (stopping_)
            return;
        Job* job = lane.queue.front();
        lock.unlock();
        decode(*lane.codec, *job);
        lock.lock();
        lane.queue.pop_front();
        job->done = true;
        changed_.notify_all();
    }
}

void ParallelMjpegDecoder::decode(AVCodecContext& codec, Job& job)
{
    int ret = avcodec_send_packet(&codec, job.packet.get());
    av_packet_unref(job.packet.get());
    if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        job.error = ret;
        return;
    }
    // One picture at most: the MJPEG decoder takes one packet per picture.
    FramePtr picture(av_frame_alloc());
    ret = picture ? avcodec_receive_frame(&codec, picture.get()) : AVERROR(ENOMEM);
    if (ret == 0)
        job.picture = std::move(picture);
    else if (ret != AVERROR(EAGAIN))
        job.error = ret;
}

}  // namespace tessavo
