#pragma once
/// @file Decodes a motion-JPEG capture on two decoders that take turns.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "video/AviDecoder.h"

namespace tessavo {

/// Decodes the motion-JPEG stream of an AviDecoder's file on two FFmpeg
/// decoders, each on a thread of its own. FFmpeg's MJPEG decoder has no
/// threads of its own and is most of the cost of reading such a capture; two
/// cores decode two pictures at once.
///
/// Packets are read, and pictures delivered, in order on the caller's
/// thread; what decodeNext delivers and throws, frame by frame, is what
/// AviDecoder::decodeNext delivers and throws. The decoders take alternate
/// packets while each packet decodes as it would after all the packets
/// before it: a self-contained picture (ReadJpegPacketTables) with the first
/// packet's settings, which defines every table it uses that an earlier
/// packet defined. From the first packet that is not, every packet goes to
/// the decoder of the packet before it, in order, as to a single decoder.
///
/// A picture whose data is damaged keeps, where FFmpeg could not decode it,
/// whatever the decoder's reused buffer held: an earlier frame's pixels,
/// not necessarily the same frame's as with a single decoder.
class ParallelJpegDecoder {
public:
    /// Opens the two decoders and starts their threads. Throws RunError as
    /// AviDecoder::openCodec. `file` must outlive this and is read only
    /// through this from now on.
    explicit ParallelJpegDecoder(AviDecoder& file);
    /// Stops and joins the decoding threads.
    ~ParallelJpegDecoder();

    ParallelJpegDecoder(const ParallelJpegDecoder&) = delete;
    ParallelJpegDecoder& operator=(const ParallelJpegDecoder&) = delete;

    /// As AviDecoder::decodeNext.
    bool decodeNext(AVFrame& picture);

    /// The index of the packet from which one decoder has had every packet;
    /// none while the two still take turns.
    std::optional<uint32_t> singleDecoderFrom() const { return singleDecoderFrom_; }

private:
    /// One packet of the file, and once decoded, its outcome.
    struct Job {
        enum Kind { Decode, Damaged, ReadFailed } kind = Decode;
        PacketPtr packet{av_packet_alloc()};
        int error = 0;   ///< FFmpeg's code: ReadFailed, or a failed Decode
        FramePtr picture;  ///< a decoded picture; none for a packet without one
        bool done = false;  ///< a Decode job's outcome is in
        /// Whether the file went on after this packet: set by the next read.
        std::optional<bool> followed;
    };
    struct Lane {
        CodecContextPtr codec;
        std::deque<Job*> queue;  ///< jobs handed to this decoder, in order
        std::thread thread;
    };

    void stop();
    void readAhead();
    int laneFor(const AVPacket& packet);
    bool endOrThrow(Job& job, int error, const char* operation);
    void laneLoop(Lane& lane);
    static void decode(AVCodecContext& codec, Job& job);

    AviDecoder& file_;
    std::vector<uint8_t> firstSettings_;  ///< the settings of packet 0
    uint8_t quantDefined_ = 0;    ///< the tables packets have defined so far
    uint8_t huffmanDefined_ = 0;
    int sharedLane_ = -1;             ///< the one decoder all packets go to now
    std::optional<uint32_t> singleDecoderFrom_;
    uint32_t packetsHandedOut_ = 0;
    uint32_t nextIndex_ = 0;          ///< index of the next picture delivered
    bool readingDone_ = false;
    bool ended_ = false;
    std::deque<std::unique_ptr<Job>> jobs_;  ///< read and not yet delivered

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Lane lanes_[2];
};

}  // namespace tessavo
