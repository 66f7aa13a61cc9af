/*
 * Builds small uncompressed AVI files byte by byte in memory and writes one per Seed into a
 * folder. Avi lays out RIFF "AVI " as an hdrl list (avih, then strl with strh, strf and, for
 * OpenDML, an indx), a movi list of frame chunks, and either an idx1 or an ix00 standard index.
 * Chunk, List, Put16 and Put32 are the shared little-endian writers that every other piece goes
 * through. For OpenDML the super index is first written with zero fields and patched once the
 * ix00's offset is known.
 */
#include "MappedAviSeeds.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessavo::fuzz {
namespace {

// Writes v's four bytes lowest first, as RIFF stores 32-bit fields.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
}

void Put16(std::string& out, uint16_t v)
{
    out += char(v);
    out += char(v >> 8);
}

std::string Chunk(const std::string& id, const std::string& body)
{
    std::string chunk = id;
    Put32(chunk, uint32_t(body.size()));
    // The size field keeps the unpadded length, while one zero byte pads an odd body to an even
    // length, as RIFF chunks must be.
    return chunk + body + std::string(body.size() & 1, '\0');
}

std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }

/// One seed: `frames` frames of width × height, `bitCount` bits a pixel.
struct Seed {
    const char* name;
    int32_t width;
    int32_t height;  ///< negative: top row first
    uint16_t bitCount;
    uint32_t paletteEntries = 0;   ///< 8-bit: colour table entries after the format
    const char* fourCc = nullptr;  ///< 8-bit grey named by its FourCC instead of BI_RGB
    bool openDml = false;          ///< indx and ix00 instead of idx1
    bool absoluteIdx1 = false;     ///< idx1 offsets from the file's start
    bool paletteChange = false;    ///< a 00pc chunk before frame 1
};

constexpr int kFrames = 3;

std::string Format(const Seed& s, uint32_t frameBytes)
{
    std::string strf;
    Put32(strf, 40);
    Put32(strf, uint32_t(s.width));
    Put32(strf, uint32_t(s.height));
    Put16(strf, 1);
    Put16(strf, s.bitCount);
    // Packs the four FourCC characters so they land in the file in the string's order; zero is
    // BI_RGB.
    Put32(strf, s.fourCc ? uint32_t(s.fourCc[0]) | uint32_t(s.fourCc[1]) << 8 | uint32_t(s.fourCc[2]) << 16 |
                               uint32_t(s.fourCc[3]) << 24
                         : 0);
    // Image size, two pixels-per-metre fields, colours used and colours important.
    for (uint32_t v : {frameBytes, 0u, 0u, s.paletteEntries, 0u})
        Put32(strf, v);
    for (uint32_t i = 0; i < s.paletteEntries; ++i)  // colours that differ in each channel
        Put32(strf, (i * 37 & 0xFF) | (i * 101 & 0xFF) << 8 | (255 - i) << 16);
    return Chunk("strf", strf);
}

// Always the same size whatever its arguments, so the zero placeholder can later be swapped in
// place without moving any later byte.
std::string SuperIndex(uint64_t ixAt, uint32_t ixSize)
{
    std::string indx;
    Put16(indx, 4);
    indx += std::string{char(0), char(0)};  // AVI_INDEX_OF_INDEXES
    Put32(indx, 1);
    indx += "00db" + std::string(12, '\0');
    Put32(indx, uint32_t(ixAt));
    Put32(indx, uint32_t(ixAt >> 32));
    Put32(indx, ixSize);
    // The one entry covers all kFrames frames.
    Put32(indx, kFrames);
    return Chunk("indx", indx);
}

