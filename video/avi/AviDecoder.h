#pragma once
/// @file Reads the first video stream of a file through FFmpeg and decodes it
/// frame by frame, in order, on whatever thread calls it. Converting the
/// pictures to BGR is left to the caller.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/PixelLayout.h"
#include "frame/RunError.h"
#include "video/ffmpeg/FfmpegHandles.h"

namespace tessavo {

/// What FFmpeg's raw decoder is to read a stream of uncompressed camera
/// samples as: 16-bit little-endian mono for 'Y16 ' and FFmpeg's own
/// Y1[0][16], an 8-bit Bayer mosaic for 'BY8 ' (whose FourCC does not name
/// the pattern: RGGB, the most common one, is assumed), for the patterns'
/// own names 'RGGB', 'GRBG', 'GBRG', 'BGGR' and 'BA81' (BGGR), and for
/// FFmpeg's own [BA]RG[8] family; none (AV_PIX_FMT_NONE) for any other
/// FourCC or when `bitsPerPixel` is not the layout's. FFmpeg's AVI reader
/// knows none of these FourCCs but 'BGGR', which it takes for another
/// layout. Rows are stored top row first, as for every FourCC-named raw
/// layout.
AVPixelFormat CameraRawFormat(uint32_t codecTag, int bitsPerPixel);

class AviDecoder {
public:
    /// Opens the video file at `path` (any format FFmpeg reads) and finds its
    /// first video stream, its frame size and its length. Throws RunError
    /// naming the file and FFmpeg's reason when the file cannot be opened or
    /// read, or holds no video stream.
    explicit AviDecoder(std::string path);

