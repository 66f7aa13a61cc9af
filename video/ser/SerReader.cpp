#include "video/ser/SerReader.h"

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

SerReader::SerReader(std::string path) : path_(std::move(path))
{
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw OpenError(path_, std::strerror(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw OpenError(path_, std::strerror(error));
    }
    const auto fileSize = static_cast<uint64_t>(info.st_size);
    if (fileSize < kSerHeaderSize) {
        ::close(fd);
        throw OpenError(path_, "shorter than a SER header (" + std::to_string(fileSize) + " bytes)");
    }
    void* map = mmap(nullptr, static_cast<size_t>(fileSize), PROT_READ, MAP_PRIVATE, fd, 0);
    const int mapError = errno;
    if (map == MAP_FAILED) {
        ::close(fd);
        throw OpenError(path_, std::string("mmap: ") + std::strerror(mapError));
    }
    fd_ = fd;
    map_ = static_cast<const uint8_t*>(map);
    mapSize_ = static_cast<size_t>(fileSize);
    madvise(map, mapSize_, MADV_SEQUENTIAL);
    // The descriptor goes with the watch: a whole frame written to a SER
    // file is copied from this file by the kernel (SerWriter).
    watch_ = MappingGuard::Add(map_, mapSize_, fd_);

    try {
        if (!watch_.watching())
            throw OpenError(path_, "too many captures are open at once");
        const std::optional<SerHeader> header = SerHeader::Parse(map_);
        if (!header)
            throw OpenError(path_, "no SER signature (LUCAM-RECORDER)");
        header_ = *header;
        const int32_t id = header_.colourId;
        if (id >= 16 && id <= 19)
            throw OpenError(path_, "colour ID " + std::to_string(id) + " (" + SerColourName(id) +
                                       "): mosaics of cyan, yellow and magenta are not read");
        if (header_.pixelDepth < 1 || header_.pixelDepth > 16)
            throw OpenError(path_, "pixel depth " + std::to_string(header_.pixelDepth) +
                                       ": SER samples have 1 to 16 bits");
        const auto bytes = static_cast<uint8_t>(header_.pixelDepth > 8 ? 2 : 1);
        const auto bits = static_cast<uint8_t>(header_.pixelDepth);
        switch (static_cast<SerColour>(id)) {
        case SerColour::Mono: layout_ = PixelLayout::Of(SampleKind::Mono, bytes, bits); break;
        case SerColour::BayerRggb:
        case SerColour::BayerGrbg:
        case SerColour::BayerGbrg:
        case SerColour::BayerBggr:
            layout_ = PixelLayout::Of(SampleKind::Mosaic, bytes, bits, static_cast<MosaicPattern>(id - 8));
            break;
        case SerColour::Rgb: rgbOrder_ = true; [[fallthrough]];
        case SerColour::Bgr: layout_ = PixelLayout::Of(SampleKind::Colour, bytes, bits); break;
        default: throw OpenError(path_, "unknown colour ID " + std::to_string(id));
        }
        if (header_.width < 0 || header_.height < 0 || header_.frameCount < 0)
            throw OpenError(path_, "a negative width, height or frame count in the header");
        rowBytes_ = size_t(uint32_t(header_.width)) * layout_.bytesPerPixel();
        frameBytes_ = rowBytes_ * size_t(uint32_t(header_.height));
        if (header_.width > 0 && header_.height > 0 &&
            !DibDescribable(uint32_t(header_.width), header_.height, layout_.bitCount()))
            throw OpenError(path_, "frames of " + std::to_string(header_.width) + " × " +
                                       std::to_string(header_.height) + " pixels are too large");
        const uint64_t data = fileSize - kSerHeaderSize;
        const uint64_t promised = uint64_t(uint32_t(header_.frameCount));
        wholeFrames_ =
            frameBytes_ == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(promised, data / frameBytes_));
        hasTrailer_ = frameBytes_ != 0 && wholeFrames_ == promised && promised > 0 &&
                      data >= promised * frameBytes_ + 8 * promised;
        bigEndian_ = layout_.bytesPerSample == 2 && wholeFrames_ > 0 && decideBigEndian();
    } catch (...) {
        watch_ = MappingGuard::Watch();
        munmap(const_cast<uint8_t*>(map_), mapSize_);
        map_ = nullptr;
        ::close(fd_);
        throw;
    }
}

