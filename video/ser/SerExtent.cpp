#include "video/ser/SerExtent.h"

#include <algorithm>
#include <limits>

#include "frame/ByteOrder.h"

namespace tessavo {

bool PlausibleSerTimes(const uint8_t* times, uint64_t count)
{
    int64_t last = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const auto time = static_cast<int64_t>(LoadLe64(times + 8 * i));
        if (time == 0)
            continue;
        if (time < kSerFirstTime || time >= kSerEndTime || time < last)
            return false;
        last = time;
    }
    return true;
}

SerExtent FindSerExtent(const uint8_t* data, uint64_t dataBytes, uint64_t frameBytes, uint32_t headerFrames)
{
    if (frameBytes == 0)
        return {};
    constexpr uint64_t kMostFrames = std::numeric_limits<uint32_t>::max();
    const uint64_t whole = dataBytes / frameBytes;
    const uint64_t counted = headerFrames;
    if (whole < counted)
        return {static_cast<uint32_t>(whole), false};  // cut short: no room for a trailer
    const uint64_t rest = dataBytes - counted * frameBytes;
    // A trailer that fits the header's count.
    if (counted > 0 && rest == 8 * counted && PlausibleSerTimes(data + counted * frameBytes, counted))
        return {headerFrames, true};
    // Whole frames past the count, then a trailer that fits the frames in
    // all: rest = extra × frameBytes + 8 × (counted + extra).
    if (rest > 8 * counted && (rest - 8 * counted) % (frameBytes + 8) == 0) {
        const uint64_t frames = counted + (rest - 8 * counted) / (frameBytes + 8);
        if (frames <= kMostFrames && PlausibleSerTimes(data + frames * frameBytes, frames))
            return {static_cast<uint32_t>(frames), true};
    }
    return {static_cast<uint32_t>(std::min(whole, kMostFrames)), false};
}

}  // namespace tessavo
