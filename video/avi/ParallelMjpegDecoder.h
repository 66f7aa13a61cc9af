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

#include "video/avi/AviDecoder.h"

namespace tessavo {

/// Decodes the motion-JPEG stream of an AviDecoder's file on two FFmpeg
/// decoders, each on a thread of its own. FFmpeg's MJPEG decoder has no
/// threads of its own and is most of the cost of reading such a capture; two
/// cores decode two pictures at once.
///
/// Packets are read, and pictures delivered, in order on the caller's
/// thread; what next delivers, position by position, is what
/// AviDecoder::next delivers on its own, and it throws what that throws. The decoders take alternate
/// packets while each packet decodes as it would after all the packets
/// before it: a self-contained picture (ReadMjpegPacketTables) with the first
/// packet's settings, which defines every table it uses that an earlier
/// packet defined. From the first packet that is not, every packet goes to
/// the decoder of the packet before it, in order, as to a single decoder.
///
/// That rule rests on what FFmpeg's decoder keeps from one packet to the
/// next, which is FFmpeg's own affair. So the first kProbePackets packets
/// also go, in order, to a third decoder, as to a single one, and each
/// outcome (picture bytes, or error) is compared with the two decoders'. On
/// any difference the single decoder's outcome is delivered and that
/// decoder, which has had every packet, decodes the rest of the stream
/// alone (fellBackAt). The probe costs one more decode of each of those
/// packets, on the caller's thread while the lanes decode.
///
/// A picture whose data is damaged keeps, where FFmpeg could not decode it,
/// whatever the decoder's reused buffer held: an earlier frame's pixels,
/// not necessarily the same frame's as with a single decoder. Among the
/// probed packets such a picture may differ by that alone and make the
/// decoder fall back: slower, not wrong.
class ParallelMjpegDecoder {
public:
    /// Opens the two decoders and starts their threads. Throws RunError as
    /// AviDecoder::openCodec. `file` must outlive this and is read only
    /// through this from now on.
    explicit ParallelMjpegDecoder(AviDecoder& file);
    /// Stops and joins the decoding threads.
    ~ParallelMjpegDecoder();

    ParallelMjpegDecoder(const ParallelMjpegDecoder&) = delete;
    ParallelMjpegDecoder& operator=(const ParallelMjpegDecoder&) = delete;

    /// As AviDecoder::next.
    AviDecoder::Decoded next(AVFrame& picture);

    /// The index of the packet from which, by the packets' tables, one
    /// decoder has had every packet; none while the tables let the two take
    /// turns.
    std::optional<uint32_t> singleDecoderFrom() const { return singleDecoderFrom_; }

    /// The first frame whose outcome on the two decoders differed from one
    /// decoder's; from it on one decoder that has had every packet in order
    /// delivers. None unless the probe found a difference.
    std::optional<uint32_t> fellBackAt() const { return fellBackAt_; }

    /// Packets compared with a single decoder's when a stream starts: each
    /// decoder's first packet, and its first after one it did not see.
    static constexpr uint32_t kProbePackets = 4;

private:
    /// The tests' seam (tests/support/AviTestAccess.h), which sets
    /// alternateAlways_ for the probe's tests.
    friend struct AviTestAccess;

    /// One packet of the file, and once decoded, its outcome.
    struct Job {
        enum Kind {
            Decode,
            Damaged,
            Skipped,
            ReadFailed
        } kind = Decode;
        uint32_t position = 0;  ///< the packet's index in the stream
        PacketPtr packet{av_packet_alloc()};
        int error = 0;      ///< FFmpeg's code: ReadFailed, or a failed Decode
        FramePtr picture;   ///< a decoded picture; none for a packet without one
        bool done = false;  ///< a Decode job's outcome is in
        /// The packet again, for the probe's decoder: set on a Decode job read
        /// while the probe lasts.
        PacketPtr probeCopy;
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
    void checkProbe(Job& job, Job& single);
    void laneLoop(Lane& lane);
    static void decode(AVCodecContext& codec, Job& job);

    AviDecoder& file_;
    std::vector<uint8_t> firstSettings_;  ///< the settings of packet 0
    uint8_t quantDefined_ = 0;            ///< the tables packets have defined so far
    uint8_t huffmanDefined_ = 0;
    int sharedLane_ = -1;  ///< the one decoder all packets go to now
    std::optional<uint32_t> singleDecoderFrom_;
    bool alternateAlways_ = false;  ///< every packet alternates, whatever its tables say
    /// The single decoder of the probe, used on the caller's thread; none
    /// once the probe has passed or its decoder has become lane 0's.
    CodecContextPtr probe_;
    uint32_t packetsProbed_ = 0;
    std::optional<uint32_t> fellBackAt_;
    uint32_t packetsHandedOut_ = 0;
    uint32_t endPosition_ = 0;  ///< the number of positions, once reading is done
    bool readingDone_ = false;
    bool ended_ = false;
    std::deque<std::unique_ptr<Job>> jobs_;  ///< read and not yet delivered

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Lane lanes_[2];
};

}  // namespace tessavo
