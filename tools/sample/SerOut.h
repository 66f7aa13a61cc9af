#pragma once
/// @file A SER capture written byte by byte, as planetary cameras' programs
/// write them, without the project's own writer: the 178-byte header, the
/// frames, then the trailer of one UTC time per frame.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessavo::sample {

struct SerFormat {
    int32_t colourId = 0;  ///< the header's colour ID: 0 mono, 8 … 11 a mosaic, 101 BGR
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 8;  ///< significant bits of a sample
    std::string observer, instrument, telescope;
    int64_t startTicks = 0;  ///< the capture's start, 100 ns ticks since 1 January of the year 1, local and UTC
};

/// Every failure throws std::runtime_error.
class SerOut {
public:
    /// `frames`: how many frames will be added, which the header counts.
    SerOut(const std::string& path, const SerFormat& format, int frames);

    /// One frame's samples, top row first, 16-bit samples little-endian;
    /// `time` in the header's ticks.
    void Add(const std::vector<uint8_t>& samples, int64_t time);
    /// Writes the trailer of times; the file is complete after it.
    void Finish();

private:
    void Put(uint64_t v, int bytes);
    void Text(const std::string& text);

    std::ofstream file_;
    std::string path_;
    size_t frameBytes_;
    std::vector<int64_t> times_;
};

}  // namespace tessavo::sample
