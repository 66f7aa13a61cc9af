#pragma once
/// @file Integer arithmetic for the synthetic captures: a seeded generator,
/// square roots and cosines in fixed point. No floating point is used from
/// the options on, so the same options give the same bytes on every
/// compiler and machine.

#include <cstdint>

namespace tessavo::sample {

/// One unit of a Q16 quantity: 1/65536.
inline constexpr int64_t kOneQ16 = int64_t{1} << 16;
/// One unit of a Q30 quantity: 1/2^30.
inline constexpr int64_t kOneQ30 = int64_t{1} << 30;

/// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Roughly normal, mean 0 and standard deviation 1/√3 (Q16): the sum of
    /// four uniforms less their mean.
    int64_t SumOfFourQ16()
    {
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += int64_t(Next() >> 48);
        return sum - 2 * kOneQ16;
    }

private:
    uint64_t state_;
};

/// ⌊√value⌋, digit by digit.
inline uint64_t ISqrt(uint64_t value)
{
    uint64_t root = 0;
    uint64_t bit = uint64_t{1} << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

/// ⌊a / b⌋ for b > 0, also for a negative a.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

/// `value` / 2^shift rounded to nearest, halves upward.
inline int64_t RoundShift(int64_t value, int shift) { return (value + (int64_t{1} << (shift - 1))) >> shift; }

/// An angle as a fraction of a whole turn: 2^32 is 360°, so that sums wrap
/// around as angles do.
using Turns32 = uint32_t;

/// 2^32 / 2π: a Q16 angle in radians times this, shifted right by 16, is
/// the angle in Turns32.
inline constexpr int64_t kTurnsPerRadianQ0 = 683565276;

/// Sine and cosine (Q30) of an angle of at most an eighth of a turn, given in
/// Q30 radians, by their Taylor series.
inline void SinCosOctant(int64_t x, int64_t& sine, int64_t& cosine)
{
    const int64_t x2 = (x * x) >> 30;
    // Horner: the terms up to x^11 and x^12, well below a Q30 unit at π/4.
    int64_t s = kOneQ30, c = kOneQ30;
    for (int n = 11; n >= 3; n -= 2)
        s = kOneQ30 - ((x2 * s) >> 30) / (int64_t(n) * (n - 1));
    for (int n = 12; n >= 2; n -= 2)
        c = kOneQ30 - ((x2 * c) >> 30) / (int64_t(n) * (n - 1));
    sine = (x * s) >> 30;
    cosine = c;
}

/// Sine and cosine (Q30) of `angle`.
inline void SinCos(Turns32 angle, int64_t& sine, int64_t& cosine)
{
    // The octant, then the angle within it measured from its nearer axis.
    const uint32_t octant = angle >> 29;
    uint32_t within = angle & ((1u << 29) - 1);
    if (octant & 1)
        within = (1u << 29) - within;
    // π/2 in Q30 per quarter turn (2^30 Turns32).
    constexpr int64_t kHalfPiQ30 = 1686629713;
    const int64_t x = (int64_t(within) * kHalfPiQ30) >> 30;
    int64_t s, c;
    SinCosOctant(x, s, c);
    // Octants 1 and 2 swap sine and cosine; the quadrant sets the signs.
    if (((octant + 1) >> 1) & 1) {
        const int64_t t = s;
        s = c;
        c = t;
    }
    const uint32_t quadrant = octant >> 1;
    sine = quadrant >= 2 ? -s : s;
    cosine = (quadrant == 1 || quadrant == 2) ? -c : c;
}

inline int64_t CosQ30(Turns32 angle)
{
    int64_t s, c;
    SinCos(angle, s, c);
    return c;
}

}  // namespace tessavo::sample
