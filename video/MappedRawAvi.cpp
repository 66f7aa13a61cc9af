#include "video/MappedRawAvi.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessavo {
namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }
bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

/// A video chunk of the first stream: "00db" or "00dc".
bool IsFirstVideoChunk(const uint8_t* p) { return Is(p, "00db") || Is(p, "00dc"); }

}  // namespace

std::unique_ptr<MappedRawAvi> MappedRawAvi::Open(const std::string& path, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<MappedRawAvi> avi(new MappedRawAvi);
    avi->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (avi->fd_ < 0 || fstat(avi->fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 12)
        return nullptr;
    avi->size_ = static_cast<uint64_t>(st.st_size);
    void* map = mmap(nullptr, avi->size_, PROT_READ, MAP_SHARED, avi->fd_, 0);
    if (map == MAP_FAILED)
        return nullptr;
    avi->bytes_ = static_cast<const uint8_t*>(map);
    avi->watch_ = MappingGuard::Add(map, avi->size_, avi->fd_);
    if (!avi->watch_.watching())
        return nullptr;
    avi->width_ = width;
    avi->height_ = height;
    avi->stride_ = (size_t(width) * 3 + 3) & ~size_t(3);
    // The frames are read in order, each once.
    madvise(map, avi->size_, MADV_SEQUENTIAL);
    if (!avi->readIndex() || avi->watch_.shrunk())
        return nullptr;
    return avi;
}

MappedRawAvi::~MappedRawAvi()
{
    watch_ = MappingGuard::Watch();
    if (bytes_)
        munmap(const_cast<uint8_t*>(bytes_), size_);
    if (fd_ >= 0)
        ::close(fd_);
}

bool MappedRawAvi::addFrame(uint64_t offset, uint64_t size)
{
    // The empty chunk of a frame the capture program dropped is a position
    // of its own in the source, which FFmpeg's reading reports as skipped:
    // such files are left to it.
    if (size == 0)
        return false;
    if (size != stride_ * size_t(height_) || offset > size_ || size_ - offset < size)
        return false;
    offsets_.push_back(offset);
    return true;
}

bool MappedRawAvi::readIndex()
{
    const uint8_t* b = bytes_;
    if (!Is(b, "RIFF") || !Is(b + 8, "AVI "))
        return false;
    const uint64_t riffEnd = std::min<uint64_t>(size_, 8 + uint64_t(Le32(b + 4)));
    uint64_t moviStart = 0, idx1At = 0, idx1Size = 0, indxAt = 0, indxSize = 0;
    int streams = 0;
    bool layoutOk = false;
    // hdrl and its strl lists are walked as a tree; movi only located.
    std::vector<uint64_t> ends{riffEnd};
    uint64_t at = 12;
    while (!ends.empty()) {
        if (at + 8 > ends.back()) {
            at = ends.back();
            ends.pop_back();
            continue;
        }
        const uint8_t* c = b + at;
        const uint64_t size = Le32(c + 4);
        const uint64_t body = at + 8;
        if (body + size > size_)
            return false;  // a chunk the file ends inside: FFmpeg's own reading decides
        if (Is(c, "LIST") && size >= 4 && (Is(c + 8, "hdrl") || Is(c + 8, "strl"))) {
            if (Is(c + 8, "strl"))
                ++streams;
            ends.push_back(body + size);
            at = body + 4;
            continue;
        }
        if (Is(c, "LIST") && size >= 4 && Is(c + 8, "movi")) {
            moviStart = body;
        } else if (Is(c, "idx1")) {
            idx1At = body;
            idx1Size = size;
        } else if (Is(c, "strh") && size >= 8) {
            layoutOk = streams == 1 && Is(b + body, "vids");
        } else if (Is(c, "strf") && size >= 40) {
            const uint8_t* h = b + body;
            // Only the classic layout: 24-bit, uncompressed, bottom row first.
            layoutOk = layoutOk && int32_t(Le32(h + 4)) == width_ && int32_t(Le32(h + 8)) == height_ &&
                       Le16(h + 14) == 24 && Le32(h + 16) == 0;
        } else if (Is(c, "indx") && streams == 1) {
            indxAt = body;
            indxSize = size;
        }
        at = body + size + (size & 1);
    }
    if (streams != 1 || !layoutOk)
        return false;
    if (indxAt)
        return readOpenDml(indxAt, indxSize);
    // idx1 lists the first RIFF part only: frames in parts after it (a
    // capture that outgrew its first gigabyte without an OpenDML index) are
    // found by FFmpeg's reading, which goes on to the end of the data.
    if (riffEnd < size_)
        return false;
    return idx1At && moviStart && readIdx1(idx1At, idx1Size, moviStart);
}

bool MappedRawAvi::readIdx1(uint64_t at, uint64_t size, uint64_t moviStart)
{
    // Offsets count from the "movi" tag, or from the file's start in some
    // writers' files: the first entry tells which.
    std::optional<uint64_t> base;
    for (uint64_t e = at; e + 16 <= at + size; e += 16) {
        const uint8_t* entry = bytes_ + e;
        if (!IsFirstVideoChunk(entry))
            continue;
        const uint64_t offset = Le32(entry + 8);
        if (!base)
            base = offset < moviStart ? moviStart : 0;
        const uint64_t header = *base + offset;
        if (header + 8 > size_ || !IsFirstVideoChunk(bytes_ + header))
            return false;
        if (!addFrame(header + 8, Le32(entry + 12)))
            return false;
    }
    return !offsets_.empty();
}

bool MappedRawAvi::readOpenDml(uint64_t indxAt, uint64_t indxSize)
{
    // The super index: one entry per standard index (ix00) chunk.
    const uint8_t* s = bytes_ + indxAt;
    if (indxSize < 24 || Le16(s) != 4 || s[3] != 0 /* AVI_INDEX_OF_INDEXES */)
        return false;
    const uint64_t entries = Le32(s + 4);
    if (24 + entries * 16 > indxSize)
        return false;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = s + 24 + i * 16;
        const uint64_t ixAt = Le64(e);
        if (ixAt + 8 + 24 > size_ || !Is(bytes_ + ixAt, "ix00"))
            return false;
        const uint64_t ixSize = Le32(bytes_ + ixAt + 4);
        const uint8_t* ix = bytes_ + ixAt + 8;
        if (ixAt + 8 + ixSize > size_ || Le16(ix) != 2 || ix[3] != 1 /* AVI_INDEX_OF_CHUNKS */)
            return false;
        const uint64_t count = Le32(ix + 4);
        const uint64_t base = Le64(ix + 12);
        if (24 + count * 8 > ixSize)
            return false;
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t* chunk = ix + 24 + k * 8;
            // The offset points at the data; the top bit of the size marks a
            // frame that is not a key frame.
            if (!addFrame(base + Le32(chunk), Le32(chunk + 4) & 0x7FFFFFFFu))
                return false;
        }
    }
    return !offsets_.empty();
}

std::optional<DibView> MappedRawAvi::frame(uint32_t index)
{
    if (index >= offsets_.size() || watch_.shrunk())
        return std::nullopt;
    const uint64_t end = offsets_[index] + stride_ * size_t(height_);
    if (index > 0) {
        // The previous frame's pages leave this process's mapping (they stay
        // in the page cache): resident memory then holds about one frame,
        // whatever the length of the file.
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        const uint64_t from = offsets_[index - 1] / page * page;
        const uint64_t to = offsets_[index] / page * page;
        if (to > from)
            madvise(const_cast<uint8_t*>(bytes_) + from, to - from, MADV_DONTNEED);
    }
    if (!holds(end))
        return std::nullopt;
    if (afterSizeCheck)
        afterSizeCheck(index);
    lastEnd_ = end;
    return DibView{bytes_ + offsets_[index], width_, height_, stride_};
}

bool MappedRawAvi::holds(uint64_t end) const
{
    struct stat st {};
    return fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) >= end;
}

bool MappedRawAvi::lastFrameLost() const { return watch_.shrunk() || (lastEnd_ > 0 && !holds(lastEnd_)); }

}  // namespace tessavo
