#include "video/avi/MappedRawAvi.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include <unistd.h>

#include "frame/ByteOrder.h"
#include "frame/RunError.h"

namespace tessavo {
namespace {

bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

/// A video chunk of the first stream: "00db" or "00dc".
bool IsFirstVideoChunk(const uint8_t* p) { return Is(p, "00db") || Is(p, "00dc"); }

/// One row of grey samples as B = G = R triples: the table lookup of a grey
/// ramp without the table.
void ExpandGreyRowPlain(const uint8_t* in, uint8_t* out, size_t width)
{
    for (size_t x = 0; x < width; ++x)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
}

#if defined(__x86_64__)
/// The same, 16 samples at a time with SSSE3's byte shuffle (three times as
/// fast as the table on a 640-pixel row; the build's baseline is SSE2, so
/// the caller checks the processor first).
__attribute__((target("ssse3"))) void ExpandGreyRowSsse3(const uint8_t* in, uint8_t* out, size_t width)
{
    const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(grey, first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16), _mm_shuffle_epi8(grey, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 32), _mm_shuffle_epi8(grey, third));
    }
    ExpandGreyRowPlain(in + x, out + 3 * x, width - x);
}
#endif

void ExpandGreyRow(const uint8_t* in, uint8_t* out, size_t width)
{
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return ExpandGreyRowSsse3(in, out, width);
#endif
    ExpandGreyRowPlain(in, out, width);
}

}  // namespace

