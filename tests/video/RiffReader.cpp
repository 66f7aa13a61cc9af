/*
 * Reads an AVI file into an AviLayout and writes small single-stream camera AVIs for the tests.
 * ReadAviLayout checks the RIFF "AVI " header, then Walk goes through the chunks and descends into
 * each LIST. It keeps the first stream header and format, every 00db/00dc payload in file order,
 * and the flags of each idx1 entry. The Riff builder writes each chunk with a zero size, and Close
 * fills the size in later. Because of that, Open and Close calls must nest the way the chunks do.
 * WriteCameraAvi uses it to lay out hdrl, movi and idx1.
 */
#include "RiffReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessavo::test {

namespace {

// Reads a little-endian 32-bit value and throws rather than read past the buffer.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("AVI ends inside a field");
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

std::string FourCC(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("AVI ends inside a FOURCC");
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

/// Walks the chunks in [begin, end), descending into LISTs.
void Walk(const std::vector<uint8_t>& b, size_t begin, size_t end, AviLayout& out, bool& inStrl)
{
    size_t at = begin;
    // A chunk header takes 8 bytes, so a tail shorter than that inside the range is ignored.
    while (at + 8 <= end) {
        const std::string id = FourCC(b, at);
        const uint32_t size = U32(b, at + 4);
        const size_t data = at + 8;
        // The size is checked against the whole file, not against `end`.
        if (data + size > b.size())
            throw std::runtime_error("chunk " + id + " runs past the file");
        if (id == "LIST") {
            const std::string type = FourCC(b, data);
            bool inner = inStrl || type == "strl";
            Walk(b, data + 4, data + size, out, inner);
        } else if (id == "strh" && out.fccType.empty()) {
            out.fccType = FourCC(b, data);
            out.fccHandler = U32(b, data + 4);
            out.dwScale = U32(b, data + 20);
            out.dwRate = U32(b, data + 24);
            out.dwLength = U32(b, data + 32);
        } else if (id == "strf" && out.format.empty()) {
            out.format.assign(b.begin() + static_cast<ptrdiff_t>(data),
                              b.begin() + static_cast<ptrdiff_t>(data + size));
        } else if (id == "00db" || id == "00dc") {
            out.frames.emplace_back(b.begin() + static_cast<ptrdiff_t>(data),
                                    b.begin() + static_cast<ptrdiff_t>(data + size));
        } else if (id == "idx1") {
            // Each idx1 entry is 16 bytes with its flags at offset 4. A partial last entry is
            // skipped.
            for (size_t e = data; e + 16 <= data + size; e += 16)
                out.indexFlags.push_back(U32(b, e + 4));
        }
        // RIFF pads odd-sized chunks to an even length. A size of 5, for example, moves 8 + 5 + 1
        // bytes on.
        at = data + size + (size & 1);
    }
}

}  // namespace

AviLayout ReadAviLayout(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Twelve bytes hold "RIFF", the size and "AVI ", and these are needed before anything else is
    // read.
    if (b.size() < 12 || FourCC(b, 0) != "RIFF" || FourCC(b, 8) != "AVI ")
        throw std::runtime_error(path + " is not a RIFF AVI file");
    AviLayout layout;
    bool inStrl = false;
    // The RIFF size counts from byte 8. The min keeps a truncated file's walk inside the bytes
    // that were read.
    Walk(b, 12, std::min<size_t>(b.size(), 8 + size_t{U32(b, 4)}), layout, inStrl);
    return layout;
}

}  // namespace tessavo::test

