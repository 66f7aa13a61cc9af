#pragma once
/// @file Reads the first video stream of a file through FFmpeg and decodes it
/// frame by frame, in order, on whatever thread calls it. Converting the
/// pictures to BGR is left to the caller.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/FfmpegHandles.h"

namespace tessavo {

class AviDecoder {
public:
    /// Opens `path` and finds its first video stream, its frame size and its
    /// length. Throws RunError naming the file and FFmpeg's reason when the
    /// file cannot be opened or read, or holds no video stream.
    explicit AviDecoder(std::string path);
    /// The same over an AVI file already in memory: `bytes` are read as AVI
    /// (no other format is guessed at) and `name` stands for the file in
    /// messages. Everything after opening is shared with the path entry.
    AviDecoder(std::string name, std::vector<uint8_t> bytes);

    /// The file's path, or the name given with its bytes.
    const std::string& path() const { return path_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    /// The stream header's frame count; when the header says 0 (a capture
    /// whose writer never finished) the number of the stream's packets.
    uint32_t frameCount() const { return frameCount_; }

    /// Opens the stream's decoder. Throws RunError when no decoder exists for
    /// the codec or it cannot be opened.
    void openCodec();
    bool codecOpen() const { return static_cast<bool>(codec_); }
    /// A decoder of the stream's own, apart from the one decodeNext uses, for
    /// callers that decode the packets of readPacket themselves. `threads`
    /// is FFmpeg's thread count (0: as many as it likes). Throws as
    /// openCodec.
    CodecContextPtr makeCodec(int threads) const;
    AVCodecID codecId() const;
    /// The stream holds uncompressed pictures: "decoding" one is reading it.
    bool isRaw() const;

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
    };
    /// Reads the video stream's next non-empty packet into `packet`. Only
    /// for callers that decode themselves; do not mix with decodeNext.
    PacketRead readPacket(AVPacket& packet);
    /// Whether the file holds any packet past those read so far. Reads it.
    bool anyPacketLeft();
    /// Throws RunError unless `picture`, frame `index`, has the header's size.
    void checkPictureSize(const AVFrame& picture, uint32_t index) const;
    /// Throws RunError: `operation` ("reading", "decoding") of frame `index`
    /// failed with FFmpeg's `error`.
    /// Throws RunError: ReadFrame for "reading", DecodeFrame otherwise.
    [[noreturn]] void fail(const char* operation, int error, uint32_t index) const;

    /// Decodes the next frame into `picture`, replacing what it held, and
    /// returns true. Returns false when the file has no more frames; a
    /// damaged last packet, as a capture cut off mid-write leaves, counts as
    /// the end. Throws RunError naming the file, the frame and FFmpeg's
    /// message when a frame inside the file cannot be read or decoded, or
    /// decodes to another size than the header's.
    bool decodeNext(AVFrame& picture);

    /// Index of the frame the next decodeNext delivers.
    uint32_t nextIndex() const { return nextIndex_; }

private:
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
    bool endOrThrow(int error, const char* operation);

    std::string path_;
    std::unique_ptr<MemoryFile> memory_;  ///< none when reading a file by path
    IoContextPtr io_;                      ///< reads memory_; outlives input_
    InputContextPtr input_;
    CodecContextPtr codec_;
    PacketPtr packet_{av_packet_alloc()};
    FramePtr received_{av_frame_alloc()};  ///< empty between calls
    int streamIndex_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t frameCount_ = 0;
    uint32_t nextIndex_ = 0;
    bool draining_ = false;
    bool ended_ = false;
};

}  // namespace tessavo