    /// The file's path, as given.
    const std::string& path() const { return path_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    /// The first estimate of the stream's length: the larger of the stream
    /// header's count and the index's; when both say 0 (a capture whose
    /// writer never finished) the number of the stream's packets. The file
    /// may hold more (a header that counts only the first part of a large
    /// capture): the frames are read to the end whatever it says.
    uint32_t frameCount() const { return frameCount_; }

    /// Opens the stream's decoder. Throws RunError when no decoder exists for
    /// the codec or it cannot be opened.
    void openCodec();
    bool codecOpen() const { return static_cast<bool>(codec_); }
    /// A decoder of the stream's own, apart from the one next uses, for
    /// callers that decode the packets of readPacket themselves. `threads`
    /// is FFmpeg's thread count (0: as many as it likes). Throws as
    /// openCodec.
    CodecContextPtr makeCodec(int threads) const;
    AVCodecID codecId() const;
    /// The stream holds uncompressed pictures: "decoding" one is reading it.
    bool isRaw() const;
    /// For a camera's own uncompressed mono or mosaic stream (CameraRawFormat):
    /// the samples' layout, in which its pictures reach the analysis as they
    /// are; nullopt for every other stream.
    std::optional<PixelLayout> cameraLayout() const;

    /// What readPacket found.
    struct PacketRead {
        enum Kind {
            Packet,   ///< the next picture's packet is in the caller's packet
            Damaged,  ///< a packet the file ends inside, or damaged on reading
            End,      ///< the file has no more packets
            Failed,   ///< reading failed; `error` is FFmpeg's code
        };
        Kind kind = End;
        int error = 0;
        /// Some packet was read on the way, the empty chunks some capture
        /// programs write for a dropped frame included.
        bool readAny = false;
        /// Packet, Damaged: the packet's index in the stream; End: the
        /// number of positions the stream holds.
        uint32_t position = 0;
        /// Empty chunks (a capture program's marker for a frame it dropped)
        /// just before `position`: positions position - skipped … position - 1.
        uint32_t skipped = 0;
    };
    /// Reads the video stream's next non-empty packet into `packet`. Only
    /// for callers that decode themselves; do not mix with next.
    PacketRead readPacket(AVPacket& packet);
    /// Whether the file holds any packet past those read so far. Reads it
    /// ahead: the next readPacket gives it.
    bool anyPacketLeft();
    /// Throws RunError: `operation` ("reading", "decoding") of frame `index`
    /// failed with FFmpeg's `error`.
    /// Throws RunError: ReadFrame for "reading", DecodeFrame otherwise.
    [[noreturn]] void fail(const char* operation, int error, uint32_t index) const;

    /// What one position of the stream held.
    struct Decoded {
        enum Kind {
            Picture,  ///< a picture, now in the caller's frame
            Damaged,  ///< its packet cannot be decoded, or decodes to another size
            Skipped,  ///< an empty chunk: the capture program dropped this frame
            End,      ///< the file holds no more frames
        };
        Kind kind = End;
        uint32_t index = 0;      ///< the position in the stream (End: the number of positions)
        std::string reason;      ///< Damaged: FFmpeg's words or the sizes; Picture: what was concealed
        bool concealed = false;  ///< Picture: FFmpeg patched over damage in it
        bool more = true;        ///< the file may hold positions after this one
    };

    /// The next position of the stream, in order: a picture decoded into
    /// `picture` (replacing what it held), a damaged packet, an empty chunk,
    /// or the end. A damaged last packet, as a capture cut off mid-write
    /// leaves, counts as the end. Throws RunError naming the file and
    /// FFmpeg's reason only when the file itself cannot be read further.
    Decoded next(AVFrame& picture);

    /// A RunError for a damaged position `d`, "decoding" it.
    RunError damageError(const Decoded& d) const;
    /// The sizes of `picture` when it is not the header's; empty otherwise.
    std::string sizeMismatch(const AVFrame& picture) const;
    /// Whether FFmpeg patched over damage in `picture`, and in which words.
    static std::optional<std::string> Concealment(const AVFrame& picture);

private:
    /// The tests' seam (tests/support/AviTestAccess.h): the entry below.
    friend struct AviTestAccess;

    /// The same as the path entry over an AVI file already in memory, for
    /// the fuzz target: `bytes` are read as AVI (no other format is guessed
    /// at) and `name` stands for the file in messages. Everything after
    /// opening is shared with the path entry.
    AviDecoder(std::string name, std::vector<uint8_t> bytes);

    /// The bytes of the memory entry and the position FFmpeg reads at.
    struct MemoryFile {
        std::vector<uint8_t> bytes;
        uint64_t position = 0;
    };
    struct IoContextFree {
        void operator()(AVIOContext* c) const;
    };
    using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;

    static int readMemory(void* opaque, uint8_t* buffer, int size);
    static int64_t seekMemory(void* opaque, int64_t offset, int whence);

    void start();
    void open();
    /// Sets up reading memory_ from its start: `context` gets a new context
    /// reading through io_. Returns the AVI demuxer.
    const AVInputFormat* openMemory(AVFormatContext*& context);
    uint32_t countPackets();
    PacketRead readFromFile(AVPacket& packet);
    uint32_t positionOf(const AVPacket& packet) const;
    void note(uint32_t index, Decoded::Kind kind, std::string reason = {});
    std::optional<Decoded> takeNote();
    Decoded picture(AVFrame& slotPicture);
    /// The oldest packet sent gave no picture: damaged, or the end.
    void answerWithout(std::string reason);

    std::string path_;
    std::unique_ptr<MemoryFile> memory_;  ///< none when reading a file by path
    IoContextPtr io_;                     ///< reads memory_; outlives input_
    InputContextPtr input_;
    CodecContextPtr codec_;
    PacketPtr packet_{av_packet_alloc()};
    FramePtr received_{av_frame_alloc()};  ///< empty between calls
    int streamIndex_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t frameCount_ = 0;
    bool positionsFromTimes_ = false;     ///< AVI: a packet's time is its chunk's index
    uint32_t nextPosition_ = 0;           ///< position of the next packet read
    int64_t timeOrigin_ = 0;              ///< AVI: the time of the stream's first chunk
    PacketPtr ahead_{av_packet_alloc()};  ///< the packet anyPacketLeft read
    std::optional<PacketRead> aheadRead_;
    /// Positions whose packets the decoder has and has not answered, in order.
    std::deque<uint32_t> sent_;
    /// Positions known without a picture, delivered once every earlier one is.
    std::map<uint32_t, Decoded> notes_;
    bool answersAtOnce_ = false;  ///< the codec gives a packet's picture before taking the next
    bool draining_ = false;
    bool ended_ = false;
};

}  // namespace tessavo
