#pragma once
/// @file The seeing model's random numbers: splitmix64 in counter form, so
/// that any number (the noise of one pixel of one frame, say) can be drawn on
/// its own, and the same numbers come out of the model's Python reference
/// (bench/quality/rng.py) bit for bit. Output k (0-based) of a stream is what
/// a sequential splitmix64 started at the stream's key returns k-th.

#include <cmath>
#include <cstdint>

namespace tessavo::sample {

/// The streams of one capture, one per kind of draw, so that a draw of one
/// kind never moves those of another.
enum class SeeingStream : uint64_t {
    Scene = 1,
    Series = 2,
    Warp = 4,
    Offset = 5,
    Cloud = 6,
    Noise = 7,
};

inline constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

/// splitmix64's output function.
inline uint64_t Mix64(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/// The key of stream `stream` of the capture of `seed`.
inline uint64_t StreamKey(uint64_t seed, SeeingStream stream)
{
    return Mix64(seed * kGolden + uint64_t(stream) * 0xD1B54A32D192ED03ull);
}

/// Output `index` of the stream of `key`.
inline uint64_t StreamBits(uint64_t key, uint64_t index) { return Mix64(key + (index + 1) * kGolden); }

/// A uniform number in [0, 1): the top 53 bits.
inline double StreamUniform(uint64_t key, uint64_t index)
{
    return double(StreamBits(key, index) >> 11) * 0x1.0p-53;
}

/// A normal number, mean 0 and variance 1 (within ±3.47): the sum of the four
/// 16-bit fields of one output as uniforms, centred and scaled.
inline double StreamNormal(uint64_t key, uint64_t index)
{
    const uint64_t bits = StreamBits(key, index);
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += double((bits >> (16 * i)) & 0xFFFF) + 0.5;
    return (sum / 65536.0 - 2.0) * std::sqrt(3.0);
}

}  // namespace tessavo::sample
