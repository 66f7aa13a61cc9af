/*
 * Reads and writes SER captures. A SER file is a fixed header (a signature, 32-bit little-endian
 * fields, three 40-byte text fields and two 64-bit times), then packed top-to-bottom frames, then
 * an optional trailer of one 64-bit time per frame. SerReader maps the whole file read-only and
 * registers the mapping with MappingGuard so that a shrinking file is noticed. It derives the
 * layout, byte order and count of whole frames once, then hands out frames either in place or
 * converted to little-endian BGR in a reused buffer. SerWriter creates its file at the first frame
 * and rewrites the frame count after every frame, so the file always describes its whole frames.
 * It cuts back a partly written frame and appends the times trailer on Complete.
 */
#include "video/SerFile.h"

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

#include "frame/RunError.h"

namespace tessavo {

namespace {

constexpr size_t kTextSize = 40;
/// Seconds from 1 January of the year 1 to 1 January 1970.
constexpr int64_t kSecondsBeforeUnix = 62135596800;
// Times are counted in 100-nanosecond ticks, which is why SerTicksNow divides nanoseconds by 100.
constexpr int64_t kTicksPerSecond = 10000000;

// Assembles a little-endian value byte by byte, so the result depends neither on the host's byte
// order nor on alignment.
int32_t Read32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

// The low word comes first; each half passes through uint32_t so that its sign does not spread
// into the upper bits.
int64_t Read64(const uint8_t* p)
{
    return static_cast<int64_t>(uint64_t(uint32_t(Read32(p))) | uint64_t(uint32_t(Read32(p + 4))) << 32);
}

void Write32(uint8_t* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Write64(uint8_t* p, int64_t value)
{
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

/// A text field: up to its first NUL, trailing blanks dropped.
std::string ReadText(const uint8_t* p)
{
    // Stops at the first NUL or at the field's end, then drops trailing spaces, so a field holding
    // "ABC  " reads as "ABC".
    size_t n = 0;
    while (n < kTextSize && p[n] != 0)
        ++n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Copies at most 40 bytes and adds no NUL; the rest of the field keeps the zeros of the header
// array built in bytes().
void WriteText(uint8_t* p, const std::string& text)
{
    std::memcpy(p, text.data(), std::min(text.size(), kTextSize));
}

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

// One 16-bit sample read as stored little-endian (Le) or big-endian (Be); decideBigEndian compares
// the two readings.
uint16_t Le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t Be(const uint8_t* p) { return static_cast<uint16_t>(p[1] | p[0] << 8); }

}  // namespace

// Each field goes to a fixed offset: the 14-byte signature, then seven 32-bit fields from byte 14
// to byte 41, the text fields at 42, 82 and 122, and the two times at 162 and 170.
std::array<uint8_t, kSerHeaderSize> SerHeader::bytes() const
{
    std::array<uint8_t, kSerHeaderSize> b{};
    std::memcpy(b.data(), kSerSignature, 14);
    Write32(&b[14], luId);
    Write32(&b[18], colourId);
    Write32(&b[22], littleEndianFlag);
    Write32(&b[26], width);
    Write32(&b[30], height);
    Write32(&b[34], pixelDepth);
    Write32(&b[38], frameCount);
    WriteText(&b[42], observer);
    WriteText(&b[82], instrument);
    WriteText(&b[122], telescope);
    Write64(&b[162], dateTime);
    Write64(&b[170], dateTimeUtc);
    return b;
}

std::optional<SerHeader> SerHeader::Parse(const uint8_t* b)
{
    // The caller must supply at least kSerHeaderSize bytes. Only the signature is checked here;
    // values such as a negative width are left for SerReader to refuse.
    if (std::memcmp(b, kSerSignature, 14) != 0)
        return std::nullopt;
    SerHeader h;
    h.luId = Read32(&b[14]);
    h.colourId = Read32(&b[18]);
    h.littleEndianFlag = Read32(&b[22]);
    h.width = Read32(&b[26]);
    h.height = Read32(&b[30]);
    h.pixelDepth = Read32(&b[34]);
    h.frameCount = Read32(&b[38]);
    h.observer = ReadText(&b[42]);
    h.instrument = ReadText(&b[82]);
    h.telescope = ReadText(&b[122]);
    h.dateTime = Read64(&b[162]);
    h.dateTimeUtc = Read64(&b[170]);
    return h;
}

std::string SerColourName(int32_t colourId)
{
    switch (static_cast<SerColour>(colourId)) {
    case SerColour::Mono: return "MONO";
    case SerColour::BayerRggb: return "BAYER_RGGB";
    case SerColour::BayerGrbg: return "BAYER_GRBG";
    case SerColour::BayerGbrg: return "BAYER_GBRG";
    case SerColour::BayerBggr: return "BAYER_BGGR";
    case SerColour::BayerCyym: return "BAYER_CYYM";
    case SerColour::BayerYcmy: return "BAYER_YCMY";
    case SerColour::BayerYmcy: return "BAYER_YMCY";
    case SerColour::BayerMyyc: return "BAYER_MYYC";
    case SerColour::Rgb: return "RGB";
    case SerColour::Bgr: return "BGR";
    }
    // An ID outside the enumeration is shown as its number.
    return std::to_string(colourId);
}

int64_t SerTicksNow(bool utc)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t seconds = now.tv_sec;
    // Local time adds the zone's offset from UTC, so the same instant gives two different tick
    // counts.
    if (!utc) {
        tm local{};
        const time_t t = now.tv_sec;
        if (localtime_r(&t, &local))
            seconds += local.tm_gmtoff;
    }
    // Seconds since the start of the year 1, in ticks, plus the sub-second part: at the Unix epoch
    // with 0 ns, the result is 62135596800 × 10000000 ticks.
    return (seconds + kSecondsBeforeUnix) * kTicksPerSecond + now.tv_nsec / 100;
}

bool LooksLikeSer(const std::string& path)
{
    // The extension is compared case-insensitively, so "A.SER" counts. Any other file counts only
    // if its first 14 bytes match the signature; a shorter file fails the read.
    if (path.size() >= 4) {
        std::string end = path.substr(path.size() - 4);
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
        if (end == ".ser")
            return true;
    }
    std::ifstream file(path, std::ios::binary);
    char start[14] = {};
    return file.read(start, sizeof start) && std::memcmp(start, kSerSignature, 14) == 0;
}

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
    // errno is saved before any later call can change it.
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
        // Every error from here on throws through the catch below, which releases the watch, the
        // mapping and the descriptor, in that order.
        if (!watch_.watching())
            throw OpenError(path_, "too many captures are open at once");
        const std::optional<SerHeader> header = SerHeader::Parse(map_);
        if (!header)
            throw OpenError(path_, "no SER signature (LUCAM-RECORDER)");
        header_ = *header;
        const int32_t id = header_.colourId;
        // IDs 16 to 19 are refused before the general switch, with the name SerColourName gives
        // them.
        if (id >= 16 && id <= 19)
            throw OpenError(path_, "colour ID " + std::to_string(id) + " (" + SerColourName(id) +
                                       "): mosaics of cyan, yellow and magenta are not read");
        if (header_.pixelDepth < 1 || header_.pixelDepth > 16)
            throw OpenError(path_, "pixel depth " + std::to_string(header_.pixelDepth) +
                                       ": SER samples have 1 to 16 bits");
        // Depths up to 8 take one byte per sample and 9 to 16 take two; the depth itself becomes
        // the significant bits.
        const auto bytes = static_cast<uint8_t>(header_.pixelDepth > 8 ? 2 : 1);
        const auto bits = static_cast<uint8_t>(header_.pixelDepth);
        switch (static_cast<SerColour>(id)) {
        case SerColour::Mono: layout_ = PixelLayout::Of(SampleKind::Mono, bytes, bits); break;
        case SerColour::BayerRggb:
        case SerColour::BayerGrbg:
        case SerColour::BayerGbrg:
        case SerColour::BayerBggr:
            // The four Bayer IDs are consecutive and map to MosaicPattern by subtracting 8;
            // SerWriter::setUp goes back by adding the pattern to BayerRggb.
            layout_ = PixelLayout::Of(SampleKind::Mosaic, bytes, bits, static_cast<MosaicPattern>(id - 8));
            break;
        // RGB files share BGR's colour layout and are marked for reordering in readFrame.
        case SerColour::Rgb: rgbOrder_ = true; [[fallthrough]];
        case SerColour::Bgr: layout_ = PixelLayout::Of(SampleKind::Colour, bytes, bits); break;
        default: throw OpenError(path_, "unknown colour ID " + std::to_string(id));
        }
        if (header_.width < 0 || header_.height < 0 || header_.frameCount < 0)
            throw OpenError(path_, "a negative width, height or frame count in the header");
        rowBytes_ = size_t(uint32_t(header_.width)) * layout_.bytesPerPixel();
        frameBytes_ = rowBytes_ * size_t(uint32_t(header_.height));
        // Frames with zero width or height skip this check; they leave frameBytes_ at 0 and hence
        // no whole frames.
        if (header_.width > 0 && header_.height > 0 &&
            !DibDescribable(uint32_t(header_.width), header_.height, layout_.bitCount()))
            throw OpenError(path_, "frames of " + std::to_string(header_.width) + " × " +
                                       std::to_string(header_.height) + " pixels are too large");
        const uint64_t data = fileSize - kSerHeaderSize;
        const uint64_t promised = uint64_t(uint32_t(header_.frameCount));
        // Whole frames are the smaller of the header's count and what the data holds: a header
        // promising 100 frames of 1000 bytes over 50500 bytes of data gives 50.
        wholeFrames_ =
            frameBytes_ == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(promised, data / frameBytes_));
        // Times are read only when every promised frame is present and 8 more bytes per frame
        // follow: 100 frames of 1000 bytes need at least 100800 bytes of data.
        hasTrailer_ = frameBytes_ != 0 && wholeFrames_ == promised && promised > 0 &&
                      data >= promised * frameBytes_ + 8 * promised;
        // Byte order is decided from the first frame alone, and only for two-byte samples.
        bigEndian_ = layout_.bytesPerSample == 2 && wholeFrames_ > 0 && decideBigEndian();
    } catch (...) {
        // The watch is dropped before munmap, so it no longer names a range that is being
        // unmapped.
        watch_ = MappingGuard::Watch();
        munmap(const_cast<uint8_t*>(map_), mapSize_);
        map_ = nullptr;
        ::close(fd_);
        throw;
    }
}

