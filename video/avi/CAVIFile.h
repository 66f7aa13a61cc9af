#pragma once
/// @file The writer of one AVI file with one video stream.

#include <memory>
#include <string>

#include "run/FrameWriter.h"
#include "video/ffmpeg/FfmpegHandles.h"
#include "video/avi/FrameEncoder.h"
#include "video/avi/AviByteStream.h"

namespace tessavo {

/// Writes equally sized PackedDib frames (24-bit BGR, or 8-bit with a colour
/// table) to one AVI file, uncompressed in the classic layout or with the
/// codec the chooser names. Nothing is created before the first frame; at the
/// first frame the chooser is asked before the file is touched, so a cancel
/// leaves an existing file as it was. Every frame written is flushed to the
/// file at once, so a process killed mid-run leaves a readable file. A write
/// that fails (a full disk) cuts the file back to the end of its last whole
/// frame, which then holds exactly framesWritten() frames.
///
/// The file is written through an AviByteStream of its own: uncompressed
/// whole frames handed over as views of a mapped input (AddWholeFrame) are
/// copied into it from the input's file by the kernel.
class CAVIFile : public FrameWriter {
public:
    /// `rate`: frames per second of the stream, at least 1 (the run refuses
    /// other rates before it makes a writer). `width` and `height` ≥ 0 fix
    /// the frame size; −1 lets the first frame fix it. An empty
    /// `chooseCodec` means uncompressed. `kernelCopy` copies whole frames'
    /// bytes from a mapped input (AviByteStream).
    CAVIFile(std::string path, int32_t rate, int32_t width = -1, int32_t height = -1,
             CodecChooser chooseCodec = {}, KernelCopy kernelCopy = {});
    /// Completes the file (drains the encoder, writes the index), if one was
    /// begun.
    ~CAVIFile() override;

    CAVIFile(const CAVIFile&) = delete;
    CAVIFile& operator=(const CAVIFile&) = delete;

    /// Writes `frame` as the next frame, flagged as a key frame when
    /// uncompressed; an AVI keeps no frame times, so `time` is not stored.
    /// Format values come from the frame's own header. The first frame asks
    /// the chooser, opens the encoder, creates the file and fixes the size
    /// and bit count. Returns false and changes nothing for an empty frame or
    /// one of another size or bit count; returns false and turns Failed for
    /// good (with a reason) when the chooser cancels or a library call fails.
    bool AddFrame(const PackedDib& frame, std::optional<int64_t> time) override;

    /// A bottom-up BGR24 frame of the file's size, rows a block's stride
    /// apart with zero padding, once the file is open uncompressed.
    bool TakesWholeFrame(const DibView& frame) const override;
    /// As AddFrame for a block holding the view's rows, written as they lie.
    /// Refuses (false, healthy) a view not laid out as the file stores it,
    /// and any view once a compressing codec is chosen. When the view's input
    /// file no longer holds its bytes, returns false and stays OK; the file
    /// is cut back to its last whole frame when completed and nothing more
    /// is written to it.
    bool AddWholeFrame(const DibView& frame, std::optional<int64_t> time) override;

    bool Complete() override;
    const std::optional<WriterFailure>& failure() const override { return failure_; }
    uint32_t framesWritten() const override { return framesWritten_; }
    const std::string& path() const override { return path_; }

private:
    struct OutputFree {
        void operator()(AVFormatContext* c) const;
    };

    /// A frame to write: a block's rows, or a view's laid out as a block's.
    struct Picture {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bitCount = 0;
        const uint8_t* colourTable = nullptr;  ///< (B, G, R, 0) entries, 8-bit only
        uint32_t colours = 0;
        const uint8_t* pixels = nullptr;  ///< bottom row first, block stride
        size_t imageSize = 0;
        const PackedDib* block = nullptr;  ///< the block, when the frame is one
    };

    bool addPicture(const Picture& picture, const DibView* view);
    bool setUp(const Picture& frame);
    void describeRawStream(AVStream& stream, const Picture& frame);
    bool writeRaw(const Picture& frame, bool inPlace);
    bool writePacket(AVPacket& packet);
    /// Records the writer's first failure, at the current frame: the step,
    /// the library call that failed (or the codec's name) and the library's
    /// words. Returns false.
    bool fail(WriterStep step, std::string call = {}, std::string reason = {});
    /// The same for FFmpeg's error `code`: a system error by its number,
    /// FFmpeg's own by its words.
    bool failAv(WriterStep step, std::string call, int code);
    /// The same for a setting the file cannot take: `number` (and the
    /// frame's size) as WriterStep tells.
    bool refuse(WriterStep step, int64_t number, int64_t width = 0, int64_t height = 0);
    bool abandonHeader(const char* operation, int error);
    void cutAfterLastFrame();
    void closeStream();

    std::string path_;
    int32_t rate_;  ///< frames per second
    int32_t expectedWidth_;
    int32_t expectedHeight_;
    int32_t expectedBitCount_ = -1;
    CodecChooser chooseCodec_;
    KernelCopy kernelCopy_;
    std::optional<WriterFailure> failure_;
    uint32_t framesWritten_ = 0;

    std::unique_ptr<AviByteStream> file_;  ///< the file; outlives output_, which writes through it
    std::unique_ptr<AVFormatContext, OutputFree> output_;
    AVStream* stream_ = nullptr;             ///< owned by output_
    std::unique_ptr<FrameEncoder> encoder_;  ///< none when uncompressed
    PacketPtr packet_;
    bool headerWritten_ = false;
    int64_t completeBytes_ = 0;  ///< file size at the end of the last whole frame (or the header)
    bool inputLost_ = false;     ///< a view's input shrank under its write: nothing more is written
};

}  // namespace tessavo
