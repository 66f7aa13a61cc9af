// AVI captures: bytes through AviDecoder's memory entry (FFmpeg's AVI
// demuxer over a custom AVIOContext, the frame count, the decoder), then the
// first frames decoded and converted to bottom-up BGR as AviFrameSource does
// it: two pictures taken in turn, each viewed through BgrFrameView, every
// row of the view read as the analysis reads it. A motion-JPEG stream is
// decoded again on ParallelMjpegDecoder's two decoders, which must deliver as
// many frames and fail with the same message.
//
// Work per input is bounded: a few frames, and no decoding for headers that
// claim pictures far larger than a capture has.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AviTestAccess.h"
#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "video/avi/AviDecoder.h"
#include "video/ffmpeg/BgrFrameView.h"
#include "video/avi/ParallelMjpegDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using tessavo::RunError;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

constexpr int kMaxFrames = 4;
constexpr int64_t kMaxPixels = int64_t{1} << 20;

/// Reads every byte of the view's rows; the sum keeps the reads.
uint32_t ReadRows(const tessavo::DibView& view)
{
    uint32_t sum = 0;
    for (int32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.row(y);
        for (int32_t x = 0; x < view.width * 3; ++x)
            sum += row[x];
    }
    return sum;
}

/// How far decoding the first frames got: frames delivered, then the
/// failure's message ("" for none: the end, or kMaxFrames reached).
struct Outcome {
    int frames = 0;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

Outcome DecodeInTurns(const uint8_t* data, size_t size)
{
    Outcome outcome;
    try {
        const std::unique_ptr<tessavo::AviDecoder> file =
            tessavo::AviTestAccess::FromBytes("fuzz.avi", std::vector<uint8_t>(data, data + size));
        tessavo::ParallelMjpegDecoder decoder(*file);
        tessavo::FramePtr picture(av_frame_alloc());
        Check(static_cast<bool>(picture), "a frame can be had");
        while (outcome.frames < kMaxFrames && tessavo::test::DecodeNext(decoder, *picture))
            ++outcome.frames;
    } catch (const RunError& e) {
        outcome.failure = e.what();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);  // as the product runs it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<tessavo::AviDecoder> decoder;
    try {
        decoder = tessavo::AviTestAccess::FromBytes("fuzz.avi", std::vector<uint8_t>(data, data + size));
    } catch (const RunError&) {
        return 0;
    }
    const int32_t width = decoder->width();
    const int32_t height = decoder->height();
    // PrepareRun refuses a video without pixels before anything is decoded.
    if (width <= 0 || height <= 0)
        return 0;
    if (int64_t{width} * height > kMaxPixels)
        return -1;

    tessavo::FramePtr slots[2] = {tessavo::FramePtr(av_frame_alloc()), tessavo::FramePtr(av_frame_alloc())};
    Check(slots[0] && slots[1], "frames can be had");
    tessavo::BgrFrameView converter;
    tessavo::PackedDib conversion;
    static volatile uint32_t sink;
    Outcome single;
    bool converted = true;  // every frame decoded was converted
    try {
        decoder->openCodec();
        for (int i = 0; i < kMaxFrames; ++i) {
            AVFrame& picture = *slots[i % 2];
            if (!tessavo::test::DecodeNext(*decoder, picture)) {
                Check(!tessavo::test::DecodeNext(*decoder, picture), "the end stays the end");
                break;
            }
            ++single.frames;
            Check(picture.width == width && picture.height == height, "a delivered frame has the header's size");
            tessavo::DibView view;
            try {
                view = converter.view(picture, conversion);
            } catch (const RunError&) {
                converted = false;
                break;
            }
            Check(view.pixels && view.width == width && view.height == height && view.stride >= size_t(width) * 3,
                  "the view covers the frame");
            sink = sink + ReadRows(view);
        }
    } catch (const RunError& e) {
        single.failure = e.what();
    }
    if (converted && decoder->codecId() == AV_CODEC_ID_MJPEG)
        Check(DecodeInTurns(data, size) == single, "two decoders in turn end and fail as one");
    return 0;
}
