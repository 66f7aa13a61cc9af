/*
 * Turns crops into what the chosen writer takes. At the first frame AddFrame calls open, which
 * asks the chooser once for a codec name and creates a SequenceWriter, a SerWriter or a CAVIFile.
 * It records its own failure instead when the chooser cancels or the options name no place for SER
 * or pictures. SER and picture writers get each frame unchanged. For an AVI, forAvi first brings
 * samples to 8 bits through ToEightBit and, when asked, debayers mosaics to BGR24 with
 * MosaicDebayer, both into buffers reused from frame to frame. Until a file exists, the failure,
 * path and counts are this object's own; after that they are the file's.
 */
#include "video/OutputFile.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "frame/RunError.h"
#include "video/avi/CAVIFile.h"
#include "video/sequence/SequenceWriter.h"
#include "video/ser/SerWriter.h"

namespace tessavo {

namespace {

// Maps a mosaic pattern to FFmpeg's 8-bit Bayer pixel format; a value outside the four listed
// falls back to RGGB.
AVPixelFormat BayerFormat(MosaicPattern pattern)
{
    switch (pattern) {
    case MosaicPattern::RGGB: return AV_PIX_FMT_BAYER_RGGB8;
    case MosaicPattern::GRBG: return AV_PIX_FMT_BAYER_GRBG8;
    case MosaicPattern::GBRG: return AV_PIX_FMT_BAYER_GBRG8;
    case MosaicPattern::BGGR: return AV_PIX_FMT_BAYER_BGGR8;
    }
    return AV_PIX_FMT_BAYER_RGGB8;
}

// With 8 to 16 significant bits the extra low bits are shifted out, so at 12 bits 4095 gives 255,
// and an out-of-range 4096 gives 256, clamped to 255. With fewer bits the range is stretched
// linearly: at 6 bits 63 gives 255 and 32 gives 32 × 255 / 63 = 129.
template <class Sample> void ScaleRow(const uint8_t* in, uint8_t* out, size_t samples, int bits)
{
    const auto* s = reinterpret_cast<const Sample*>(in);
    if (bits >= 8) {
        const int shift = bits - 8;
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<uint8_t>(std::min<uint32_t>(uint32_t{s[i]} >> shift, 255u));
    } else {
        // Fewer than 8 significant bits: the largest sample becomes 255.
        const uint32_t largest = (1u << bits) - 1;
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<uint8_t>(std::min<uint32_t>(s[i], largest) * 255u / largest);
    }
}

}  // namespace

void ToEightBit(const DibView& frame, PackedDib& into)
{
    const PixelLayout& layout = frame.layout;
    // One byte per sample: 8 bits for mono or mosaic, 24 for three-sample colour.
    const uint32_t bitCount = 8 * layout.samplesPerPixel();
    // A buffer of any other shape is replaced; a failed allocation leaves `into` empty, which
    // forAvi turns into a NoMemory error.
    if (into.empty() || into.width() != frame.width || into.height() != frame.height ||
        into.bitCount() != bitCount) {
        into = AllocPackedDib(static_cast<uint32_t>(frame.width), frame.height, bitCount);
        if (into.empty())
            return;
        if (bitCount == 8)
            FillGreyPalette(into);
    }
    // The copy keeps the input's kind and mosaic pattern; only the sample size and significant
    // bits change.
    PixelLayout eight = layout;
    eight.bytesPerSample = 1;
    eight.significantBits = 8;
    into.setLayout(eight);
    const size_t samples = size_t(uint32_t(frame.width)) * layout.samplesPerPixel();
    for (int32_t y = 0; y < frame.height; ++y) {
        uint8_t* out = into.pixels() + size_t(y) * into.stride();
        if (layout.bytesPerSample == 2)
            ScaleRow<uint16_t>(frame.row(y), out, samples, layout.significantBits);
        else
            ScaleRow<uint8_t>(frame.row(y), out, samples, layout.significantBits);
    }
}

void ToEightBit(const PackedDib& frame, PackedDib& into) { ToEightBit(frame.view(), into); }

void MosaicDebayer::Into(const PackedDib& mosaic, PackedDib& colour)
{
    const int w = mosaic.width(), h = mosaic.height();
    // The scaler is rebuilt together with the buffer whenever size, bit count or pattern changes,
    // or when none exists yet; pattern_ records the pattern the current context was made for.
    if (colour.empty() || colour.width() != w || colour.height() != h || colour.bitCount() != 24 || !context_ ||
        pattern_ != mosaic.layout().pattern) {
        colour = AllocPackedDib(uint32_t(w), h, 24);
        if (colour.empty())
            throw RunError(ErrorKind::NoMemory, "a debayered crop");
        pattern_ = mosaic.layout().pattern;
        context_.reset(sws_getContext(w, h, BayerFormat(pattern_), w, h, AV_PIX_FMT_BGR24,
                                      SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr));
        if (!context_)
            throw RunError(ErrorKind::DecodeFrame, "no conversion from a Bayer mosaic to BGR24");
    }
    // Both pictures are bottom-up: read and write them from their top rows.
    const ptrdiff_t inStride = ptrdiff_t(mosaic.stride());
    const ptrdiff_t outStride = ptrdiff_t(colour.stride());
    // Each pointer starts at the last row in memory and steps back by a negative line size, so
    // sws_scale walks the picture from its top row.
    const uint8_t* in[4] = {mosaic.pixels() + (h - 1) * inStride, nullptr, nullptr, nullptr};
    uint8_t* out[4] = {colour.pixels() + (h - 1) * outStride, nullptr, nullptr, nullptr};
    const int inLines[4] = {-int(inStride), 0, 0, 0};
    const int outLines[4] = {-int(outStride), 0, 0, 0};
    sws_scale(context_.get(), in, inLines, 0, h, out, outLines);
}

OutputFile::OutputFile(std::string path, CodecChooser chooseCodec, OutputOptions options, KernelCopy kernelCopy)
    : path_(std::move(path)), chooseCodec_(std::move(chooseCodec)), options_(std::move(options)),
      kernelCopy_(std::move(kernelCopy))
{}

OutputFile::~OutputFile() = default;

const PackedDib& OutputFile::forAvi(const PackedDib& frame)
{
    const PixelLayout& layout = frame.layout();
    const PackedDib* eight = &frame;
    // Samples that are already one byte with 8 significant bits are used as they are; anything
    // else goes through eightBit_.
    if (layout.bytesPerSample != 1 || layout.significantBits != 8) {
        ToEightBit(frame, eightBit_);
        if (eightBit_.empty())
            throw RunError(ErrorKind::NoMemory, "an 8-bit copy of a crop");
        eight = &eightBit_;
    }
    // The returned reference points into the caller's frame or into this object's buffers, so it
    // holds only until the next frame.
    if (layout.kind != SampleKind::Mosaic || !options_.debayer)
        return *eight;

    debayer_.Into(*eight, colour_);
    return colour_;
}

bool OutputFile::open(const PixelLayout& layout)
{
    // The chooser is told 24 bits for colour and debayered mosaics, 8 otherwise; with no chooser
    // the AVI is written raw.
    const bool colour =
        layout.kind == SampleKind::Colour || (layout.kind == SampleKind::Mosaic && options_.debayer);
    const int32_t aviBits = colour ? 24 : 8;
    std::optional<std::string> choice =
        chooseCodec_ ? chooseCodec_(path_, aviBits) : std::optional<std::string>("raw");
    // A chooser that answers nothing cancels the output.
    if (!choice) {
        failure_ = FailureAt(WriterStep::Cancelled, path_);
        return false;
    }
    if (*choice == kSerCodecName && options_.serPath.empty()) {
        failure_ = FailureAt(WriterStep::CodecUnavailable, path_, 0, *choice);
        return false;
    }
    const std::optional<PictureFormat> pictures = PictureFormatNamed(*choice);
    if (pictures && options_.pictureFolder.empty()) {
        failure_ = FailureAt(WriterStep::CodecUnavailable, path_, 0, *choice);
        return false;
    }
    // Only the AVI path converts samples; SER and picture outputs keep the crops' own.
    keepsSamples_ = *choice == kSerCodecName || pictures;
    if (pictures) {
        file_ = std::make_unique<SequenceWriter>(options_.pictureFolder, *pictures);
    } else if (keepsSamples_) {
        file_ = std::make_unique<SerWriter>(options_.serPath, options_.capture, kernelCopy_);
    } else {
        // The name is captured by value, so CAVIFile's own chooser always answers with it.
        const std::string name = *choice;
        file_ = std::make_unique<CAVIFile>(
            path_, options_.framesPerSecond, -1, -1, [name](const std::string&, int32_t) { return name; },
            kernelCopy_);
    }
    return true;
}

bool OutputFile::AddWholeFrame(const DibView& frame, std::optional<int64_t> time)
{
    // The run has asked TakesWholeFrame; the file's own AddWholeFrame
    // refuses what it does not take.
    return file_ && file_->AddWholeFrame(frame, time);
}

bool OutputFile::AddFrame(const PackedDib& frame, std::optional<int64_t> time)
{
    // Nothing is written after any failure or for an empty frame; the writer is created at the
    // first frame, from that frame's layout.
    if (!IsOK() || frame.empty())
        return false;
    if (!file_ && !open(frame.layout()))
        return false;
    if (keepsSamples_)
        return file_->AddFrame(frame, time);
    // BGR24 frames go to the AVI without a copy.
    const PackedDib& written = frame.layout() == PixelLayout::Bgr24() ? frame : forAvi(frame);
    return file_->AddFrame(written, time);
}

}  // namespace tessavo
