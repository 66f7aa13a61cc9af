/*
 * Turns the 178-byte SER header into a SerHeader and back, at fixed offsets: the 14-byte
 * signature, seven little-endian 32-bit fields from 14 to 38, three 40-byte text fields at 42, 82
 * and 122, and two 64-bit times at 162 and 170. bytes() and Parse mirror each other, so a header
 * round-trips except that text is cut to 40 bytes and loses trailing blanks. Beside these sit
 * helpers that name a colour ID, give the current time in the header's 100 ns ticks, and recognise
 * a SER file by its name or its first bytes.
 */
#include "video/ser/SerHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/ByteOrder.h"

namespace tessavo {

namespace {

// Size of each of the three text fields.
constexpr size_t kTextSize = 40;
/// Seconds from 1 January of the year 1 to 1 January 1970.
constexpr int64_t kSecondsBeforeUnix = 62135596800;
// One tick is 100 ns.
constexpr int64_t kTicksPerSecond = 10000000;

/// A text field: up to its first NUL, trailing blanks dropped.
std::string ReadText(const uint8_t* p)
{
    // A field that fills all 40 bytes has no NUL, so the scan is bounded by the field size.
    size_t n = 0;
    while (n < kTextSize && p[n] != 0)
        ++n;
    // Trailing blanks are padding, for example "C14␣␣" reads as "C14".
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void WriteText(uint8_t* p, const std::string& text)
{
    // No terminator is written. Shorter text is followed by the zeros the buffer was initialised
    // with, and longer text is cut at 40 bytes.
    std::memcpy(p, text.data(), std::min(text.size(), kTextSize));
}

}  // namespace

std::array<uint8_t, kSerHeaderSize> SerHeader::bytes() const
{
    // Zero-initialising matters: unwritten text bytes must read as NUL.
    std::array<uint8_t, kSerHeaderSize> b{};
    std::memcpy(b.data(), kSerSignature, 14);
    // Negative values are stored in two's complement and Parse casts them back to the same value.
    StoreLe32(&b[14], static_cast<uint32_t>(luId));
    StoreLe32(&b[18], static_cast<uint32_t>(colourId));
    StoreLe32(&b[22], static_cast<uint32_t>(littleEndianFlag));
    StoreLe32(&b[26], static_cast<uint32_t>(width));
    StoreLe32(&b[30], static_cast<uint32_t>(height));
    StoreLe32(&b[34], static_cast<uint32_t>(pixelDepth));
    StoreLe32(&b[38], static_cast<uint32_t>(frameCount));
    WriteText(&b[42], observer);
    WriteText(&b[82], instrument);
    WriteText(&b[122], telescope);
    StoreLe64(&b[162], static_cast<uint64_t>(dateTime));
    StoreLe64(&b[170], static_cast<uint64_t>(dateTimeUtc));
    return b;
}

std::optional<SerHeader> SerHeader::Parse(const uint8_t* b)
{
    // Only the signature is checked; the other fields are taken as stored and are judged by the
    // caller. b must hold at least kSerHeaderSize readable bytes.
    if (std::memcmp(b, kSerSignature, 14) != 0)
        return std::nullopt;
    SerHeader h;
    h.luId = static_cast<int32_t>(LoadLe32(&b[14]));
    h.colourId = static_cast<int32_t>(LoadLe32(&b[18]));
    h.littleEndianFlag = static_cast<int32_t>(LoadLe32(&b[22]));
    h.width = static_cast<int32_t>(LoadLe32(&b[26]));
    h.height = static_cast<int32_t>(LoadLe32(&b[30]));
    h.pixelDepth = static_cast<int32_t>(LoadLe32(&b[34]));
    h.frameCount = static_cast<int32_t>(LoadLe32(&b[38]));
    h.observer = ReadText(&b[42]);
    h.instrument = ReadText(&b[82]);
    h.telescope = ReadText(&b[122]);
    h.dateTime = static_cast<int64_t>(LoadLe64(&b[162]));
    h.dateTimeUtc = static_cast<int64_t>(LoadLe64(&b[170]));
    return h;
}

std::string SerColourName(int32_t colourId)
{
    // An ID outside the enum is a valid value of an enum with a fixed underlying type; it matches
    // no case and reaches the decimal fallback.
    switch (static_cast<SerColour>(colourId)) {
    case SerColour::Mono: return "MONO";
    case SerColour::BayerRggb: return "BAYER_RGGB";
    case SerColour::BayerGrbg: return "BAYER_GRBG";
    case SerColour::BayerGbrg: return "BAYER_GBRG";
    case SerColour::BayerBggr: return "BAYER_BGGR";
    case SerColour::BayerCyym: return "BAYER_CYYM";
    case SerColour::BayerYcmy: return "BAYER_YCMY";
    case SerColour::BayerYmcy: return "BAYER_YMCY";
    case SerColour::BayerMyyc: return "BAYER_MYYC";
    case SerColour::Rgb: return "RGB";
    case SerColour::Bgr: return "BGR";
    }
    return std::to_string(colourId);
}

int64_t SerTicksNow(bool utc)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t seconds = now.tv_sec;
    if (!utc) {
        tm local{};
        const time_t t = now.tv_sec;
        // tm_gmtoff shifts UTC seconds to local time; if localtime_r fails, the local time equals
        // UTC.
        if (localtime_r(&t, &local))
            seconds += local.tm_gmtoff;
    }
    // At the Unix epoch, 62135596800 s × 10^7 = 621355968000000000, which is kSerFirstTime.
    // tv_nsec / 100 keeps 100 ns resolution, for example 123456789 ns adds 1234567 ticks.
    return (seconds + kSecondsBeforeUnix) * kTicksPerSecond + now.tv_nsec / 100;
}

bool LooksLikeSer(const std::string& path)
{
    // The name is checked first so that no file is opened for it; "X.SER" passes.
    if (path.size() >= 4) {
        std::string end = path.substr(path.size() - 4);
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
        if (end == ".ser")
            return true;
    }
    std::ifstream file(path, std::ios::binary);
    char start[14] = {};
    // A file that cannot be opened or is shorter than 14 bytes fails the read and gives false.
    // Only the 14 signature bytes are compared, not a terminating NUL.
    return file.read(start, sizeof start) && std::memcmp(start, kSerSignature, 14) == 0;
}

}  // namespace tessavo
