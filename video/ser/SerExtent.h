#pragma once
/// @file How many frames a SER file holds and whether a trailer of frame
/// times follows them, found from the file's bytes rather than its header's
/// count, which capture programs sometimes leave short.

#include <cstdint>

namespace tessavo {

/// The first and the end of the frame times believed (100 ns ticks since
/// 1 January of the year 1, UTC): 1 January 1970 to 1 January 2200. A camera
/// with an unset clock still dates after 1970; eight bytes of samples read as
/// a time almost never fall inside.
inline constexpr int64_t kSerFirstTime = 621355968000000000;
inline constexpr int64_t kSerEndTime = 693937152000000000;

/// What the bytes after a SER header hold.
struct SerExtent {
    uint32_t frames = 0;   ///< whole frames to read, from the first
    bool trailer = false;  ///< one 8-byte time per frame follows exactly those frames
};

/// True when `count` little-endian times at `times` read as a trailer of
/// frame times: each is 0 (the writer's "no time", kept as the file says)
/// or inside [kSerFirstTime, kSerEndTime), and the nonzero ones never go back.
bool PlausibleSerTimes(const uint8_t* times, uint64_t count);

/// Splits the `dataBytes` bytes at `data` (all after the header) into frames
/// of `frameBytes` and a trailer. A trailer is taken only where its size fits
/// the frame count exactly and its times are plausible: after the header's
/// `headerFrames` frames, else after the header's frames and the whole frames
/// between them and a trailer that fits that larger count. Otherwise every
/// whole frame in the file is a frame (any rest, a partial frame, is not read)
/// and there is no trailer; a file cut short gives the frames it holds whole.
/// Frames of 0 bytes give none. The count is capped at UINT32_MAX. Reads at
/// most one trailer's candidate times per call.
SerExtent FindSerExtent(const uint8_t* data, uint64_t dataBytes, uint64_t frameBytes, uint32_t headerFrames);

}  // namespace tessavo
