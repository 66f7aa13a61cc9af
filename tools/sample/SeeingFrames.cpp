/*
 * Renders one camera frame of the seeing model as raw sample bytes. Each sample reads the canvas
 * light at its pixel, which is zero off the canvas, then adds sky and noise, quantises the result
 * and packs it. ChannelOf picks which canvas plane each stored sample reads. The noise draw is
 * keyed by frame, pixel and sample, so any frame can be rendered on its own.
 */
#include "sample/SeeingFrames.h"

#include <algorithm>
#include <cmath>

#include "sample/SeeingRandom.h"

namespace tessavo::sample {

namespace {

constexpr double kSky = 24.0;  // electrons
constexpr double kReadNoise = 3.0;

/// Which model channel (0 red, 1 green, 2 blue) sample `c` of pixel (x, top)
/// shows.
int ChannelOf(const SampleFormat& format, int x, int top, int c)
{
    if (format.kind == SampleFormat::Colour)
        return 2 - c;  // stored B, G, R
    if (format.kind == SampleFormat::Mono)
        return 0;
    const int cx = x & 1, cy = top & 1;
    if (cx == format.redColumn && cy == format.redRow)
        return 0;
    // On a mosaic, a site that shares neither parity with the red site is blue and the mixed sites
    // are green; e.g. with redColumn 0 and redRow 0, pixel (1, 1) gives 2 and (1, 0) gives 1.
    return cx != format.redColumn && cy != format.redRow ? 2 : 1;
}

}  // namespace

void SeeingSamples(const std::vector<double> (&planet)[3], int canvas, const SeeingPlacement& placement,
                   uint64_t seed, int width, int height, const SampleFormat& format, std::vector<uint8_t>& out)
{
    // At 16 bits: significant is 12, perElectron 2^4 / 4 = 4 ADU, largest 4095 and up 4, so full
    // scale 4095 becomes 65520. At 8 bits: 1/4 ADU per electron, largest 255, up 0.
    const int significant = std::min(format.bits, 12);
    const double perElectron = std::ldexp(1.0, significant - 8) / 4.0;
    const double largest = double((1 << significant) - 1);
    const int up = format.bits - significant;
    const int perPixel = format.samplesPerPixel(), bytes = format.bytesPerSample();
    const uint64_t key = StreamKey(seed, SeeingStream::Noise);
    // A frame's draws start after every sample of the earlier frames, so each sample of each frame
    // reads its own stream index.
    const uint64_t first = placement.frame * uint64_t(width) * uint64_t(height) * uint64_t(perPixel);
    out.resize(size_t(width) * size_t(height) * size_t(perPixel) * size_t(bytes));
    uint8_t* to = out.data();
    for (int y = 0; y < height; ++y) {
        const int cy = y - placement.top;
        const bool rowCrosses = cy >= 0 && cy < canvas;
        for (int x = 0; x < width; ++x) {
            const int cx = x - placement.left;
            const bool inside = rowCrosses && cx >= 0 && cx < canvas;
            for (int c = 0; c < perPixel; ++c) {
                const double light =
                    inside ? planet[ChannelOf(format, x, y, c)][size_t(cy) * size_t(canvas) + size_t(cx)] : 0.0;
                // Negative light counts as none; the sky is added after the cloud dimming, so it
                // is never dimmed.
                double e = std::max(light, 0.0) * placement.cloud + kSky;
                const uint64_t index = first + (uint64_t(y) * uint64_t(width) + uint64_t(x)) * uint64_t(perPixel);
                // The spread √(e + 9) combines shot noise (variance e) with 3 e⁻ of read noise;
                // e.g. sky alone, e = 24, gives about 5.74 e⁻.
                e += std::sqrt(e + kReadNoise * kReadNoise) * StreamNormal(key, index + uint64_t(c));
                // Rounds to the nearest ADU and clamps, so values below zero or beyond full scale
                // saturate instead of wrapping.
                const auto v = uint32_t(std::clamp(std::floor(e * perElectron + 0.5), 0.0, largest)) << up;
                *to++ = uint8_t(v);
                // Two-byte samples are stored low byte first.
                if (bytes == 2)
                    *to++ = uint8_t(v >> 8);
            }
        }
    }
}

}  // namespace tessavo::sample
