/*
 * Reads a SER capture from a mapping of its file. The constructor parses and checks the header,
 * builds the PixelLayout from the colour ID, sizes rows and frames, and lets FindSerExtent decide
 * how many whole frames there are and whether a trailer follows. It then judges the byte order of
 * 16-bit samples from frame 0 before measuring depth, an order that matters because measureDepth
 * reads samples in the chosen order. readFrame and frameInPlace serve frames from the mapping;
 * readFrame copies big-endian or RGB frames into converted_. willRead forwards hints only for
 * frames left unconverted, and frameTime reads the trailer.
 */
#include "video/ser/SerReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/ByteOrder.h"
#include "frame/RunError.h"
#include "video/ser/SerExtent.h"

namespace tessavo {

namespace {

RunError OpenError(const std::string& path, std::string reason)
{
    return RunError::Input(ErrorKind::OpenInput, path, std::nullopt, std::move(reason));
}

/// Samples (width × height × samples of 16 bits) of one frame, as stored.
struct Samples16 {
    const uint8_t* bytes;
    size_t count;
    size_t perRow;
    uint32_t step;  ///< samples between horizontal neighbours of one colour
};

}  // namespace

// capture_ is built from path_, which works because path_ is declared before it and so is
// initialised first.
SerReader::SerReader(std::string path) : path_(std::move(path)), capture_(path_)
{
    const uint64_t fileSize = capture_.size();
    // A file shorter than the header cannot be parsed.
    if (fileSize < kSerHeaderSize)
        throw OpenError(path_, "shorter than a SER header (" + std::to_string(fileSize) + " bytes)");
    const std::optional<SerHeader> header = SerHeader::Parse(capture_.bytes());
    if (!header)
        throw OpenError(path_, "no SER signature (LUCAM-RECORDER)");
    header_ = *header;
    const int32_t id = header_.colourId;
    // The CYYM family (16 to 19) is rejected by name before the depth check, so its message names
    // the colour.
    if (id >= 16 && id <= 19)
        throw OpenError(path_, "colour ID " + std::to_string(id) + " (" + SerColourName(id) +
                                   "): mosaics of cyan, yellow and magenta are not read");
    if (header_.pixelDepth < 1 || header_.pixelDepth > 16)
        throw OpenError(path_,
                        "pixel depth " + std::to_string(header_.pixelDepth) + ": SER samples have 1 to 16 bits");
    // Depths 1 to 8 take one byte per sample and 9 to 16 take two; a 12-bit capture has 2-byte
    // samples with 12 significant bits.
    const auto bytes = static_cast<uint8_t>(header_.pixelDepth > 8 ? 2 : 1);
    const auto bits = static_cast<uint8_t>(header_.pixelDepth);
    switch (static_cast<SerColour>(id)) {
    case SerColour::Mono: layout_ = PixelLayout::Of(SampleKind::Mono, bytes, bits); break;
    case SerColour::BayerRggb:
    case SerColour::BayerGrbg:
    case SerColour::BayerGbrg:
    case SerColour::BayerBggr:
        // Bayer IDs 8 to 11 become MosaicPattern 0 to 3. The writer adds the pattern back onto
        // BayerRggb, so both depend on the same order.
        layout_ = PixelLayout::Of(SampleKind::Mosaic, bytes, bits, static_cast<MosaicPattern>(id - 8));
        break;
    // RGB shares BGR's layout; rgbOrder_ makes readFrame swap R and B into BGR.
    case SerColour::Rgb: rgbOrder_ = true; [[fallthrough]];
    case SerColour::Bgr: layout_ = PixelLayout::Of(SampleKind::Colour, bytes, bits); break;
    default: throw OpenError(path_, "unknown colour ID " + std::to_string(id));
    }
    // This check must come before the uint32_t casts below, which would turn negatives into huge
    // sizes.
    if (header_.width < 0 || header_.height < 0 || header_.frameCount < 0)
        throw OpenError(path_, "a negative width, height or frame count in the header");
    // For example, 640 wide colour with 2-byte samples gives 640 × 6 = 3840 row bytes, and 480
    // rows give 1843200 frame bytes.
    rowBytes_ = size_t(uint32_t(header_.width)) * layout_.bytesPerPixel();
    frameBytes_ = rowBytes_ * size_t(uint32_t(header_.height));
    // Zero width or height skips the size check. frameBytes_ is then 0, and FindSerExtent gives no
    // frames.
    if (header_.width > 0 && header_.height > 0 &&
        !DibDescribable(uint32_t(header_.width), header_.height, layout_.bitCount()))
        throw OpenError(path_, "frames of " + std::to_string(header_.width) + " × " +
                                   std::to_string(header_.height) + " pixels are too large");
    // The header's count is a claim like the others: the bytes after it
    // decide how many frames there are and whether times follow them.
    const SerExtent extent = FindSerExtent(capture_.bytes() + kSerHeaderSize, fileSize - kSerHeaderSize,
                                           frameBytes_, uint32_t(header_.frameCount));
    wholeFrames_ = extent.frames;
    hasTrailer_ = extent.trailer;
    // Only 2-byte samples have a byte order to choose. Without a whole frame there is nothing to
    // judge, and little-endian is assumed.
    bigEndian_ = layout_.bytesPerSample == 2 && wholeFrames_ > 0 && decideBigEndian();
    // Only a claimed 16 is measured. The layout's significant bits change only when fewer are
    // found, for example 12.
    if (header_.pixelDepth == 16 && wholeFrames_ > 0) {
        // With 100 whole frames only the first 8 are scanned; with 3, all 3.
        const uint32_t frames = std::min(wholeFrames_, kDepthFrames);
        const uint8_t bits = measureDepth(frames);
        if (bits < 16) {
            layout_.significantBits = bits;
            measuredDepth_ = MeasuredDepth{16, bits, frames};
        }
    }
}

uint8_t SerReader::measureDepth(uint32_t frames) const
{
    const uint8_t* samples = capture_.bytes() + kSerHeaderSize;
    // This is a count of 16-bit samples across the leading frames. The scan stops once a sample
    // sets bit 15, because 16 bits are then certain.
    const size_t count = size_t(frames) * frameBytes_ / 2;
    uint32_t largest = 0;
    for (size_t i = 0; i < count && largest < 0x8000; ++i)
        largest = std::max<uint32_t>(largest, bigEndian_ ? LoadBe16(samples + 2 * i) : LoadLe16(samples + 2 * i));
    // The scan starts at 9 bits. A largest sample of 4095 shifts to 0 first at 12, giving 12; one
    // of 300 gives 9.
    uint8_t bits = 9;
    while (bits < 16 && (largest >> bits) != 0)
        ++bits;
    return bits;
}

// This may exceed the whole frames; readFrame returns nullopt for the indices past them.
uint32_t SerReader::frameCount() const { return std::max(uint32_t(header_.frameCount), wholeFrames_); }

std::optional<HeaderUndercount> SerReader::headerUndercount() const
{
    // A header counting 100 with 120 whole frames gives {100, 120}; equal or fewer counts give
    // nothing.
    if (wholeFrames_ <= uint32_t(header_.frameCount))
        return std::nullopt;
    return HeaderUndercount{uint32_t(header_.frameCount), wholeFrames_};
}

bool SerReader::decideBigEndian() const
{
    const uint8_t* frame = capture_.bytes() + kSerHeaderSize;
    // Only frame 0 is examined.
    const size_t count = frameBytes_ / 2;
    if (header_.pixelDepth < 16) {
        // At depth 12 the limit is 4095. Bytes FF 0F read little-endian as 4095, which fits, and
        // big-endian as 65295, which does not. The loop ends once both orders have failed.
        const uint32_t limit = (1u << header_.pixelDepth) - 1;
        bool leFits = true, beFits = true;
        for (size_t i = 0; i < count && (leFits || beFits); ++i) {
            leFits = leFits && LoadLe16(frame + 2 * i) <= limit;
            beFits = beFits && LoadBe16(frame + 2 * i) <= limit;
        }
        // When exactly one order fits, it wins; otherwise the neighbour test below decides.
        if (leFits != beFits)
            return beFits;
    }
    // Read in the wrong order, the low byte's noise lands in the high byte:
    // neighbours then differ by hundreds of times more.
    const size_t perRow = rowBytes_ / 2;
    // Each sample is compared with the one samplesPerPixel samples before it in the same row,
    // never across the end of a row.
    const size_t step = layout_.samplesPerPixel();
    uint64_t leSteps = 0, beSteps = 0;
    for (size_t y = 0; y < size_t(uint32_t(header_.height)); ++y) {
        const uint8_t* row = frame + y * rowBytes_;
        for (size_t i = step; i < perRow; ++i) {
            leSteps += uint64_t(std::abs(int(LoadLe16(row + 2 * i)) - int(LoadLe16(row + 2 * (i - step)))));
            beSteps += uint64_t(std::abs(int(LoadBe16(row + 2 * i)) - int(LoadBe16(row + 2 * (i - step)))));
        }
    }
    // A tie gives false, which means little-endian.
    return beSteps < leSteps;
}

std::optional<DibView> SerReader::frameInPlace(uint32_t index) const
{
    // Frames that need conversion, and indices past the whole frames, have no view into the
    // mapping.
    if (bigEndian_ || rgbOrder_ || index >= wholeFrames_)
        return std::nullopt;
    const uint8_t* stored = capture_.look({kSerHeaderSize + uint64_t{index} * frameBytes_, frameBytes_});
    if (!stored)
        return std::nullopt;
    return DibView{stored, header_.width, header_.height, rowBytes_, layout_, true};
}

std::optional<DibView> SerReader::readFrame(uint32_t index)
{
    // The index is checked against the whole frames, not the header's count.
    if (index >= wholeFrames_)
        return std::nullopt;
    // A file cut since it was opened ends at its last whole frame.
    const uint8_t* stored = capture_.read({kSerHeaderSize + uint64_t{index} * frameBytes_, frameBytes_});
    if (!stored)
        return std::nullopt;
    DibView view{stored, header_.width, header_.height, rowBytes_, layout_, true};
    if (!bigEndian_ && !rgbOrder_)
        return view;
    // converted_ is reused by every call, so a converted view stays valid only until the next
    // readFrame.
    converted_.resize(frameBytes_);
    uint8_t* out = converted_.data();
    if (bigEndian_) {
        // Each 2-byte sample is swapped. stored then points at out, so the colour step below works
        // on the swapped bytes.
        for (size_t i = 0; i < frameBytes_; i += 2) {
            out[i] = stored[i + 1];
            out[i + 1] = stored[i];
        }
        stored = out;
    }
    // Each pixel goes through a small copy because stored may equal out after the swap. Six bytes
    // hold the largest pixel, three 2-byte samples.
    if (rgbOrder_) {
        const size_t sample = layout_.bytesPerSample;
        for (size_t i = 0; i < frameBytes_; i += 3 * sample) {
            uint8_t pixel[6];
            std::memcpy(pixel, stored + i, 3 * sample);
            std::memcpy(out + i, pixel + 2 * sample, sample);
            std::memcpy(out + i + sample, pixel + sample, sample);
            std::memcpy(out + i + 2 * sample, pixel, sample);
        }
    }
    // The view keeps its other fields and points at the converted bytes.
    view.pixels = out;
    return view;
}

void SerReader::willRead(const ReadHint& hint)
{
    // A converted frame is read whole, in order, as the mapping is read
    // without hints.
    if (bigEndian_ || rgbOrder_ || frameBytes_ == 0)
        return;
    // The read-ahead is created once, at the first hint that applies.
    if (!readAhead_)
        readAhead_.emplace(header_.height, rowBytes_, true);
    readAhead_->give(
        hint,
        [this](uint32_t index) -> std::optional<uint64_t> {
            // Frames past the whole frames have no offset, so the read-ahead skips them.
            if (index >= wholeFrames_)
                return std::nullopt;
            return kSerHeaderSize + uint64_t{index} * frameBytes_;
        },
        [this](ByteRange range) { capture_.expect(range); });
}

CaptureFacts SerReader::captureFacts() const
{
    return CaptureFacts{header_.observer, header_.instrument, header_.telescope, header_.dateTime,
                        header_.dateTimeUtc};
}

std::optional<int64_t> SerReader::frameTime(uint32_t index) const
{
    if (!hasTrailer_ || index >= wholeFrames_)
        return std::nullopt;
    // The trailer follows the last whole frame: it fits their count.
    const size_t at = kSerHeaderSize + size_t{wholeFrames_} * frameBytes_ + 8 * size_t{index};
    capture_.alsoRead(at + 8);
    return static_cast<int64_t>(LoadLe64(capture_.bytes() + at));
}

bool SerReader::lastFrameLost() const { return capture_.lastReadLost(); }

}  // namespace tessavo
