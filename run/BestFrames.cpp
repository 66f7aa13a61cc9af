/*
 * Parses the best-frames text into a BestChoice, turns it into a number of frames for a given
 * candidate count, and sorts the candidates so the best come first before trimming to that number.
 */
#include "run/BestFrames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tessavo {

uint32_t BestChoice::KeepOf(uint32_t candidates) const
{
    // Count is capped at candidates, so KeepOf never exceeds it.
    switch (kind) {
    case Kind::All: return candidates;
    case Kind::Count: return std::min(count, candidates);
    case Kind::Percent: break;
    }
    // The small allowance keeps 25 % of 40 at 10, not 11, when the product
    // is a hair above a whole number in binary.
    const double wanted = std::ceil(percent * candidates / 100.0 - 1e-9);
    return static_cast<uint32_t>(std::clamp(wanted, 0.0, static_cast<double>(candidates)));
}

std::optional<BestChoice> ParseBestChoice(std::string_view text)
{
    // Empty text gives the default, Kind::All.
    if (text.empty())
        return BestChoice{};
    BestChoice choice;
    if (text.back() == '%') {
        std::string number(text.substr(0, text.size() - 1));
        std::replace(number.begin(), number.end(), ',', '.');
        double percent = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), percent);
        // The empty check rejects a lone "%". The range test also rejects NaN and infinity, since
        // every comparison with NaN is false.
        if (error != std::errc() || end != number.data() + number.size() || number.empty() ||
            !(percent > 0 && percent <= 100))
            return std::nullopt;
        choice.kind = BestChoice::Kind::Percent;
        choice.percent = percent;
        return choice;
    }
    uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // A value beyond uint32_t's range fails with an error code. Zero is refused.
    if (error != std::errc() || end != text.data() + text.size() || count == 0)
        return std::nullopt;
    choice.kind = BestChoice::Kind::Count;
    choice.count = count;
    return choice;
}

std::vector<ScoredFrame> ChooseBest(std::vector<ScoredFrame> frames, const BestChoice& choice)
{
    std::sort(frames.begin(), frames.end(), [](const ScoredFrame& a, const ScoredFrame& b) {
        // Sorts by higher quality first, then by lower frame index.
        return a.quality != b.quality ? a.quality > b.quality : a.frameIndex < b.frameIndex;
    });
    // Only truncates, because KeepOf never returns more than the size.
    frames.resize(choice.KeepOf(static_cast<uint32_t>(frames.size())));
    return frames;
}

}  // namespace tessavo
