#pragma once
/// @file What a synthetic capture shows, frame by frame: where the planet's
/// centre is and whether a cloud dims it. Positions are in pixels with rows
/// counted from the bottom, in Q16 fixed point (1/65536 of a pixel).

#include <cstdint>
#include <optional>

#include "sample/Fixed.h"

namespace tessavo::sample {

/// The scene's settings, all in integers.
struct SceneSettings {
    int width = 0;
    int height = 0;
    int frames = 0;
    int64_t diameterQ16 = 0;                   ///< 0: a quarter of the smaller side
    std::optional<int64_t> driftDirectionQ16;  ///< degrees, 0 right, 90 up
    std::optional<int64_t> driftSpeedQ16;      ///< pixels per frame
};

/// One frame's truth: the planet's centre and its light.
struct FrameTruth {
    int64_t centreXQ16 = 0;
    int64_t centreYQ16 = 0;
    bool clouded = false;
    int64_t lightQ8 = 256;  ///< how much of the planet's light gets through, 256 all of it
};

/// The planet drifts slowly (or as told) with a jitter that wanders but is
/// pulled back, as a poorly guided mount under turbulent air does; about
/// one frame in twenty-five (never the first) passes behind a cloud.
class Scene {
public:
    explicit Scene(const SceneSettings& settings);

    int64_t radiusQ16() const { return radiusQ16_; }
    /// The next frame's truth; draws from `random` in a fixed order: the
    /// jitter, then the cloud.
    FrameTruth Next(Random& random);

private:
    int64_t radiusQ16_;
    int64_t xQ16_, yQ16_;  ///< the drifting position, without the jitter
    int64_t driftXQ16_, driftYQ16_;
    int64_t jitterXQ16_ = 0, jitterYQ16_ = 0;
    int frame_ = 0;
};

}  // namespace tessavo::sample