// Releases resources in the same order as the constructor's failure path: the watch, the mapping,
// then the descriptor.
SerReader::~SerReader()
{
    watch_ = MappingGuard::Watch();
    if (map_)
        munmap(const_cast<uint8_t*>(map_), mapSize_);
    if (fd_ >= 0)
        ::close(fd_);
}

// This is the header's promised count, which can exceed the whole frames the file holds
// (wholeFrames_).
uint32_t SerReader::frameCount() const { return static_cast<uint32_t>(header_.frameCount); }

bool SerReader::decideBigEndian() const
{
    const uint8_t* frame = map_ + kSerHeaderSize;
    const size_t count = frameBytes_ / 2;
    // Below 16 bits, a reading that puts any sample above the largest value is wrong. At 12 bits
    // the limit is 4095; stored bytes 0x10 0x00 read as 16 little-endian and 4096 big-endian, so
    // only little-endian fits. The loop stops once both readings fail, and only a decisive result
    // is returned.
    if (header_.pixelDepth < 16) {
        const uint32_t limit = (1u << header_.pixelDepth) - 1;
        bool leFits = true, beFits = true;
        for (size_t i = 0; i < count && (leFits || beFits); ++i) {
            leFits = leFits && Le(frame + 2 * i) <= limit;
            beFits = beFits && Be(frame + 2 * i) <= limit;
        }
        if (leFits != beFits)
            return beFits;
    }
    // Read in the wrong order, the low byte's noise lands in the high byte:
    // neighbours then differ by hundreds of times more.
    const size_t perRow = rowBytes_ / 2;
    const size_t step = layout_.samplesPerPixel();
    // Otherwise the differences between same-colour neighbours, `step` samples apart, are summed
    // over the first frame, and the smoother reading wins; a tie keeps little-endian.
    uint64_t leSteps = 0, beSteps = 0;
    for (size_t y = 0; y < size_t(uint32_t(header_.height)); ++y) {
        const uint8_t* row = frame + y * rowBytes_;
        for (size_t i = step; i < perRow; ++i) {
            leSteps += uint64_t(std::abs(int(Le(row + 2 * i)) - int(Le(row + 2 * (i - step)))));
            beSteps += uint64_t(std::abs(int(Be(row + 2 * i)) - int(Be(row + 2 * (i - step)))));
        }
    }
    return beSteps < leSteps;
}

