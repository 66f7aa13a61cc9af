/*
 * Writes a SER file in one pass. The constructor writes the whole header, including the frame
 * count given up front. Add appends each frame's bytes and records its time, and Finish appends
 * those times as the trailer and closes the file. Put writes integers little-endian and Text
 * writes fixed 40-byte fields.
 */
#include "sample/SerOut.h"

#include <stdexcept>

namespace tessavo::sample {

// A frame's size uses two bytes a sample above 8 bits and three samples a pixel for colour IDs of
// 100 and up; e.g. 640 × 480 mono at 12 bits is 614400 bytes.
SerOut::SerOut(const std::string& path, const SerFormat& f, int frames)
    : file_(path, std::ios::binary), path_(path),
      frameBytes_(size_t(f.width) * size_t(f.height) * (f.bits > 8 ? 2 : 1) * (f.colourId >= 100 ? 3 : 1))
{
    if (!file_)
        throw std::runtime_error("cannot create '" + path + "'");
    file_.write("LUCAM-RECORDER", 14);
    Put(0, 4);  // LuID
    Put(uint32_t(f.colourId), 4);
    // The "little-endian" field: 0, which readers take for little-endian
    // samples whatever the format's documentation says.
    Put(0, 4);
    Put(uint32_t(f.width), 4), Put(uint32_t(f.height), 4), Put(uint32_t(f.bits), 4), Put(uint32_t(frames), 4);
    Text(f.observer), Text(f.instrument), Text(f.telescope);
    // The start time fills both the local and the UTC field.
    Put(uint64_t(f.startTicks), 8), Put(uint64_t(f.startTicks), 8);
    if (!file_)
        throw std::runtime_error("writing the header of '" + path + "' failed");
}

void SerOut::Add(const std::vector<uint8_t>& samples, int64_t time)
{
    if (samples.size() != frameBytes_)
        throw std::logic_error("a SER frame of the wrong size");
    file_.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
    if (!file_)
        throw std::runtime_error("writing a frame of '" + path_ + "' failed");
    // Times stay in memory until Finish, because the trailer follows every frame.
    times_.push_back(time);
}

void SerOut::Finish()
{
    for (int64_t time : times_)
        Put(uint64_t(time), 8);
    // close() sets failbit when flushing fails, which the check below turns into an exception.
    file_.close();
    if (!file_)
        throw std::runtime_error("completing '" + path_ + "' failed");
}

void SerOut::Put(uint64_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        file_.put(char(uint8_t(v >> (8 * k))));
}

void SerOut::Text(const std::string& text)
{
    // 40 bytes, padded with NULs.
    std::string field = text.substr(0, 40);
    // Text longer than 40 bytes is cut, so later header fields keep their offsets.
    field.resize(40, '\0');
    file_.write(field.data(), 40);
}

}  // namespace tessavo::sample
