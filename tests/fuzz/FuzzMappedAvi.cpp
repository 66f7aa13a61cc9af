// Uncompressed AVI captures through the reader the program opens them with:
// the bytes become a file (a memfd, opened by its /proc path), AviFrameSource
// reads it as a run does (the mapped reader, MappedRawAvi, for the layouts
// it serves: its index walk, the OpenDML indexes, palettes, top-down rows;
// rows hinted ahead, frames looked at in place), and every row of every
// frame is read. When the mapping serves the file,
// each position must be what FFmpeg's reading gives (AviDecoder, converted
// as AviFrameSource converts it): the same picture byte for byte, or the
// same damaged or skipped position, and the same count.
//
// Work per input is bounded: pictures of at most 2^16 pixels, at most 64
// positions.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "video/avi/AviDecoder.h"
#include "video/avi/AviFrameSource.h"
#include "video/avi/MappedRawAvi.h"
#include "video/ffmpeg/BgrFrameView.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using tessavo::DibView;
using tessavo::FrameState;
using tessavo::RunError;

using tessavo::fuzz::Check;

constexpr uint32_t kMaxPositions = 64;
constexpr int64_t kMaxPixels = int64_t{1} << 16;

/// One position of the stream: its picture's rows (bottom row first, no
/// padding), or what stood there instead.
struct Position {
    FrameState state = FrameState::Whole;
    std::vector<uint8_t> rows;
    bool operator==(const Position&) const = default;
};

/// Every byte of the view's rows, which reads each of them. A mosaic or a
/// deep capture keeps its own layout, so a row is as wide as the layout's
/// pixels make it.
std::vector<uint8_t> TightRows(const DibView& view)
{
    const size_t rowBytes = size_t(view.width) * view.layout.bytesPerPixel();
    Check(view.pixels && view.stride >= rowBytes, "the view covers its rows");
    std::vector<uint8_t> rows;
    rows.reserve(rowBytes * size_t(view.height));
    for (int32_t y = 0; y < view.height; ++y)
        rows.insert(rows.end(), view.row(y), view.row(y) + rowBytes);
    return rows;
}

/// The positions AviFrameSource gives, as a run reads them.
std::vector<Position> SourcePositions(const std::string& path, int32_t& width, int32_t& height)
{
    tessavo::AviFrameSource source(path, false);
    width = source.frameWidth();
    height = source.frameHeight();
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels)
        return {};
    source.OpenFrameDecoder();
    std::vector<Position> positions;
    for (uint32_t i = 0; i < source.frameCount() && i < kMaxPositions; ++i) {
        // As a run asks: the next frames' rows read ahead, a frame looked
        // at in place before it is read.
        source.willRead({i, 2, (height - 1) / 2, INT32_MAX});
        const std::optional<DibView> inPlace = source.frameInPlace(i);
        std::optional<std::vector<uint8_t>> inPlaceRows;
        if (inPlace)
            inPlaceRows = TightRows(*inPlace);
        const std::optional<DibView> frame = source.readFrame(i);
        const tessavo::FrameReport report = source.lastReport();
        if (frame) {
            Check(frame->width == width && frame->height == height, "a frame has the header's size");
            positions.push_back({FrameState::Whole, TightRows(*frame)});
            Check(!inPlaceRows || *inPlaceRows == positions.back().rows, "a frame in place is the frame read");
        } else if (report.state == FrameState::End) {
            break;
        } else {
            Check(report.state == FrameState::Damaged || report.state == FrameState::Skipped,
                  "a position without a picture says why");
            Check(report.state != FrameState::Damaged || report.facts.file == path,
                  "a damaged frame names the file");
            positions.push_back({report.state, {}});
        }
    }
    Check(!source.lastFrameLost(), "a file that never shrinks loses no frame");
    return positions;
}

/// The positions FFmpeg's reading gives, converted as AviFrameSource does.
std::vector<Position> FfmpegPositions(const std::string& path, size_t count)
{
    tessavo::AviDecoder decoder(path);
    tessavo::FramePtr picture(av_frame_alloc());
    Check(static_cast<bool>(picture), "a frame can be had");
    tessavo::BgrFrameView converter;
    tessavo::PackedDib converted;
    std::vector<Position> positions;
    while (positions.size() < count) {
        const tessavo::AviDecoder::Decoded d = decoder.next(*picture);
        if (d.kind == tessavo::AviDecoder::Decoded::End)
            break;
        if (d.kind == tessavo::AviDecoder::Decoded::Picture)
            positions.push_back({FrameState::Whole, TightRows(converter.view(*picture, converted))});
        else
            positions.push_back(
                {d.kind == tessavo::AviDecoder::Decoded::Damaged ? FrameState::Damaged : FrameState::Skipped, {}});
    }
    return positions;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);  // as the product runs it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tessavo::fuzz::MemoryFile file("fuzz.avi", data, size);
    const std::string path = file.path();
    int32_t width = 0, height = 0;
    std::vector<Position> served;
    try {
        served = SourcePositions(path, width, height);
    } catch (const RunError&) {
        return 0;  // FFmpeg's reading refused the file or failed in it: not the mapping's
    }
    if (served.empty())
        return 0;
    // The mapping opens the file anew: only a file it serves is compared.
    if (!tessavo::MappedRawAvi::Open(path, width, height))
        return 0;
    std::vector<Position> expected;
    try {
        expected = FfmpegPositions(path, served.size() + 1);
    } catch (const RunError&) {
        Check(false, "FFmpeg's reading fails on a file the mapping serves");
    }
    Check(expected.size() == served.size() || (served.size() == kMaxPositions && expected.size() > served.size()),
          "the mapping serves as many positions as FFmpeg reads");
    for (size_t i = 0; i < served.size(); ++i)
        Check(served[i] == expected[i], "each position served is FFmpeg's, byte for byte");
    return 0;
}