std::optional<DibView> SerReader::frameInPlace(uint32_t index) const
{
    // A frame is shared in place only when its stored bytes are already the delivered form
    // (little-endian, BGR order), it is whole, and the file has not shrunk.
    if (bigEndian_ || rgbOrder_ || index >= wholeFrames_ || watch_.shrunk())
        return std::nullopt;
    const size_t at = kSerHeaderSize + size_t{index} * frameBytes_;
    // The file's current size is checked again, since the file may have been cut after it was
    // mapped.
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
        // Pages are released only in pieces of at least kMappingPieceLetGo bytes, ending at the
        // page boundary at or below this frame's start.
        if (to >= droppedTo_ + kMappingPieceLetGo) {
            madvise(const_cast<uint8_t*>(map_) + droppedTo_, to - droppedTo_, MADV_DONTNEED);
            droppedTo_ = to;
        }
    }
    // A file cut since it was opened ends at its last whole frame.
    if (!FileHolds(fd_, at + frameBytes_))
        return std::nullopt;
    // This hook runs after the size check and before the frame's bytes are touched.
    if (afterSizeCheck)
        afterSizeCheck(index);
    // lastEnd_ records how far the delivered data reaches, for lastFrameLost.
    lastEnd_ = at + frameBytes_;
    const uint8_t* stored = map_ + at;
    DibView view{stored, header_.width, header_.height, rowBytes_, layout_, true};
    if (!bigEndian_ && !rgbOrder_)
        return view;
    // Converted frames go into the reused converted_, so the returned view stays valid only until
    // the next readFrame.
    converted_.resize(frameBytes_);
    uint8_t* out = converted_.data();
    if (bigEndian_) {
        // Swaps the two bytes of every sample; an RGB reorder after this reads from the swapped
        // copy.
        for (size_t i = 0; i < frameBytes_; i += 2) {
            out[i] = stored[i + 1];
            out[i + 1] = stored[i];
        }
        stored = out;
    }
    if (rgbOrder_) {
        const size_t sample = layout_.bytesPerSample;
        // Each pixel is copied aside before its first and third samples trade places, since input
        // and output can be the same buffer; pixel[6] holds three two-byte samples.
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
    // The trailer starts after the header's promised count of frames, with eight bytes per frame;
    // hasTrailer_ holds only when that count and the data agree.
    const size_t at = kSerHeaderSize + size_t(uint32_t(header_.frameCount)) * frameBytes_ + 8 * size_t{index};
    // Reading a time extends lastEnd_, so a shrink over the trailer also counts as a lost frame.
    lastEnd_ = std::max<uint64_t>(lastEnd_, at + 8);
    return Read64(map_ + at);
}

