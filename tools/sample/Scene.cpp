#include "sample/Scene.h"

#include <algorithm>

namespace tessavo::sample {

namespace {

/// Beyond this a drift carries the planet out of any frame in one step; the
/// products below stay within 64 bits.
constexpr int64_t kFastestQ16 = int64_t{1} << 30;

/// The drift of `speedQ16` pixels per frame along (dx, dy), each below 2^17.
void Along(int64_t dx, int64_t dy, int64_t speedQ16, int64_t& outX, int64_t& outY)
{
    // Scaled up first, so that the length's rounding costs no precision.
    dx <<= 12;
    dy <<= 12;
    const auto length = int64_t(ISqrt(uint64_t(dx * dx + dy * dy)));
    outX = length ? dx * speedQ16 / length : 0;
    outY = length ? dy * speedQ16 / length : 0;
}

}  // namespace

Scene::Scene(const SceneSettings& s)
{
    const int64_t diameterQ16 = s.diameterQ16 > 0 ? s.diameterQ16 : std::min(s.width, s.height) * kOneQ16 / 4;
    radiusQ16_ = diameterQ16 / 2;
    // Start left of and below the middle and, unless told otherwise, drift
    // across a fifth of the width and a tenth of the height over the whole
    // capture.
    xQ16_ = s.width * kOneQ16 * 42 / 100;
    yQ16_ = s.height * kOneQ16 * 45 / 100;
    const int frames = std::max(s.frames, 1);
    driftXQ16_ = s.width * kOneQ16 / 5 / frames;
    driftYQ16_ = s.height * kOneQ16 / 10 / frames;
    if (!s.driftDirectionQ16 && !s.driftSpeedQ16)
        return;
    int64_t speedQ16;
    if (s.driftSpeedQ16) {
        speedQ16 = std::clamp(*s.driftSpeedQ16, -kFastestQ16, kFastestQ16);
    } else {
        speedQ16 = int64_t(ISqrt(uint64_t(driftXQ16_ * driftXQ16_ + driftYQ16_ * driftYQ16_)));
    }
    if (!s.driftDirectionQ16) {
        // The default direction: a fifth of the width across, a tenth of the
        // height up.
        Along(2 * int64_t(s.width), s.height, speedQ16, driftXQ16_, driftYQ16_);
        return;
    }
    constexpr int64_t kTurnQ16 = 360 * kOneQ16;
    const int64_t degreesQ16 = ((*s.driftDirectionQ16 % kTurnQ16) + kTurnQ16) % kTurnQ16;
    int64_t sine, cosine;
    SinCos(Turns32(degreesQ16 * (int64_t{1} << 16) / 360), sine, cosine);
    driftXQ16_ = RoundShift(speedQ16 * cosine, 30);
    driftYQ16_ = RoundShift(speedQ16 * sine, 30);
}

FrameTruth Scene::Next(Random& random)
{
    xQ16_ += driftXQ16_;
    yQ16_ += driftYQ16_;
    // jitter ← 0.85 jitter + 1.2 N(0, 1); N as four uniforms scaled by √3.
    constexpr int64_t kPull = 55706;   // 0.85 in Q16
    constexpr int64_t kKick = 136214;  // 1.2 × √3 in Q16
    jitterXQ16_ = RoundShift(jitterXQ16_ * kPull + random.SumOfFourQ16() * kKick, 16);
    jitterYQ16_ = RoundShift(jitterYQ16_ * kPull + random.SumOfFourQ16() * kKick, 16);
    FrameTruth truth;
    truth.centreXQ16 = xQ16_ + jitterXQ16_;
    truth.centreYQ16 = yQ16_ + jitterYQ16_;
    // One chance in twenty-five: a 53-bit draw below 0.04 × 2^53.
    truth.clouded = (random.Next() >> 11) < 360287970189640u && frame_ > 0;
    truth.lightQ8 = truth.clouded ? 77 : 256;  // a cloud lets 0.3 through
    ++frame_;
    return truth;
}

}  // namespace tessavo::sample
