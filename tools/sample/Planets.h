#pragma once
/// @file The seeing model's undisturbed scenes: a banded planet like Jupiter
/// and a cratered crescent like the Moon's, with detail down to the pixel, so
/// that blur and warping show. Drawn in floating point (unlike the plain
/// sample's disc) as the model's Python reference draws them, sample for
/// sample: 3 × 3 samples a pixel, averaged.

#include <cstdint>
#include <vector>

namespace tessavo::sample {

/// A square image of the scene without sky, in electrons, rows from the top.
struct Pristine {
    int size = 0;
    std::vector<double> channel[3];  ///< red, green, blue; size² each
    std::vector<double> disc;        ///< the share of each pixel inside the planet's outline, 0 … 1

    /// The mean of the three channels: what a mono camera sees.
    std::vector<double> Mono() const;
};

enum class PlanetKind {
    Jupiter,
    Crescent
};

/// The scene of `kind` on a `size` × `size` image, centred at (`centre`,
/// `centre`) (pixel centres at integers), `radius` pixels across the equator;
/// its random features from `seed`'s scene stream.
Pristine RenderPlanet(PlanetKind kind, int size, double centre, double radius, uint64_t seed);

}  // namespace tessavo::sample