SerReader::~SerReader()
{
    watch_ = MappingGuard::Watch();
    if (map_)
        munmap(const_cast<uint8_t*>(map_), mapSize_);
    if (fd_ >= 0)
        ::close(fd_);
}

uint32_t SerReader::frameCount() const { return static_cast<uint32_t>(header_.frameCount); }

bool SerReader::decideBigEndian() const
{
    const uint8_t* frame = map_ + kSerHeaderSize;
    const size_t count = frameBytes_ / 2;
    if (header_.pixelDepth < 16) {
        const uint32_t limit = (1u << header_.pixelDepth) - 1;
        bool leFits = true, beFits = true;
        for (size_t i = 0; i < count && (leFits || beFits); ++i) {
            leFits = leFits && LoadLe16(frame + 2 * i) <= limit;
            beFits = beFits && LoadBe16(frame + 2 * i) <= limit;
        }
        if (leFits != beFits)
            return beFits;
    }
    // Read in the wrong order, the low byte's noise lands in the high byte:
    // neighbours then differ by hundreds of times more.
    const size_t perRow = rowBytes_ / 2;
    const size_t step = layout_.samplesPerPixel();
    uint64_t leSteps = 0, beSteps = 0;
    for (size_t y = 0; y < size_t(uint32_t(header_.height)); ++y) {
        const uint8_t* row = frame + y * rowBytes_;
        for (size_t i = step; i < perRow; ++i) {
            leSteps += uint64_t(std::abs(int(LoadLe16(row + 2 * i)) - int(LoadLe16(row + 2 * (i - step)))));
            beSteps += uint64_t(std::abs(int(LoadBe16(row + 2 * i)) - int(LoadBe16(row + 2 * (i - step)))));
        }
    }
    return beSteps < leSteps;
}

std::optional<DibView> SerReader::frameInPlace(uint32_t index) const
{
    if (bigEndian_ || rgbOrder_ || index >= wholeFrames_ || watch_.shrunk())
        return std::nullopt;
    const size_t at = kSerHeaderSize + size_t{index} * frameBytes_;
    if (!FileHolds(fd_, at + frameBytes_))
        return std::nullopt;
    return DibView{map_ + at, header_.width, header_.height, rowBytes_, layout_, true};
}

std::optional<DibView> SerReader::readFrame(uint32_t index)
{
    if (index >= wholeFrames_ || watch_.shrunk())
        return std::nullopt;
    const size_t at = kSerHeaderSize + size_t{index} * frameBytes_;
    if (index > 0) {
        // The earlier frames' pages leave this process's mapping (they stay
        // in the page cache): resident memory then holds about one frame
        // and a piece, whatever the length of the capture. Without this a
        // run's peak resident memory grew with the file: 472 MiB for 2000
        // frames of 640 × 480.
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t to = at / page * page;
        if (to >= droppedTo_ + kMappingPieceLetGo) {
            madvise(const_cast<uint8_t*>(map_) + droppedTo_, to - droppedTo_, MADV_DONTNEED);
            droppedTo_ = to;
        }
    }
    // A file cut since it was opened ends at its last whole frame.
    if (!FileHolds(fd_, at + frameBytes_))
        return std::nullopt;
    if (afterSizeCheck)
        afterSizeCheck(index);
    lastEnd_ = at + frameBytes_;
    const uint8_t* stored = map_ + at;
    DibView view{stored, header_.width, header_.height, rowBytes_, layout_, true};
    if (!bigEndian_ && !rgbOrder_)
        return view;
    converted_.resize(frameBytes_);
    uint8_t* out = converted_.data();
    if (bigEndian_) {
        for (size_t i = 0; i < frameBytes_; i += 2) {
            out[i] = stored[i + 1];
            out[i + 1] = stored[i];
        }
        stored = out;
    }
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
    view.pixels = out;
    return view;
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
    const size_t at = kSerHeaderSize + size_t(uint32_t(header_.frameCount)) * frameBytes_ + 8 * size_t{index};
    lastEnd_ = std::max<uint64_t>(lastEnd_, at + 8);
    return static_cast<int64_t>(LoadLe64(map_ + at));
}

bool SerReader::lastFrameLost() const
{
    // Only a page up to the frame's end matters: a frame summed ahead may
    // have met the shrink after it.
    return lastEnd_ > 0 && (watch_.zeroedBefore(map_ + lastEnd_) || !FileHolds(fd_, lastEnd_));
}

}  // namespace tessavo
