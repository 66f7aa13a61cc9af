/*
 * Builds SER captures byte by byte and writes one per SerSeed into a folder it creates. MakeSer
 * takes the header bytes from SerHeader, appends s.frames frames of samples in the chosen byte
 * order, then up to one frame of cut bytes, then optionally a trailer of one little-endian 64-bit
 * time per whole frame. The header's frame count is set apart from the frames written, so seeds
 * can disagree with their own data. SerSeeds throws std::runtime_error when a stream write fails.
 */
#include "SerSeeds.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/ByteOrder.h"
#include "video/ser/SerHeader.h"

namespace tessavo::fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

struct SerSeed {
    const char* name;
    int32_t colourId;
    int32_t depth;
    bool bigEndian = false;
    uint32_t counted = 3;  ///< the header's count
    uint32_t frames = 3;   ///< whole frames written
    bool trailer = false;  ///< a time per frame written after them
    // With trailer, the times step backwards instead of forwards.
    bool timesBack = false;
    uint32_t partial = 0;  ///< bytes of one more frame, cut
};

constexpr int32_t kWidth = 6, kHeight = 4;
constexpr int64_t kFirstTime = 638000000000000000;  // in 2022

Bytes MakeSer(const SerSeed& s)
{
    SerHeader header;
    header.colourId = s.colourId;
    header.littleEndianFlag = s.bigEndian ? 0 : 1;
    header.width = kWidth;
    header.height = kHeight;
    header.pixelDepth = s.depth;
    // The count stays independent of s.frames; "counts_too_few" states 2 frames and writes 4.
    header.frameCount = int32_t(s.counted);
    header.observer = "Observer";
    header.instrument = "Camera";
    header.telescope = "Scope";
    header.dateTime = header.dateTimeUtc = kFirstTime;
    const auto start = header.bytes();
    Bytes b(start.begin(), start.end());
    // Colour IDs of 100 and above hold three samples a pixel, the rest one.
    const int samples = s.colourId >= 100 ? 3 : 1;
    const int bytes = s.depth > 8 ? 2 : 1;
    // depth 12 gives 4095.
    const uint32_t largest = (1u << s.depth) - 1;
    const size_t frameBytes = size_t(kWidth) * kHeight * size_t(samples * bytes);
    for (uint32_t i = 0; i < s.frames; ++i)
        for (int32_t p = 0; p < kWidth * kHeight * samples; ++p) {
            // Wraps values into the depth's range: p = 5, i = 1 at 8 bits gives (185 + 91) % 256 =
            // 20.
            const uint32_t v = uint32_t(p * 37 + int32_t(i) * 91) % (largest + 1);
            if (bytes == 1)
                b.push_back(uint8_t(v));
            else if (s.bigEndian)
                b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
            else
                b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        }
    // Capped at one frame: "partial_frame" (8-bit, one sample) has 24-byte frames and adds its 7
    // bytes of 0x40.
    b.insert(b.end(), std::min<size_t>(s.partial, frameBytes), 0x40);
    if (s.trailer)
        for (uint32_t i = 0; i < s.frames; ++i) {
            const int64_t time = kFirstTime + (s.timesBack ? -1 : 1) * 333333 * int64_t(i);
            uint8_t t[8];
            StoreLe64(t, uint64_t(time));
            b.insert(b.end(), t, t + 8);
        }
    return b;
}

}  // namespace

void SerSeeds(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const SerSeed seeds[] = {
        {"mono8", 0, 8},
        {"mono12_le", 0, 12},
        {"mono12_be", 0, 12, true},
        {"mono16_trailer", 0, 16, false, 3, 3, true},
        {"rggb8", 8, 8},
        {"bggr16_be", 11, 16, true},
        {"rgb8_trailer", 100, 8, false, 3, 3, true},
        {"bgr14", 101, 14},
        {"cut_short", 0, 8, false, 4, 2},
        {"counts_too_few", 0, 8, false, 2, 4},
        {"counts_too_few_trailer", 9, 8, false, 1, 3, true},
        {"counts_none", 0, 8, false, 0, 2},
        {"times_back", 0, 8, false, 3, 3, true, true},
        {"partial_frame", 10, 8, false, 2, 2, false, false, 7},
    };
    for (const SerSeed& s : seeds) {
        const Bytes bytes = MakeSer(s);
        const std::filesystem::path path = dir / (std::string(s.name) + ".ser");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("writing '" + path.string() + "' failed");
    }
}

}  // namespace tessavo::fuzz