bool SerReader::lastFrameLost() const
{
    // Only a page up to the frame's end matters: a frame summed ahead may
    // have met the shrink after it.
    return lastEnd_ > 0 && (watch_.zeroedBefore(map_ + lastEnd_) || !FileHolds(fd_, lastEnd_));
}

SerWriter::SerWriter(std::string path, CaptureFacts capture, KernelCopy kernelCopy)
    : path_(std::move(path)), capture_(std::move(capture)), copier_(std::move(kernelCopy))
{}

SerWriter::~SerWriter() { Complete(); }

// Only the first failure is kept; later calls still return false.
bool SerWriter::fail(WriterStep step, const char* call, int error)
{
    if (!failure_)
        failure_ = FailureAt(step, path_, framesWritten_, call, std::strerror(error));
    return false;
}

// Loops over short writes and retries on EINTR; a zero-byte write ends in failure, leaving errno
// as the last call set it.
bool SerWriter::writeAll(const uint8_t* data, size_t size)
{
    while (size > 0) {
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
    Write32(count, static_cast<int32_t>(framesWritten_));
    // Rewrites only the frame-count field at header offset 38, without moving the file position
    // the frame writes use.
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
    case SampleKind::Mosaic: header.colourId = int32_t(SerColour::BayerRggb) + int32_t(layout_.pattern); break;
    case SampleKind::Colour: header.colourId = int32_t(SerColour::Bgr); break;
    }
    header.littleEndianFlag = 0;
    header.width = width_;
    header.height = height_;
    header.pixelDepth = layout_.significantBits;
    header.observer = capture_.observer;
    header.instrument = capture_.instrument;
    header.telescope = capture_.telescope;
    // Capture times from the input are kept; missing ones become the current time.
    header.dateTime = capture_.localTime.value_or(SerTicksNow(false));
    header.dateTimeUtc = capture_.utcTime.value_or(SerTicksNow(true));
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return fail(WriterStep::Create, "open", errno);
    const auto bytes = header.bytes();
    if (!writeAll(bytes.data(), bytes.size())) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        // A file holding only part of a header is removed rather than left behind.
        std::remove(path_.c_str());
        return fail(WriterStep::Header, "write", error);
    }
    // completeBytes_ marks the end of the last whole frame, the point cutBack returns to.
    completeBytes_ = kSerHeaderSize;
    return true;
}

