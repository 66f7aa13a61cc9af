#pragma once
/// @file Keeping the best frames of a run by their quality: how many, and
/// which.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessavo {

/// How many of the frames the other rules kept are kept by quality: a
/// number of frames, or a percentage of them.
struct BestChoice {
    enum class Kind : uint8_t {
        All,
        Count,
        Percent
    };
    Kind kind = Kind::All;
    uint32_t count = 0;  ///< Count: 1 … 2^32 − 1
    double percent = 0;  ///< Percent: more than 0, at most 100

    bool choosesAll() const { return kind == Kind::All; }
    /// How many of `candidates` frames are kept: all of them, `count` (at
    /// most all), or `percent` of them rounded up, so that any percentage
    /// of at least one frame keeps at least one.
    uint32_t KeepOf(uint32_t candidates) const;
};

/// Reads "N" (a whole number ≥ 1) or "P%" (0 < P ≤ 100, a comma or a point
/// as decimal separator); an empty text means all. nullopt for any other
/// text.
std::optional<BestChoice> ParseBestChoice(std::string_view text);

/// One frame the other rules kept, with its quality (higher is better).
struct ScoredFrame {
    uint32_t frameIndex = 0;
    double quality = 0;
};

/// The frames `choice` keeps of `frames`, best first; of two frames of the
/// same quality the earlier one comes first, so the choice does not depend
/// on the order `frames` is given in.
std::vector<ScoredFrame> ChooseBest(std::vector<ScoredFrame> frames, const BestChoice& choice);

}  // namespace tessavo