std::unique_ptr<MappedRawAvi> MappedRawAvi::Open(const std::string& path, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<MappedRawAvi> avi;
    try {
        avi.reset(new MappedRawAvi(path));
    } catch (const RunError&) {
        return nullptr;  // FFmpeg's reading says what is wrong, if anything
    }
    if (avi->capture_.size() < 12)
        return nullptr;
    avi->width_ = width;
    avi->height_ = height;
    // A shrink met while the index was read leaves the file to FFmpeg.
    if (!avi->readIndex() || avi->capture_.shrunk())
        return nullptr;
    // The grey ramp, the table of every grey palette we know of, needs no
    // lookup.
    bool greyRamp = avi->stored_ == Stored::Palette;
    for (uint32_t i = 0; greyRamp && i < 256; ++i)
        greyRamp = avi->palette_[i] == i * 0x010101u;
    if (greyRamp)
        avi->stored_ = Stored::Grey;
    if (avi->stored_ != Stored::Bgr24) {
        // Had now, so that serving a frame never fails for memory.
        avi->convertedStride_ = DibRowStride(uint32_t(width), 24);
        try {
            avi->converted_.assign(avi->convertedStride_ * size_t(height), 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return avi;
}

MappedRawAvi::~MappedRawAvi() = default;

bool MappedRawAvi::addFrame(uint64_t offset, uint64_t size)
{
    // The empty chunk of a frame the capture program dropped is a position
    // of its own in the source, which FFmpeg's reading reports as skipped:
    // such files are left to it.
    if (size == 0)
        return false;
    if (greyFourCc_ && offsets_.empty() && size == size_t(width_) * size_t(height_))
        stride_ = size_t(width_);
    const uint64_t frameBytes = stride_ * size_t(height_);
    if (size != frameBytes || offset > capture_.size() || capture_.size() - offset < size)
        return false;
    // Only a frame chunk of the data list, its own header agreeing with the
    // index, after the frame before it and apart from it, is served: an
    // entry pointing into the header or into another frame is not a frame,
    // and a chunk too short for the frame is a damaged one, which FFmpeg's
    // reading reports as such. Index entries out of order, or several for
    // one chunk, make FFmpeg read the file in the index's own way.
    const uint64_t dataStart =
        offsets_.empty() ? moviStart_ + 4 + 8 : offsets_.back() + frameBytes + (frameBytes & 1) + 8;
    uint8_t chunk[8];
    if (offset < dataStart || !peek(offset - 8, chunk) || !IsFirstVideoChunk(chunk) || LoadLe32(chunk + 4) != size)
        return false;
    offsets_.push_back(offset);
    return true;
}

bool MappedRawAvi::readIndex()
{
    const uint8_t* b = capture_.bytes();
    if (!Is(b, "RIFF") || !Is(b + 8, "AVI "))
        return false;
    const uint64_t riffEnd = std::min<uint64_t>(capture_.size(), 8 + uint64_t(LoadLe32(b + 4)));
    IndexPlaces found;
    if (!readHeader(riffEnd, found))
        return false;
    bool indexed = false;
    if (found.indxAt) {
        indexed = readOpenDml(found.indxAt, found.indxSize);
    } else {
        // idx1 lists the first RIFF part only: frames in parts after it (a
        // capture that outgrew its first gigabyte without an OpenDML index)
        // are found by FFmpeg's reading, which goes on to the end of the data.
        if (riffEnd < capture_.size())
            return false;
        indexed = found.idx1At && readIdx1(found.idx1At, found.idx1Size);
    }
    return indexed && chunksMatchIndex();
}

bool MappedRawAvi::readHeader(uint64_t riffEnd, IndexPlaces& found)
{
    const uint8_t* b = capture_.bytes();
    int streams = 0, streamLists = 0;
    bool layoutOk = false;
    bool formatRead = false;
    // The lists before movi are walked as a tree, as FFmpeg reads the
    // header: each stream header (strh) there makes a stream, in a strl
    // list or not. movi is only located; FFmpeg's header ends there.
    std::vector<uint64_t> ends{riffEnd};
    uint64_t at = 12;
    while (!ends.empty()) {
        if (at + 8 > ends.back()) {
            // FFmpeg reads the header chunk after chunk, whatever the lists'
            // sizes say: where a list's chunks do not end exactly where the
            // list does, it reads another header there, so such a file is
            // left to it.
            if (ends.size() > 1 && at != ends.back())
                return false;
            at = ends.back();
            ends.pop_back();
            continue;
        }
        const uint8_t* c = b + at;
        const uint64_t size = LoadLe32(c + 4);
        const uint64_t body = at + 8;
        if (body + size > capture_.size())
            return false;  // a chunk the file ends inside: FFmpeg's own reading decides
        const bool header = !moviStart_;
        if (header && Is(c, "LIST") && size >= 4 && !Is(c + 8, "movi")) {
            if (Is(c + 8, "strl"))
                ++streamLists;
            ends.push_back(body + size);
            at = body + 4;
            continue;
        }
        if (Is(c, "LIST") && size >= 4 && Is(c + 8, "movi")) {
            if (!moviStart_)
                moviStart_ = body;
        } else if (Is(c, "idx1")) {
            found.idx1At = body;
            found.idx1Size = size;
        } else if (!header) {
            // past the header: FFmpeg reads no stream's description there
        } else if (Is(c, "strh")) {
            ++streams;
            layoutOk = streams == 1 && size >= 8 && Is(b + body, "vids");
        } else if (Is(c, "strf") && !formatRead) {
            // FFmpeg takes a stream's first format and passes over any
            // later one: so does this reader, so that the frames are never
            // read in one format's way and coloured in another's.
            formatRead = true;
            layoutOk = layoutOk && readFormat(b + body, size);
        } else if (Is(c, "indx") && streams == 1) {
            found.indxAt = body;
            found.indxSize = size;
        }
        at = body + size + (size & 1);
    }
    return streams == 1 && streamLists == 1 && layoutOk && moviStart_;
}

bool MappedRawAvi::readFormat(const uint8_t* h, uint64_t size)
{
    // Uncompressed (BI_RGB) frames of the stream's size only. A positive
    // height stores the bottom row first, a negative one the top row.
    if (size < 40 || int32_t(LoadLe32(h + 4)) != width_)
        return false;
    const int32_t height = int32_t(LoadLe32(h + 8));
    if (height != height_ && height != -height_)
        return false;
    if (LoadLe32(h + 16) != 0) {
        // 8-bit grey named by its FourCC: FFmpeg reads its rows top row
        // first whatever the height's sign, padded to 4 bytes only when the
        // frames are that large (addFrame), and turns each into B = G = R.
        if (LoadLe16(h + 14) != 8 || !(Is(h + 16, "Y800") || Is(h + 16, "GREY") || Is(h + 16, "Y8  ")))
            return false;
        stored_ = Stored::Palette;
        greyFourCc_ = true;
        topDown_ = true;
        for (uint32_t i = 0; i < 256; ++i)
            palette_[i] = i * 0x010101u;
        stride_ = DibRowStride(uint32_t(width_), 8);
        return true;
    }
    topDown_ = height < 0;
    switch (LoadLe16(h + 14)) {
    case 24: stored_ = Stored::Bgr24; break;
    case 32: stored_ = Stored::Bgr32; break;
    case 8: {
        stored_ = Stored::Palette;
        // FFmpeg takes what follows the 40-byte header for the palette: its
        // last 256 entries at most (B, G, R, unused), the entries it lacks
        // black. A table of another shape (an odd size, which FFmpeg reads
        // one byte shorter, or none) is left to FFmpeg.
        const uint64_t table = size - 40;
        if (table == 0 || table % 4 != 0)
            return false;
        const uint64_t entries = std::min<uint64_t>(table / 4, 256);
        const uint8_t* first = h + size - 4 * entries;
        for (uint64_t i = 0; i < entries; ++i)
            palette_[i] = LoadLe32(first + 4 * i) & 0xFFFFFFu;
        break;
    }
    default: return false;
    }
    stride_ = DibRowStride(uint32_t(width_), LoadLe16(h + 14));
    return true;
}

bool MappedRawAvi::chunksMatchIndex() const
{
    // FFmpeg reads the data chunk by chunk, whatever the index says: a frame
    // chunk the index leaves out (an empty marker among them) is a position
    // of the source to it (any chunk of the stream's number is, "00zb" as
    // well), and a palette-change chunk (##pc) changes the colours of the
    // frames after it. It steps over the chunks it knows by name (filler,
    // indexes); any other, or one that runs past the file's end, it searches
    // byte by byte for a frame's header, which it may find in any bytes.
    // Such files are left to FFmpeg: the chunks of the data are walked from
    // the first to the end of the file (RIFF and LIST headers of later parts
    // entered), one header read at a time.
    const uint64_t frameBytes = stride_ * size_t(height_);
    const bool paletteMayChange = stored_ == Stored::Palette && !greyFourCc_;
    uint64_t at = moviStart_ + 4;
    size_t next = 0;  // the frame whose header the walk is to meet
    while (at + 8 <= capture_.size()) {
        if (next < offsets_.size() && at == offsets_[next] - 8) {
            at = offsets_[next++] + frameBytes + (frameBytes & 1);
            continue;
        }
        const bool beforeLast = next < offsets_.size();
        uint8_t c[8];
        if ((beforeLast && at + 8 > offsets_[next] - 8) || !peek(at, c))
            return !beforeLast;
        if (Is(c, "RIFF") || Is(c, "LIST")) {
            at += 12;
            continue;
        }
        const bool firstStream = c[0] == '0' && c[1] == '0';
        const bool paletteChange = c[2] == 'p' && c[3] == 'c';
        if (firstStream && (!paletteChange || paletteMayChange))
            return false;
        const bool steppedOver = Is(c, "JUNK") || Is(c, "idx1") || Is(c, "indx") || Is(c, "ix00") ||
                                 Is(c, "00ix") || (firstStream && paletteChange);
        const uint64_t size = LoadLe32(c + 4);
        if (!steppedOver || capture_.size() - at - 8 < size)
            return false;
        at += 8 + size + (size & 1);
    }
    return next == offsets_.size();
}

bool MappedRawAvi::readIdx1(uint64_t at, uint64_t size)
{
    // Offsets count from the "movi" tag, or from the file's start in some
    // writers' files: the first entry tells which.
    std::optional<uint64_t> base;
    for (uint64_t e = at; e + 16 <= at + size; e += 16) {
        const uint8_t* entry = capture_.bytes() + e;
        if (!IsFirstVideoChunk(entry))
            continue;
        const uint64_t offset = LoadLe32(entry + 8);
        if (!base)
            base = offset < moviStart_ ? moviStart_ : 0;
        if (!addFrame(*base + offset + 8, LoadLe32(entry + 12)))
            return false;
    }
    return !offsets_.empty();
}

bool MappedRawAvi::readOpenDml(uint64_t indxAt, uint64_t indxSize)
{
    const uint8_t* bytes = capture_.bytes();
    const uint64_t fileSize = capture_.size();
    // The super index: one entry per standard index (ix00) chunk.
    const uint8_t* s = bytes + indxAt;
    if (indxSize < 24 || LoadLe16(s) != 4 || s[3] != 0 /* AVI_INDEX_OF_INDEXES */)
        return false;
    const uint64_t entries = LoadLe32(s + 4);
    if (24 + entries * 16 > indxSize)
        return false;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = s + 24 + i * 16;
        const uint64_t ixAt = LoadLe64(e);
        // Offsets are the file's 64-bit words: compared by subtraction, so
        // that one near 2^64 cannot wrap into the file.
        if (ixAt > fileSize || fileSize - ixAt < 8 + 24 || !Is(bytes + ixAt, "ix00"))
            return false;
        const uint64_t ixSize = LoadLe32(bytes + ixAt + 4);
        const uint8_t* ix = bytes + ixAt + 8;
        if (fileSize - ixAt - 8 < ixSize || LoadLe16(ix) != 2 || ix[3] != 1 /* AVI_INDEX_OF_CHUNKS */)
            return false;
        const uint64_t count = LoadLe32(ix + 4);
        const uint64_t base = LoadLe64(ix + 12);
        if (24 + count * 8 > ixSize || base > fileSize)
            return false;
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t* chunk = ix + 24 + k * 8;
            // The offset points at the data; the top bit of the size marks a
            // frame that is not a key frame.
            if (!addFrame(base + LoadLe32(chunk), LoadLe32(chunk + 4) & 0x7FFFFFFFu))
                return false;
        }
    }
    return !offsets_.empty();
}

std::optional<DibView> MappedRawAvi::frame(uint32_t index)
{
    if (index >= offsets_.size())
        return std::nullopt;
    const uint8_t* stored = capture_.read({offsets_[index], stride_ * size_t(height_)});
    if (!stored)
        return std::nullopt;
    if (stored_ != Stored::Bgr24)
        return convert(stored);
    return DibView{stored, width_, height_, stride_, PixelLayout::Bgr24(), topDown_};
}

std::optional<DibView> MappedRawAvi::inPlace(uint32_t index) const
{
    if (stored_ != Stored::Bgr24 || index >= offsets_.size())
        return std::nullopt;
    const uint8_t* stored = capture_.look({offsets_[index], stride_ * size_t(height_)});
    if (!stored)
        return std::nullopt;
    return DibView{stored, width_, height_, stride_, PixelLayout::Bgr24(), topDown_};
}

void MappedRawAvi::willRead(const ReadHint& hint)
{
    // A converted frame is read whole, in order, as the mapping is read
    // without hints.
    if (stored_ != Stored::Bgr24)
        return;
    if (!readAhead_)
        readAhead_.emplace(height_, stride_, topDown_);
    readAhead_->give(
        hint,
        [this](uint32_t index) -> std::optional<uint64_t> {
            if (index >= offsets_.size())
                return std::nullopt;
            return offsets_[index];
        },
        [this](ByteRange range) { capture_.expect(range); });
}

DibView MappedRawAvi::convert(const uint8_t* stored)
{
    // Each pixel is written as four bytes, the fourth overwritten by the
    // next pixel; the row's last pixel as three, so that no row's padding
    // (nor the byte past the buffer) is written.
    const size_t last = size_t(width_) - 1;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* in = stored + size_t(y) * stride_;
        uint8_t* out = converted_.data() + size_t(y) * convertedStride_;
        if (stored_ == Stored::Grey) {
            ExpandGreyRow(in, out, size_t(width_));
        } else if (stored_ == Stored::Palette) {
            for (size_t x = 0; x < last; ++x)
                std::memcpy(out + 3 * x, &palette_[in[x]], 4);
            std::memcpy(out + 3 * last, &palette_[in[last]], 3);
        } else {
            for (size_t x = 0; x < last; ++x)
                std::memcpy(out + 3 * x, in + 4 * x, 4);
            std::memcpy(out + 3 * last, in + 4 * last, 3);
        }
    }
    return DibView{converted_.data(), width_, height_, convertedStride_, PixelLayout::Bgr24(), topDown_};
}

bool MappedRawAvi::peek(uint64_t at, uint8_t (&chunk)[8]) const
{
    return at + 8 <= capture_.size() && ::pread(capture_.fd(), chunk, 8, static_cast<off_t>(at)) == 8;
}

bool MappedRawAvi::lastFrameLost() const { return capture_.lastReadLost(); }

}  // namespace tessavo