bool SerWriter::AddFrame(const PackedDib& frame, int32_t /*rate*/, int32_t /*bitCount*/)
{
    // The pending time is taken and cleared on every call, even when the frame is then refused.
    const std::optional<int64_t> time = nextTime_;
    nextTime_.reset();
    if (!IsOK() || frame.empty())
        return false;
    // Every frame after the first must match the first frame's size and layout.
    if (fd_ >= 0 && (frame.width() != width_ || frame.height() != height_ || !(frame.layout() == layout_)))
        return false;
    // When frames were written but no descriptor is open, Complete has closed the file and further
    // frames are refused; otherwise the first frame creates the file.
    if (fd_ < 0 && (framesWritten_ > 0 || !setUp(frame)))
        return false;
    // SER rows run top to bottom with no padding.
    const size_t rowBytes = size_t(uint32_t(width_)) * layout_.bytesPerPixel();
    rows_.resize(rowBytes * size_t(uint32_t(height_)));
    // Picture row y goes to SER row height − 1 − y: with 3 rows, row 0 becomes the last.
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(rows_.data() + size_t(height_ - 1 - y) * rowBytes, frame.view().row(y), rowBytes);
    if (!writeAll(rows_.data(), rows_.size())) {
        const int error = errno;
        cutBack();
        // A failed write that left errno at 0 is reported as ENOSPC.
        return fail(WriterStep::Frame, "write", error ? error : ENOSPC);
    }
    return frameWritten(rows_.size(), time);
}

