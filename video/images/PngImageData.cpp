#include "video/images/PngImageData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <libdeflate.h>

#include "frame/ByteOrder.h"

namespace tessavo {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
/// libpng refuses wider or taller pictures (its default user limits).
constexpr uint32_t kMaxSide = 1000000;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool ValidDepth(uint8_t colourType, uint8_t bitDepth)
{
    switch (colourType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    default: return false;
    }
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

/// One thread's buffers, kept from file to file: a folder's pictures are
/// mostly of one size, and fresh pages of a few hundred KiB cost more to
/// fault in than the copy into them.
struct Scratch {
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor;
    std::vector<uint8_t> compressed;  ///< the IDAT contents joined, when there are several
    std::vector<uint8_t> filtered;    ///< the inflated rows, each after its filter byte
    std::vector<uint8_t> gathered;    ///< an interlaced picture's rows in place
    std::vector<uint8_t> zeros;       ///< the row above the first
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

/// Undoes the filter of one row of `n` bytes, `above` the unfiltered row
/// before it (zeros for the first), `bpp` bytes a pixel. False for a filter
/// type PNG does not define.
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* above, size_t n, size_t bpp)
{
    switch (type) {
    case 0: return true;
    case 1:
        for (size_t i = bpp; i < n; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = uint8_t(row[i] + above[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bpp && i < n; ++i)
            row[i] = uint8_t(row[i] + (above[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            row[i] = uint8_t(row[i] + ((unsigned(row[i - bpp]) + above[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp && i < n; ++i)
            row[i] = uint8_t(row[i] + above[i]);
        for (size_t i = bpp; i < n; ++i) {
            const int a = row[i - bpp], b = above[i], c = above[i - bpp];
            const int pa = b > c ? b - c : c - b;
            const int pb = a > c ? a - c : c - a;
            const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
            const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = uint8_t(row[i] + predicted);
        }
        return true;
    default: return false;
    }
}

/// Unfilters `rows` rows of `n` bytes, each after its filter byte, in place.
bool UnfilterRows(uint8_t* at, uint32_t rows, size_t n, size_t bpp, const uint8_t* zeros)
{
    const uint8_t* above = zeros;
    for (uint32_t y = 0; y < rows; ++y, at += n + 1) {
        if (!Unfilter(at[0], at + 1, above, n, bpp))
            return false;
        above = at + 1;
    }
    return true;
}

struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t PassSide(uint32_t side, uint32_t start, uint32_t step)
{
    return side > start ? (side - start + step - 1) / step : 0;
}

}  // namespace

uint32_t PngLayout::channels() const
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::optional<PngLayout> ReadPngLayout(const uint8_t* data, size_t size)
{
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return std::nullopt;
    PngLayout layout;
    bool header = false, sawPalette = false, inImageData = false, afterImageData = false;
    // What is wrong past the image data leaves the picture whole, but the
    // file not well ended.
    const auto fail = [&]() -> std::optional<PngLayout> {
        if (!inImageData)
            return std::nullopt;
        layout.wellEnded = false;
        return layout;
    };
    size_t at = 8;
    for (;;) {
        if (size - at < 12)
            return fail();
        const uint32_t length = LoadBe32(data + at);
        const uint8_t* type = data + at + 4;
        const bool isImageData = Is(type, "IDAT");
        if (inImageData && !isImageData)
            afterImageData = true;
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return isImageData ? std::nullopt : fail();
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
            return fail();
        const uint8_t* body = type + 4;
        const uint32_t crc = libdeflate_crc32(0, type, size_t{length} + 4);
        if (crc != LoadBe32(body + length))
            return isImageData ? std::nullopt : fail();
        at += size_t{length} + 12;

        const bool critical = (type[0] & 0x20) == 0;
        if (!header) {
            if (!Is(type, "IHDR") || length != 13)
                return std::nullopt;
            header = true;
            layout.width = LoadBe32(body);
            layout.height = LoadBe32(body + 4);
            layout.bitDepth = body[8];
            layout.colourType = body[9];
            if (layout.width == 0 || layout.height == 0 || layout.width > kMaxSide || layout.height > kMaxSide ||
                !ValidDepth(layout.colourType, layout.bitDepth) || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return std::nullopt;
            layout.interlaced = body[12] == 1;
            // The layouts read here: whole bytes a sample.
            if (layout.bitDepth < 8)
                return std::nullopt;
        } else if (isImageData) {
            if (afterImageData)
                return fail();
            if (layout.colourType == 3 && !sawPalette)
                return std::nullopt;
            inImageData = true;
            if (length > 0)
                layout.imageData.emplace_back(size_t(body - data), size_t{length});
        } else if (Is(type, "IEND")) {
            if (length != 0)
                return fail();
            if (!inImageData)
                return std::nullopt;
            layout.wellEnded = true;
            return layout;
        } else if (Is(type, "PLTE")) {
            // After the image data a palette comes too late for any picture:
            // the file is damaged there, which decides only wellEnded.
            if (inImageData)
                return fail();
            if (sawPalette || length == 0 || length % 3 != 0 || length > 3 * 256 || layout.colourType == 0 ||
                layout.colourType == 4)
                return std::nullopt;
            sawPalette = true;
            if (layout.colourType == 3)
                layout.palette.assign(body, body + length);
        } else if (critical) {
            return fail();  // IHDR again, or a kind no reader knows
        } else if (!inImageData) {
            // What changes the pixels libpng gives, or our choice of decoder.
            // Twice is not well formed.
            if (Is(type, "tRNS")) {
                if (layout.transparency)
                    return std::nullopt;
                layout.transparency = true;
            } else if (Is(type, "iCCP")) {
                if (layout.iccProfile)
                    return std::nullopt;
                layout.iccProfile = true;
            } else if (Is(type, "gAMA")) {
                if (layout.gamma || length != 4)
                    return std::nullopt;
                layout.gamma = LoadBe32(body);
            } else if (Is(type, "sBIT")) {
                if (layout.significantBits)
                    return std::nullopt;
                std::array<uint8_t, 3> bits{};
                if (layout.colourType == 0 && length == 1)
                    bits = {body[0], body[0], body[0]};
                else if (layout.colourType == 2 && length == 3)
                    bits = {body[0], body[1], body[2]};
                else
                    return std::nullopt;
                layout.significantBits = bits;
            }
        }
    }
}

std::optional<PngSamples> InflatePngSamples(const PngLayout& layout, const uint8_t* data)
{
    if (layout.imageData.empty() || layout.bitDepth < 8)
        return std::nullopt;
    const size_t bpp = layout.pixelBytes();
    // The inflated size: each row of each pass after its filter byte.
    size_t expected = 0;
    if (layout.interlaced) {
        for (const Pass& p : kAdam7) {
            const uint32_t w = PassSide(layout.width, p.x0, p.dx), h = PassSide(layout.height, p.y0, p.dy);
            if (w && h)
                expected += size_t{h} * (size_t{w} * bpp + 1);
        }
    } else {
        expected = size_t{layout.height} * (layout.rowBytes() + 1);
    }

    size_t compressedSize = 0;
    for (const auto& part : layout.imageData)
        compressedSize += part.second;
    // Deflate expands at most about 1032 to 1: a header claiming a picture
    // far larger than its data could fill is damaged, and is left to libpng
    // before a buffer of that size is made.
    if (expected / 1032 > compressedSize + 1)
        return std::nullopt;

    Scratch& s = ThreadScratch();
    const uint8_t* stream = data + layout.imageData.front().first;
    size_t streamSize = layout.imageData.front().second;
    try {
        if (!s.decompressor) {
            s.decompressor.reset(libdeflate_alloc_decompressor());
            if (!s.decompressor)
                return std::nullopt;
        }
        if (layout.imageData.size() > 1) {
            streamSize = 0;
            for (const auto& part : layout.imageData)
                streamSize += part.second;
            s.compressed.resize(streamSize);
            uint8_t* to = s.compressed.data();
            for (const auto& part : layout.imageData) {
                std::memcpy(to, data + part.first, part.second);
                to += part.second;
            }
            stream = s.compressed.data();
        }
        s.filtered.resize(expected);
        s.zeros.assign(layout.rowBytes(), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    // zlib refuses a stream reaching back further than the window its
    // header declares, which libdeflate does not look at: a window smaller
    // than 32 KiB is taken only where no distance can exceed it.
    if (streamSize < 2 || (stream[0] >> 4) > 7 ||
        (size_t{1} << ((stream[0] >> 4) + 8)) < std::min<size_t>(expected, 32768))
        return std::nullopt;
    size_t used = 0;
    // With no place for the size it gave, libdeflate fails unless the stream
    // fills the buffer exactly.
    if (libdeflate_zlib_decompress_ex(s.decompressor.get(), stream, streamSize, s.filtered.data(), expected, &used,
                                      nullptr) != LIBDEFLATE_SUCCESS ||
        used != streamSize)
        return std::nullopt;

    if (!layout.interlaced) {
        if (!UnfilterRows(s.filtered.data(), layout.height, layout.rowBytes(), bpp, s.zeros.data()))
            return std::nullopt;
        return PngSamples{s.filtered.data() + 1, layout.rowBytes() + 1};
    }

    try {
        s.gathered.resize(layout.rowBytes() * layout.height);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    uint8_t* pass = s.filtered.data();
    for (const Pass& p : kAdam7) {
        const uint32_t w = PassSide(layout.width, p.x0, p.dx), h = PassSide(layout.height, p.y0, p.dy);
        if (!w || !h)
            continue;
        const size_t n = size_t{w} * bpp;
        if (!UnfilterRows(pass, h, n, bpp, s.zeros.data()))
            return std::nullopt;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* from = pass + size_t{y} * (n + 1) + 1;
            uint8_t* to = s.gathered.data() + size_t{p.y0 + y * p.dy} * layout.rowBytes() + size_t{p.x0} * bpp;
            for (uint32_t x = 0; x < w; ++x, from += bpp, to += size_t{p.dx} * bpp)
                std::memcpy(to, from, bpp);
        }
        pass += size_t{h} * (n + 1);
    }
    return PngSamples{s.gathered.data(), layout.rowBytes()};
}

}  // namespace tessavo
