// SER captures: the bytes written to a memory file and opened by its path
// through the media backend, as the program opens an input (SerReader, by
// the signature): the header, the byte-order guess, the measured depth and
// the frames and trailer found in the bytes, all at open. Then every frame
// is read through the mapping in order, as a run reads it: viewed in place
// first, then read, every sample touched, its time taken.
//
// Work per input is bounded by the input: the frames read are the whole
// frames the file holds (a header's count past them ends at the first
// missing frame), each read once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "frame/PackedDib.h"
#include "frame/RunError.h"
#include "video/Media.h"
#include "video/ser/SerExtent.h"
#include "video/ser/SerHeader.h"
#include "video/ser/SerReader.h"

namespace {

using tessavo::DibView;
using tessavo::RunError;
using tessavo::SerReader;

using tessavo::fuzz::Check;

/// Every sample of the frame's rows; the sum keeps the reads.
uint32_t ReadRows(const DibView& view)
{
    uint32_t sum = 0;
    const size_t rowBytes = size_t(view.width) * view.layout.bytesPerPixel();
    for (int32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.row(y);
        for (size_t x = 0; x < rowBytes; ++x)
            sum += row[x];
    }
    return sum;
}

/// What open decided must fit the file: the frames and the trailer within
/// its bytes, a trailer's times plausible, a larger count said.
void CheckExtent(const SerReader& reader, size_t size)
{
    const tessavo::SerHeader& header = reader.header();
    const uint64_t frameBytes =
        uint64_t(uint32_t(header.width)) * uint32_t(header.height) * reader.layout().bytesPerPixel();
    const uint64_t frames = reader.wholeFrames();
    Check(frameBytes == 0 || frames <= (size - tessavo::kSerHeaderSize) / frameBytes,
          "the whole frames lie in the file");
    Check(reader.frameCount() >= frames && reader.frameCount() >= uint32_t(header.frameCount),
          "the count covers the header's and the file's frames");
    if (reader.hasTrailer()) {
        Check(frames > 0 && tessavo::kSerHeaderSize + frames * (frameBytes + 8) == size,
              "a trailer fits its frames exactly");
        for (uint32_t i = 0; i < frames; ++i) {
            const int64_t time = reader.frameTime(i).value_or(-1);
            Check(time == 0 || (time >= tessavo::kSerFirstTime && time < tessavo::kSerEndTime),
                  "a trailer's times are plausible");
        }
    } else {
        Check(!reader.frameTime(0), "no trailer, no times");
    }
    const auto undercount = reader.headerUndercount();
    Check(undercount.has_value() == (frames > uint32_t(header.frameCount)),
          "a header that counts too few is said");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the signature sends a file to this reader; other bytes go to FFmpeg.
    if (size < 14 || std::memcmp(data, tessavo::kSerSignature, 14) != 0)
        return -1;
    static const std::unique_ptr<tessavo::MediaBackend> media = tessavo::MakeMediaBackend();
    const tessavo::fuzz::MemoryFile file("fuzz.ser", data, size);
    std::unique_ptr<tessavo::VideoSource> source;
    try {
        source = media->OpenVideoSource(file.path());
    } catch (const RunError& e) {
        Check(e.facts().kind == tessavo::ErrorKind::OpenInput && !e.facts().reason.empty(), "a refusal says why");
        return 0;
    }
    auto* reader = dynamic_cast<SerReader*>(source.get());
    Check(reader != nullptr, "the signature opens our SER reader");
    CheckExtent(*reader, size);
    static volatile uint32_t sink;
    source->OpenFrameDecoder();
    source->willRead({0, 4, 0, INT32_MAX});
    uint32_t read = 0;
    for (uint32_t i = 0; i < source->frameCount(); ++i) {
        const std::optional<DibView> ahead = source->frameInPlace(i);
        const std::optional<DibView> frame = source->readFrame(i);
        if (!frame)
            break;
        Check(!source->lastFrameLost(), "a memory file never shrinks");
        Check(frame->width == source->frameWidth() && frame->height == source->frameHeight(),
              "a frame has the header's size");
        Check(!ahead || ahead->pixels == frame->pixels, "a frame in place is the frame read");
        sink = sink + ReadRows(*frame);
        (void)source->frameTime(i);
        ++read;
    }
    Check(read == reader->wholeFrames(), "every whole frame reads");
    return 0;
}