bool SerWriter::TakesWholeFrame(const DibView& frame) const
{
    // Only a top-down view with the file's exact size, layout and unpadded rows can be appended
    // byte for byte.
    return fd_ >= 0 && IsOK() && frame.pixels && frame.topDown && frame.layout == layout_ &&
           frame.width == width_ && frame.height == height_ &&
           frame.stride == size_t(uint32_t(width_)) * layout_.bytesPerPixel();
}

bool SerWriter::AddWholeFrame(const DibView& frame, int32_t /*rate*/)
{
    const std::optional<int64_t> time = nextTime_;
    nextTime_.reset();
    if (!TakesWholeFrame(frame))
        return false;
    const size_t size = frame.stride * size_t(uint32_t(height_));
    const auto writeRest = [this](const uint8_t* bytes, size_t n) {
        return writeAll(bytes, n) ? 0 : (errno ? errno : ENOSPC);
    };
    MappedWrite written;
    // A frame inside a watched mapping is copied by the kernel from its input file; any other
    // memory is written through writeRest.
    if (const std::optional<MappingGuard::FileBytes> file = MappingGuard::Find(frame.pixels, size))
        written = copier_.Write(*file, frame.pixels, size, fd_, writeRest);
    else if (const int error = writeRest(frame.pixels, size))
        written = MappedWrite{MappedWrite::Failed, "write", error};
    if (written.outcome == MappedWrite::Written)
        return frameWritten(size, time);
    cutBack();
    // A lost input returns false without recording a failure on this writer; any other outcome is
    // recorded.
    return written.outcome == MappedWrite::InputLost ? false
                                                     : fail(WriterStep::Frame, written.call, written.error);
}

void SerWriter::cutBack()
{
    if (ftruncate(fd_, off_t(completeBytes_)) != 0) {
        // The count still says what is whole; the tail is ignored by readers.
    }
    // The next frame goes where this one began.
    lseek(fd_, off_t(completeBytes_), SEEK_SET);
}

bool SerWriter::frameWritten(size_t size, std::optional<int64_t> time)
{
    // Because the count is rewritten after every frame, a run stopped midway leaves a header that
    // counts exactly the whole frames.
    ++framesWritten_;
    completeBytes_ += size;
    if (!writeCount())
        return fail(WriterStep::Complete, "writing the frame count", errno);
    // Times are kept only while every frame has had one; a single untimed frame drops the trailer.
    allTimed_ = allTimed_ && time.has_value();
    if (time)
        times_.push_back(*time);
    return true;
}

bool SerWriter::Complete()
{
    // A file never opened, or already completed, needs nothing, so the destructor's call is then
    // harmless.
    if (fd_ < 0)
        return true;
    const bool wasOK = IsOK();
    // The trailer is written only if the writer had not failed, every frame was timed, and at
    // least one frame was written.
    if (wasOK && allTimed_ && !times_.empty()) {
        std::vector<uint8_t> trailer(8 * times_.size());
        for (size_t i = 0; i < times_.size(); ++i)
            Write64(&trailer[8 * i], times_[i]);
        if (!writeAll(trailer.data(), trailer.size())) {
            const int error = errno;
            if (ftruncate(fd_, off_t(completeBytes_)) != 0) {
                // Without the trailer the frames still read whole.
            }
            fail(WriterStep::Complete, "writing the frame times", error ? error : ENOSPC);
        }
    }
    if (::close(fd_) != 0 && IsOK())
        fail(WriterStep::Complete, "close", errno);
    fd_ = -1;
    // Returns false only when Complete itself added the failure; a writer that had already failed
    // returns true, and its failure stays in failure().
    return !wasOK || IsOK();
}

}  // namespace tessavo
