#pragma once
/// @file The SER file's header, the raw captures of planetary cameras: a
/// 178-byte little-endian header, the frames' samples top row first with no
/// padding, then optionally one UTC time (8 bytes) per frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tessavo {

inline constexpr size_t kSerHeaderSize = 178;
inline constexpr char kSerSignature[] = "LUCAM-RECORDER";  ///< the first 14 bytes

/// The colour IDs of the header.
enum class SerColour : int32_t {
    Mono = 0,
    BayerRggb = 8,
    BayerGrbg = 9,
    BayerGbrg = 10,
    BayerBggr = 11,
    BayerCyym = 16,
    BayerYcmy = 17,
    BayerYmcy = 18,
    BayerMyyc = 19,
    Rgb = 100,
    Bgr = 101,
};

struct SerHeader {
    int32_t luId = 0;
    int32_t colourId = 0;
    int32_t littleEndianFlag = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelDepth = 0;  ///< significant bits of each sample, 1 … 16
    int32_t frameCount = 0;
    std::string observer, instrument, telescope;  ///< up to 40 bytes each
    int64_t dateTime = 0;                         ///< local time, 100 ns ticks since 1 January of the year 1
    int64_t dateTimeUtc = 0;

    std::array<uint8_t, kSerHeaderSize> bytes() const;
    /// Reads a header; nullopt when the signature is missing.
    static std::optional<SerHeader> Parse(const uint8_t* bytes);
};

/// The name the header's colour ID has in the format's documentation, for
/// messages ("BAYER_CYYM"); the number in decimal for an unknown ID.
std::string SerColourName(int32_t colourId);

/// The 100 ns ticks since 1 January of the year 1 at this moment: local time
/// (utc false) or UTC.
int64_t SerTicksNow(bool utc);

/// True when `path` ends in ".ser" (case ignored) or the file starts with
/// the SER signature.
bool LooksLikeSer(const std::string& path);

}  // namespace tessavo
