#include "sample/Render.h"

#include <algorithm>

namespace tessavo::sample {

namespace {

constexpr int kSky[3] = {6, 6, 8};           // red, green, blue
constexpr int kPlanet[3] = {235, 205, 165};  // red, green, blue, at full light
constexpr int64_t kHalfPixelQ8 = 128;

/// The bands' brightness at `dyQ8` from the centre (Q16):
/// 0.8 + 0.2 cos(11 φ) cos(3 φ), φ = dy / r in radians.
int64_t BandQ16(int64_t dyQ8, int64_t radiusQ8)
{
    const int64_t latitudeQ16 = dyQ8 * kOneQ16 / radiusQ8;
    const auto turns = [&](int64_t times) {
        return Turns32(uint64_t(latitudeQ16 * times * kTurnsPerRadianQ0) >> 16);
    };
    const int64_t product = (CosQ30(turns(11)) * CosQ30(turns(3))) >> 30;
    return 52429 + ((13107 * product) >> 30);
}

/// The limb darkening at `d2` (Q16, the squared distance from the centre):
/// 1 − 0.55 (1 − μ), μ = √(1 − d² / r²), in Q16.
int64_t LimbQ16(int64_t d2, int64_t radiusQ8)
{
    const int64_t r2 = radiusQ8 * radiusQ8;
    const int64_t muQ16 = d2 < r2 ? int64_t(ISqrt(uint64_t(r2 - d2)) << 16) / radiusQ8 : 0;
    return 29491 + ((36045 * muQ16) >> 16);
}

}  // namespace

Disc DiscOf(const FrameTruth& truth, int64_t radiusQ16)
{
    return Disc{RoundShift(truth.centreXQ16, 8), RoundShift(truth.centreYQ16, 8), RoundShift(radiusQ16, 8),
                truth.lightQ8};
}

void RenderFrame(Picture& picture, const Disc& disc, Random& random)
{
    const int width = picture.width, height = picture.height;
    const int64_t r = std::max<int64_t>(disc.radiusQ8, 1);
    // The pixels the disc may touch; pixel (x, y) is sampled at x, y.
    const auto clampTo = [](int64_t v, int limit) { return int(std::clamp<int64_t>(v, 0, limit)); };
    const int x0 = clampTo(FloorDiv(disc.centreXQ8 - r, 256) - 2, width);
    const int x1 = clampTo(FloorDiv(disc.centreXQ8 + r, 256) + 3, width);
    const int y0 = clampTo(FloorDiv(disc.centreYQ8 - r, 256) - 2, height);
    const int y1 = clampTo(FloorDiv(disc.centreYQ8 + r, 256) + 3, height);
    const int64_t edge2 = (r + kHalfPixelQ8) * (r + kHalfPixelQ8);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.row(y);
        const bool crosses = y >= y0 && y < y1;
        const int64_t dy = crosses ? int64_t(y) * 256 - disc.centreYQ8 : 0;
        const int64_t band = crosses ? BandQ16(dy, r) : 0;
        for (int x = 0; x < width; ++x) {
            // In units of 2^-32 of an 8-bit level.
            int64_t level[3] = {int64_t(kSky[0]) << 32, int64_t(kSky[1]) << 32, int64_t(kSky[2]) << 32};
            const int64_t dx = crosses && x >= x0 && x < x1 ? int64_t(x) * 256 - disc.centreXQ8 : r + 256;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 < edge2) {
                // The share of the pixel the disc covers: r − distance + ½, within 0 … 1 (Q8).
                const int64_t coverage =
                    std::clamp<int64_t>(r - int64_t(ISqrt(uint64_t(d2))) + kHalfPixelQ8, 0, 256);
                const int64_t shade = (LimbQ16(d2, r) * band) >> 16;
                for (int c = 0; c < 3; ++c)
                    level[c] += kPlanet[c] * shade * coverage * disc.lightQ8;
            }
            // Sensor noise: one random number gives the three channels.
            const uint64_t bits = random.Next();
            for (int c = 0; c < 3; ++c) {
                const int noise = int((bits >> (16 * c)) & 0xF) + int((bits >> (16 * c + 8)) & 0xF) - 15;
                const int value = int(RoundShift(level[c], 32)) + noise / 3;
                row[3 * x + 2 - c] = uint8_t(std::clamp(value, 0, 255));  // stored B, G, R
            }
        }
    }
}

void ToSamples(const Picture& picture, const SampleFormat& format, Random& lowBits, std::vector<uint8_t>& out)
{
    const uint32_t largest = (1u << format.bits) - 1;
    const size_t perPixel = size_t(format.samplesPerPixel());
    const size_t bytes = size_t(format.bytesPerSample());
    const size_t rowBytes = size_t(picture.width) * perPixel * bytes;
    out.resize(rowBytes * size_t(picture.height));
    // Row by row from the bottom, as the picture is drawn, each into its
    // place counted from the top.
    for (int y = 0; y < picture.height; ++y) {
        const int top = picture.height - 1 - y;
        const uint8_t* in = picture.row(y);
        uint8_t* to = out.data() + size_t(top) * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* bgr = in + 3 * size_t(x);
            uint32_t samples[3] = {bgr[0], bgr[1], bgr[2]};
            if (format.kind == SampleFormat::Mono) {
                samples[0] = (uint32_t{bgr[0]} + bgr[1] + bgr[2]) / 3;
            } else if (format.kind == SampleFormat::Mosaic) {
                const int cx = x & 1, cy = top & 1;
                const bool isRed = cx == format.redColumn && cy == format.redRow;
                const bool isBlue = cx != format.redColumn && cy != format.redRow;
                samples[0] = bgr[isRed ? 2 : isBlue ? 0 : 1];
            }
            for (size_t c = 0; c < perPixel; ++c) {
                uint32_t v = samples[c] * largest / 255;
                if (format.bits > 8)
                    v = std::min(largest, v + uint32_t(lowBits.Next() % (1u << (format.bits - 8))));
                *to++ = uint8_t(v);
                if (bytes == 2)
                    *to++ = uint8_t(v >> 8);
            }
        }
    }
}

}  // namespace tessavo::sample