namespace tessavo::test {

namespace {

/// A RIFF writer: each chunk's size is filled in when it is closed.
class Riff {
public:
    void Put16(uint32_t v) { Put(v, 2); }
    void Put32(uint32_t v) { Put(v, 4); }
    // Copies exactly four bytes, so every tag passed must have at least four characters.
    void Tag(const char* tag) { bytes_.insert(bytes_.end(), tag, tag + 4); }
    void Bytes(const std::vector<uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    size_t Size() const { return bytes_.size(); }
    /// Starts a chunk (or, with `list`, a LIST of that type); returns its
    /// start for Close.
    size_t Open(const char* tag, const char* list = nullptr)
    {
        // A null tag opens a LIST, and `list` then supplies its type.
        Tag(tag ? tag : "LIST");
        const size_t at = Size();
        Put32(0);
        if (list)
            Tag(list);
        return at;
    }
    void Close(size_t at)
    {
        // The size counts every byte after the size field, including a LIST's type. The pad byte
        // is added after the size is written, so it is not counted.
        const auto size = uint32_t(Size() - at - 4);
        for (int k = 0; k < 4; ++k)
            bytes_[at + size_t(k)] = uint8_t(size >> (8 * k));
        if (size % 2)
            bytes_.push_back(0);
    }
    void Write(const std::string& path) const
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    }

private:
    void Put(uint32_t v, int n)
    {
        for (int k = 0; k < n; ++k)
            bytes_.push_back(uint8_t(v >> (8 * k)));
    }
    std::vector<uint8_t> bytes_;
};

}  // namespace

void WriteCameraAvi(const std::string& path, uint32_t fourcc, uint16_t bitCount, int32_t width, int32_t height,
                    const std::vector<std::vector<uint8_t>>& chunks)
{
    // For example, 64 × 48 at 24 bits gives 9216 bytes per frame.
    const auto frameBytes = uint32_t(width) * uint32_t(height) * bitCount / 8;
    const auto frames = uint32_t(chunks.size());
    Riff r;
    const size_t riff = r.Open("RIFF", "AVI ");
    const size_t hdrl = r.Open(nullptr, "hdrl");
    const size_t avih = r.Open("avih");
    // 40000 µs per frame matches the rate of 25 in the stream header. The fields after the flags
    // are the total frames, initial frames, one stream, the buffer size, width, height and four
    // reserved words.
    for (uint32_t v : {40000u, 0u, 0u, 0x10u /* AVIF_HASINDEX */, frames, 0u, 1u, frameBytes, uint32_t(width),
                       uint32_t(height), 0u, 0u, 0u, 0u})
        r.Put32(v);
    r.Close(avih);
    const size_t strl = r.Open(nullptr, "strl");
    const size_t strh = r.Open("strh");
    r.Tag("vids");
    r.Put32(fourcc);
    // After the handler come flags, priority and language, initial frames, scale 1, rate 25,
    // start, length, buffer size, quality -1 and sample size 0. The 16-bit frame rectangle
    // follows.
    for (uint32_t v : {0u, 0u, 0u, 1u, 25u, 0u, frames, frameBytes, 0xFFFFFFFFu, 0u})
        r.Put32(v);
    r.Put16(0), r.Put16(0), r.Put16(uint32_t(width)), r.Put16(uint32_t(height));
    r.Close(strh);
    const size_t strf = r.Open("strf");
    // This is a 40-byte bitmap header: planes 1, with the fourcc as its compression and the frame
    // size as its image size.
    r.Put32(40), r.Put32(uint32_t(width)), r.Put32(uint32_t(height)), r.Put16(1), r.Put16(bitCount);
    r.Put32(fourcc), r.Put32(frameBytes), r.Put32(0), r.Put32(0), r.Put32(0), r.Put32(0);
    r.Close(strf);
    r.Close(strl);
    r.Close(hdrl);
    const size_t movi = r.Open(nullptr, "movi");
    std::vector<uint32_t> offsets;
    for (const std::vector<uint8_t>& chunk : chunks) {
        // Offsets are measured from the "movi" type tag and point at each chunk's id.
        offsets.push_back(uint32_t(r.Size() - movi - 4));  // from the "movi" type
        const size_t at = r.Open("00db");
        r.Bytes(chunk);
        r.Close(at);
    }
    r.Close(movi);
    const size_t idx1 = r.Open("idx1");
    for (size_t i = 0; i < chunks.size(); ++i) {
        r.Tag("00db");
        r.Put32(0x10);  // AVIIF_KEYFRAME
        r.Put32(offsets[i]);
        r.Put32(uint32_t(chunks[i].size()));
    }
    r.Close(idx1);
    // The RIFF chunk is closed last so that its size also covers idx1.
    r.Close(riff);
    r.Write(path);
}

}  // namespace tessavo::test
