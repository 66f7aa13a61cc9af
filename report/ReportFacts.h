#pragma once
/// @file Everything a run report is drawn from: the run's outcome, the
/// settings that differ from the defaults, what the input is, the crops kept
/// while the run went, and the front end's words.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/PixelLayout.h"
#include "report/ReportWords.h"
#include "run/RunOutcome.h"

namespace tessavo::report {

/// An 8-bit RGB picture, rows top first, three bytes a pixel, no padding.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  ///< width × height × 3 bytes
    bool empty() const { return width <= 0 || height <= 0; }
};

/// Why a crop stands in the strip.
enum class CropRole : uint8_t {
    Best,
    Median,
    Worst,  ///< by quality
    First,
    Middle,
    Last,  ///< of the kept frames, for runs without quality
};

struct StripCrop {
    CropRole role = CropRole::First;
    uint32_t frameIndex = 0;
    std::optional<double> quality;  ///< the frame's final quality, when the run measured it
    RgbImage image;
};

/// What the input is, as the run found it.
struct InputFacts {
    std::string name;   ///< as the user gave it
    int32_t width = 0;  ///< of its first picture; 0 when the run got none
    int32_t height = 0;
    std::optional<PixelLayout> layout;
    /// (frame index, UTC in 100 ns ticks) of the tracked frames of a source
    /// that dates its frames, in the frames' order; empty otherwise.
    std::vector<std::pair<uint32_t, int64_t>> frameTimes;
};

/// The run's tracking settings the plots need.
struct PlotSettings {
    float dropFallFactor = 0;    ///< a frame below the last accepted sum × this is marked
    bool fullFrameMode = false;  ///< sums are whole-frame totals, the centre is fixed
};

struct ReportFacts {
    RunOutcome outcome;
    InputFacts input;
    PlotSettings plot;
    /// The settings that differ from the defaults, as (the front end's name,
    /// the value), in the front end's order.
    std::vector<std::pair<std::string, std::string>> changedSettings;
    /// Frames whose centre was searched for over the whole frame, ascending.
    std::vector<uint32_t> wholeFrameSearches;
    double runSeconds = 0;
    std::vector<StripCrop> crops;  ///< left to right
    ReportWords words;
};

}  // namespace tessavo::report
