/*
 * Writes a SER file one frame at a time. The first frame fixes the layout and size; setUp then
 * creates the file and writes the header. Each later frame is appended top row first, and the
 * header's frame count at offset 38 is rewritten after it, so the file reads as whole after every
 * frame. A failed frame write truncates the file back to the last whole frame. Complete, which the
 * destructor also calls, appends the trailer of times only when every frame had one, then closes
 * the file. fail keeps only the first failure.
 */
#include "video/ser/SerWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/ByteOrder.h"
#include "frame/RunError.h"
#include "video/ser/SerHeader.h"

namespace tessavo {

SerWriter::SerWriter(std::string path, CaptureFacts capture, KernelCopy kernelCopy)
    : path_(std::move(path)), capture_(std::move(capture)), copier_(std::move(kernelCopy))
{}

// A writer dropped without Complete still gets its trailer and is closed; the result is ignored
// here.
SerWriter::~SerWriter() { Complete(); }

// Only the first failure is kept, with the number of frames written by then. The call returns
// false so callers can return it directly.
bool SerWriter::fail(WriterStep step, const char* call, int error)
{
    if (!failure_)
        failure_ = FailureAt(step, path_, framesWritten_, call, error);
    return false;
}

bool SerWriter::writeAll(const uint8_t* data, size_t size)
{
    while (size > 0) {
        // EINTR retries, and short writes continue from where they stopped. A result of 0 counts
        // as failure even if errno is unchanged, which is why callers fall back to ENOSPC when
        // errno is 0.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool SerWriter::writeCount()
{
    uint8_t count[4];
    StoreLe32(count, framesWritten_);
    // pwrite leaves the file position unchanged, so frames keep appending at the end. Offset 38 is
    // where bytes() puts frameCount.
    return pwrite(fd_, count, sizeof count, 38) == ssize_t(sizeof count);
}

bool SerWriter::setUp(const PackedDib& frame)
{
    layout_ = frame.layout();
    width_ = frame.width();
    height_ = frame.height();
    SerHeader header;
    switch (layout_.kind) {
    case SampleKind::Mono: header.colourId = int32_t(SerColour::Mono); break;
    // This is the inverse of the reader's id − 8 mapping.
    case SampleKind::Mosaic: header.colourId = int32_t(SerColour::BayerRggb) + int32_t(layout_.pattern); break;
    case SampleKind::Colour: header.colourId = int32_t(SerColour::Bgr); break;
    }
    // The samples are written little-endian, and the reader here decides byte order from the
    // samples anyway.
    header.littleEndianFlag = 0;
    header.width = width_;
    header.height = height_;
    // The layout's significant bits become the header depth, so a measured 12-bit capture is
    // written as 12.
    header.pixelDepth = layout_.significantBits;
    header.observer = capture_.observer;
    header.instrument = capture_.instrument;
    header.telescope = capture_.telescope;
    header.dateTime = capture_.localTime.value_or(SerTicksNow(false));
    header.dateTimeUtc = capture_.utcTime.value_or(SerTicksNow(true));
    // An existing file is replaced. Mode 0666 is reduced by the umask.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return fail(WriterStep::Create, "open", errno);
    const auto bytes = header.bytes();
    // A header that cannot be written leaves no partial file, and fd_ stays -1.
    if (!writeAll(bytes.data(), bytes.size())) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        std::remove(path_.c_str());
        return fail(WriterStep::Header, "write", error);
    }
    // completeBytes_ marks the end of the last whole part and is the point that cutBack truncates
    // to.
    completeBytes_ = kSerHeaderSize;
    return true;
}

bool SerWriter::AddFrame(const PackedDib& frame, std::optional<int64_t> time)
{
    if (!IsOK() || frame.empty())
        return false;
    // Later frames must match the first frame's size and layout. A mismatch is refused without
    // recording a failure.
    if (fd_ >= 0 && (frame.width() != width_ || frame.height() != height_ || !(frame.layout() == layout_)))
        return false;
    // fd_ is -1 with frames already written only after Complete, so no frame is added once the
    // file is finished.
    if (fd_ < 0 && (framesWritten_ > 0 || !setUp(frame)))
        return false;
    // SER rows run top to bottom with no padding.
    const size_t rowBytes = size_t(uint32_t(width_)) * layout_.bytesPerPixel();
    rows_.resize(rowBytes * size_t(uint32_t(height_)));
    // Frame row y is written at row height − 1 − y; with height 480, row 0 is written last, as row
    // 479.
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(rows_.data() + size_t(height_ - 1 - y) * rowBytes, frame.view().row(y), rowBytes);
    if (!writeAll(rows_.data(), rows_.size())) {
        const int error = errno;
        cutBack();
        // A write that stopped without setting errno is reported as ENOSPC.
        return fail(WriterStep::Frame, "write", error ? error : ENOSPC);
    }
    return frameWritten(rows_.size(), time);
}

bool SerWriter::TakesWholeFrame(const DibView& frame) const
{
    // The bytes are written as they stand only when the frame is already top-down, matches the
    // layout and size, and has no row padding.
    return fd_ >= 0 && IsOK() && frame.pixels && frame.topDown && frame.layout == layout_ &&
           frame.width == width_ && frame.height == height_ &&
           frame.stride == size_t(uint32_t(width_)) * layout_.bytesPerPixel();
}

bool SerWriter::AddWholeFrame(const DibView& frame, std::optional<int64_t> time)
{
    if (!TakesWholeFrame(frame))
        return false;
    const size_t size = frame.stride * size_t(uint32_t(height_));
    const auto writeRest = [this](const uint8_t* bytes, size_t n) {
        return writeAll(bytes, n) ? 0 : (errno ? errno : ENOSPC);
    };
    MappedWrite written;
    // When MappingGuard places the pixels in a mapped file, copier_ writes them from that file;
    // otherwise they go through writeAll.
    if (const std::optional<MappingGuard::FileBytes> file = MappingGuard::Find(frame.pixels, size))
        written = copier_.Write(*file, frame.pixels, size, fd_, writeRest);
    else if (const int error = writeRest(frame.pixels, size))
        written = MappedWrite{MappedWrite::Failed, "write", error};
    if (written.outcome == MappedWrite::Written)
        return frameWritten(size, time);
    cutBack();
    // A lost input frame is not recorded as a failure, so the writer stays OK for the next frame.
    return written.outcome == MappedWrite::InputLost ? false
                                                     : fail(WriterStep::Frame, written.call, written.error);
}

void SerWriter::cutBack()
{
    // If truncation fails, the header's count still covers only the whole frames.
    if (ftruncate(fd_, off_t(completeBytes_)) != 0) {
        // The count still says what is whole; the tail is ignored by readers.
    }
    // The next frame goes where this one began.
    lseek(fd_, off_t(completeBytes_), SEEK_SET);
}

bool SerWriter::frameWritten(size_t size, std::optional<int64_t> time)
{
    // The count is raised before writeCount so that the header includes this frame.
    ++framesWritten_;
    completeBytes_ += size;
    if (!writeCount())
        return fail(WriterStep::Complete, "writing the frame count", errno);
    // A single untimed frame rules out the trailer for the whole file.
    allTimed_ = allTimed_ && time.has_value();
    if (time)
        times_.push_back(*time);
    return true;
}

bool SerWriter::Complete()
{
    if (fd_ < 0)
        return true;
    const bool wasOK = IsOK();
    // The trailer is written only while the writer is OK, every frame was timed and at least one
    // time was collected.
    if (wasOK && allTimed_ && !times_.empty()) {
        std::vector<uint8_t> trailer(8 * times_.size());
        for (size_t i = 0; i < times_.size(); ++i)
            StoreLe64(&trailer[8 * i], static_cast<uint64_t>(times_[i]));
        if (!writeAll(trailer.data(), trailer.size())) {
            const int error = errno;
            // Truncation drops any part of the trailer that was written.
            if (ftruncate(fd_, off_t(completeBytes_)) != 0) {
                // Without the trailer the frames still read whole.
            }
            fail(WriterStep::Complete, "writing the frame times", error ? error : ENOSPC);
        }
    }
    // A close failure is recorded only when nothing failed earlier.
    if (::close(fd_) != 0 && IsOK())
        fail(WriterStep::Complete, "close", errno);
    fd_ = -1;
    // False only when Complete itself failed; an earlier failure was already reported by the call
    // that met it.
    return !wasOK || IsOK();
}

}  // namespace tessavo
