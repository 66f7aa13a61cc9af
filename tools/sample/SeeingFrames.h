#pragma once
/// @file A whole camera frame of the seeing model: the planet's light (from
/// SeeingModel) placed in the frame and dimmed by cloud, the sky, shot and
/// read noise, and the camera's quantisation.

#include <cstdint>
#include <vector>

#include "sample/Render.h"

namespace tessavo::sample {

/// Where the model's canvas lands and how a frame's light is dimmed.
struct SeeingPlacement {
    int left = 0;        ///< the canvas's first column in the frame (may lie outside)
    int top = 0;         ///< the canvas's first row in the frame, rows from the top
    double cloud = 1;    ///< the planet's light that gets through; the sky stays
    uint64_t frame = 0;  ///< the frame's index, which picks its noise
};

/// The samples of one `width` × `height` frame into `out`, laid out as
/// ToSamples lays them (top row first, 16-bit little-endian, colour B, G, R).
/// `planet` holds the canvas's light per channel (`canvas`² electrons): one
/// channel (mono) for a mono format, red, green and blue otherwise. Each
/// pixel: e = planet · cloud + 24 e⁻ sky, plus √(e + 3²) times one normal draw
/// of the seed's noise stream; then ADU = e / 4 at 8 bits (2^(b − 8) / 4 per
/// electron at b ≤ 12 bits), 12 significant bits moved to the top above 12.
void SeeingSamples(const std::vector<double> (&planet)[3], int canvas, const SeeingPlacement& placement,
                   uint64_t seed, int width, int height, const SampleFormat& format, std::vector<uint8_t>& out);

}  // namespace tessavo::sample