std::string Avi(const Seed& s)
{
    const int32_t rows = s.height < 0 ? -s.height : s.height;
    // Rows are padded to four bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes, so
    // with 3 rows frameBytes is 48.
    const uint32_t stride = (uint32_t(s.width) * s.bitCount + 31) / 32 * 4;
    const uint32_t frameBytes = stride * uint32_t(rows);
    std::string avih;
    // 40000 microseconds a frame matches the stream's rate of 25 over scale 1 below.
    for (uint32_t v : {40000u, 0u, 0u, 0x10u, uint32_t(kFrames), 0u, 1u, frameBytes, uint32_t(s.width),
                       uint32_t(rows), 0u, 0u, 0u, 0u})
        Put32(avih, v);
    std::string strh = "vids";
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 25u, 0u, uint32_t(kFrames), frameBytes, 0xFFFFFFFFu, 0u})
        Put32(strh, v);
    for (int v : {0, 0, int(s.width), int(rows)})
        Put16(strh, uint16_t(v));
    const std::string strl = Chunk("strh", strh) + Format(s, frameBytes) + (s.openDml ? SuperIndex(0, 0) : "");
    std::string hdrl = List("hdrl", Chunk("avih", avih) + List("strl", strl));

    // Offset of the "movi" tag in the file: 12 bytes of RIFF header and "AVI ", the hdrl list,
    // then the 8-byte LIST header.
    const uint64_t moviTagAt = 12 + hdrl.size() + 8;
    std::string movi = "movi", idx1, ix;
    std::vector<uint64_t> frameAt;
    for (int k = 0; k < kFrames; ++k) {
        if (s.paletteChange && k == 1)
            movi += Chunk("00pc", std::string{16, 1, 0, 0} + std::string{char(255), 0, 0, 0});
        idx1 += "00db";
        Put32(idx1, 0x10);
        // movi.size() counts from the "movi" tag, which is the relative form; absoluteIdx1 adds
        // the tag's file offset.
        Put32(idx1, uint32_t(movi.size() + (s.absoluteIdx1 ? moviTagAt : 0)));
        Put32(idx1, frameBytes);
        // File offset of this frame's data, past its 8-byte chunk header, for the ix00 entries.
        frameAt.push_back(moviTagAt + movi.size() + 8);
        std::string frame(frameBytes, '\0');
        for (uint32_t i = 0; i < frameBytes; ++i)
            frame[i] = char(i * 7 + uint32_t(k) * 29);
        movi += Chunk("00db", frame);
    }
    if (s.openDml) {
        Put16(ix, 2);
        ix += std::string{char(0), char(1)};  // AVI_INDEX_OF_CHUNKS
        Put32(ix, kFrames);
        // With a base offset of 0, each entry's offset is the frame data's file offset.
        ix += "00db" + std::string(12, '\0');  // base offset 0, reserved
        for (int k = 0; k < kFrames; ++k) {
            Put32(ix, uint32_t(frameAt[size_t(k)]));
            Put32(ix, frameBytes);
        }
        const uint64_t ixAt = moviTagAt + movi.size();
        movi += Chunk("ix00", ix);
        const std::string placeholder = SuperIndex(0, 0);
        // Replacing a block of equal size keeps hdrl's length, and so moviTagAt and every recorded
        // offset, unchanged; the size counts the ix00 chunk's 8-byte header.
        hdrl.replace(hdrl.find(placeholder), placeholder.size(), SuperIndex(ixAt, uint32_t(ix.size() + 8)));
    }
    const std::string body = "AVI " + hdrl + Chunk("LIST", movi) + (s.openDml ? "" : Chunk("idx1", idx1));
    return Chunk("RIFF", body);
}

}  // namespace

void MappedAviSeeds(const std::filesystem::path& dir)
{
    // Fields are filled in order, so a later flag needs every field before it spelled out.
    const Seed seeds[] = {
        {"bgr24", 6, 4, 24},
        {"bgr24_top_down", 5, -3, 24},
        {"bgr32", 5, 3, 32},
        {"bgr32_top_down", 4, -3, 32},
        {"grey_palette", 6, 4, 8, 256},
        {"colour_palette_16", 5, 3, 8, 16},
        {"palette_change", 4, 3, 8, 256, nullptr, false, false, true},
        {"grey_y800", 5, 3, 8, 0, "Y800"},
        {"grey_y8_top_down", 4, -3, 8, 0, "Y8  "},
        {"bgr24_opendml", 6, 4, 24, 0, nullptr, true},
        {"grey_palette_opendml_top_down", 6, -4, 8, 256, nullptr, true},
        {"bgr24_idx1_from_file_start", 6, 4, 24, 0, nullptr, false, true},
    };
    for (const Seed& s : seeds) {
        const std::filesystem::path path = dir / (std::string(s.name) + ".avi");
        std::ofstream(path, std::ios::binary) << Avi(s);
        // Throws when the written file cannot be opened for reading.
        if (!std::ifstream(path))
            throw std::runtime_error("writing '" + path.string() + "' failed");
    }
}

}  // namespace tessavo::fuzz
