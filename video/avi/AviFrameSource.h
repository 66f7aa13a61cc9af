#pragma once
/// @file The frames of a run from the first video stream of an AVI file (or
/// of any other container FFmpeg reads).

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "run/FrameSource.h"
#include "video/avi/AviDecoder.h"
#include "video/ffmpeg/BgrFrameView.h"
#include "video/avi/MappedRawAvi.h"
#include "video/avi/ParallelMjpegDecoder.h"

namespace tessavo {

/// Reads an AVI file's first video stream in order. Once the decoder of a
/// compressed stream is open, a background thread decodes frame n + 1 while
/// the caller converts frame n to BGR and works on it; a motion-JPEG stream
/// is decoded on two such threads (ParallelMjpegDecoder). The caller sees the
/// same frames, in the same order, with the same failures, as without them.
/// Uncompressed frames are read on the caller's thread; those of the BI_RGB
/// layouts (24-bit either way up, 32-bit, 8-bit palettised) are served from a
/// mapping of the file instead (MappedRawAvi) when its index lists them:
/// 24-bit frames in place, the others converted there as FFmpeg would. A camera's
/// own 16-bit mono and 8-bit mosaic frames (CameraRawFormat) reach the caller
/// in their own layout, viewed in place in the packet read; every other
/// picture is converted to BGR24.
class AviFrameSource : public VideoSource {
public:
    /// Opens `path` and reads its frame size and length (no decoding).
    /// Throws RunError naming the file and the reason when it cannot be
    /// opened or holds no video stream. `decodeAhead` false decodes each
    /// frame inside readFrame instead, on the caller's thread.
    explicit AviFrameSource(const std::string& path, bool decodeAhead = true);
    /// Stops and joins the decoding thread.
    ~AviFrameSource() override;

    AviFrameSource(const AviFrameSource&) = delete;
    AviFrameSource& operator=(const AviFrameSource&) = delete;

    /// The header's or the index's count until the frames read pass it;
    /// then one more than those read while the file may hold more.
    uint32_t frameCount() const override;
    int32_t frameWidth() const override { return width_; }
    int32_t frameHeight() const override { return height_; }

    /// Opens the stream's decoder and starts decoding frame 0. Throws
    /// RunError when the codec cannot be opened.
    void OpenFrameDecoder() override;

    /// Frame `index`, its position in the stream (0, 1, 2 … in order;
    /// positions asked past are decoded and passed over), valid until the
    /// next call. Opens the decoder first if OpenFrameDecoder was not
    /// called. Returns nullopt for a damaged frame, an empty chunk and the
    /// end, as lastReport() says. Throws RunError naming the file and
    /// FFmpeg's message when the file cannot be read further, and for an
    /// index already passed; after a failure every later call throws the
    /// same.
    std::optional<DibView> readFrame(uint32_t index) override;
    FrameReport lastReport() const override { return report_; }
    bool lastFrameLost() const override { return mapped_ && mapped_->lastFrameLost(); }
    std::optional<DibView> frameInPlace(uint32_t index) const override;
    /// Passed to the mapped reader; other AVIs are decoded whole and ignore it.
    void willRead(const ReadHint& hint) override
    {
        if (mapped_ && !finished_)
            mapped_->willRead(hint);
    }

    /// The frame from which a motion-JPEG stream is decoded on one decoder
    /// because the two that take turns gave another outcome than one decoder
    /// (ParallelMjpegDecoder::fellBackAt); none otherwise. On readFrame's
    /// thread.
    std::optional<uint32_t> jpegFallbackAt() const
    {
        return jpegDecoder_ ? jpegDecoder_->fellBackAt() : std::nullopt;
    }

private:
    std::optional<DibView> convert(const AVFrame& picture, uint32_t index);
    struct Outcome {
        AviDecoder::Decoded decoded;  ///< a Picture is in slot `slot`
        int slot = 0;
        std::exception_ptr error;
    };

    Outcome decodeInto(int slot);
    Outcome nextOutcome();
    void decodeLoop();

    AviDecoder decoder_;
    std::unique_ptr<MappedRawAvi> mapped_;             ///< serves the frames in its stead when set
    std::optional<ParallelMjpegDecoder> jpegDecoder_;  ///< decodes in its stead when set
    const bool decodeAhead_;
    const uint32_t frameCount_;
    const int32_t width_;
    const int32_t height_;
    const std::optional<PixelLayout> cameraLayout_;  ///< the frames' own layout, when kept

    /// Decoded pictures: the caller's frame in one, the next in the other.
    std::array<FramePtr, 2> slots_{FramePtr(av_frame_alloc()), FramePtr(av_frame_alloc())};
    BgrFrameView converter_;  ///< used on the caller's thread only
    PackedDib converted_;     ///< the caller's frame, when it needed converting
    uint32_t nextIndex_ = 0;  ///< positions below it have been delivered or passed over
    bool more_ = true;        ///< the file may hold positions from nextIndex_ on
    FrameReport report_;
    bool finished_ = false;  ///< the end or a failure has been delivered
    std::exception_ptr failure_;
    int fillSlot_ = 0;  ///< slot the next frame is decoded into

    // Hand-over between readFrame and the decoding thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;  ///< the thread should decode into fillSlot_
    bool ready_ = false;   ///< outcome_ holds the frame asked for
    bool stopping_ = false;
    Outcome outcome_;
    std::thread thread_;
};

}  // namespace tessavo
