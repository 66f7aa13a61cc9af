#pragma once
/// @file Planet-like frames made by code for the quality-measure tests: a
/// banded, spotted, limb-darkened disc, blurred by a known Gaussian, with
/// noise from a fixed-seed generator, stored in any sample layout.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/PackedDib.h"

namespace tessavo::test {

/// splitmix64: the same numbers on every platform and compiler.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    /// Mean 0, variance 1: the sum of four 16-bit uniforms, centred and scaled.
    double Normal()
    {
        const uint64_t bits = Next();
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += (static_cast<double>((bits >> (16 * i)) & 0xFFFF) + 0.5) / 65536.0;
        return (sum - 2.0) * std::sqrt(3.0);
    }

private:
    uint64_t state_;
};

/// What a scene shows. Brightness in fractions of the largest sample.
struct SceneRecipe {
    int32_t size = 160;     ///< square picture, px
    double diameter = 100;  ///< the disc, px
    double centreX = 0;     ///< the disc's centre from the picture's middle, px
    double centreY = 0;
    double disc = 0.7;  ///< the disc's brightness at its centre
    double sky = 0.03;
    bool detail = true;       ///< limb darkening, bands and spots; false: a flat disc
    double blur = 1.0;        ///< Gaussian σ, px (0: none)
    uint64_t sceneSeed = 11;  ///< where the spots are
};

/// Gaussian blur of σ px along both axes, edges replicated.
inline void GaussianBlur(std::vector<double>& picture, int32_t size, double sigma)
{
    if (sigma <= 0)
        return;
    const int32_t reach = static_cast<int32_t>(std::ceil(4 * sigma));
    std::vector<double> kernel(static_cast<size_t>(2 * reach + 1));
    double total = 0;
    for (int32_t k = -reach; k <= reach; ++k)
        total += kernel[static_cast<size_t>(k + reach)] = std::exp(-0.5 * k * k / (sigma * sigma));
    for (double& k : kernel)
        k /= total;
    std::vector<double> out(picture.size());
    const auto at = [size](int32_t x, int32_t y) {
        return static_cast<size_t>(std::clamp(y, 0, size - 1)) * static_cast<size_t>(size) +
               static_cast<size_t>(std::clamp(x, 0, size - 1));
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                double sum = 0;
                for (int32_t k = -reach; k <= reach; ++k)
                    sum +=
                        kernel[static_cast<size_t>(k + reach)] * picture[pass == 0 ? at(x + k, y) : at(x, y + k)];
                out[at(x, y)] = sum;
            }
        picture.swap(out);
    }
}

/// The disc's own shading at (u, v) px from its centre, radius R: limb
/// darkening, bands by latitude and 40 soft spots 1.2 … 4 px across; 1
/// everywhere for a featureless disc.
inline double DiscShade(double u, double v, double radius, bool detail, const std::vector<double>& spots)
{
    if (!detail)
        return 1;
    const double r2 = (u * u + v * v) / (radius * radius);
    const double mu = std::sqrt(std::max(0.0, 1 - r2));
    double shade = 1 - 0.4 * (1 - mu);
    const double lat = std::asin(std::clamp(v / radius, -1.0, 1.0));
    shade *= 0.85 + 0.12 * std::cos(11 * lat) + 0.06 * std::cos(27 * lat + 0.7) + 0.04 * std::cos(41 * lat + 1.9);
    for (size_t s = 0; s + 4 <= spots.size(); s += 4) {
        const double du = u - spots[s] * radius, dv = v - spots[s + 1] * radius;
        shade += spots[s + 3] * std::exp(-0.5 * (du * du + dv * dv) / (spots[s + 2] * spots[s + 2]));
    }
    return shade;
}

/// The scene, size × size values row by row, before noise.
inline std::vector<double> RenderScene(const SceneRecipe& recipe)
{
    SplitMix64 random(recipe.sceneSeed);
    std::vector<double> spots;  // x, y (in radii), σ px, contrast
    for (int i = 0; i < 40; ++i) {
        const double a = 6.2831853 * random.Uniform(), r = 0.8 * std::sqrt(random.Uniform());
        spots.insert(spots.end(), {r * std::cos(a), r * std::sin(a), 0.6 + 1.4 * random.Uniform(),
                                   (random.Uniform() < 0.6 ? 0.15 : -0.15) * (0.5 + random.Uniform())});
    }
    const double radius = recipe.diameter / 2, middle = (recipe.size - 1) / 2.0;
    std::vector<double> picture(static_cast<size_t>(recipe.size) * static_cast<size_t>(recipe.size));
    for (int32_t y = 0; y < recipe.size; ++y)
        for (int32_t x = 0; x < recipe.size; ++x) {
            const double u = x - middle - recipe.centreX, v = y - middle - recipe.centreY;
            const double cover = std::clamp(radius - std::hypot(u, v) + 0.5, 0.0, 1.0);
            const double shade = cover > 0 ? DiscShade(u, v, radius, recipe.detail, spots) : 0;
            picture[static_cast<size_t>(y) * static_cast<size_t>(recipe.size) + static_cast<size_t>(x)] =
                recipe.sky + recipe.disc * cover * shade;
        }
    GaussianBlur(picture, recipe.size, recipe.blur);
    return picture;
}

/// A frame in a buffer of its own (rows padded to four bytes, bottom-up).
struct TestFrame {
    std::vector<uint8_t> bytes;
    DibView view;
};

/// How a scene is stored: colour gains (B, G, R), the same gains on the
/// mosaic's places, noise σ in fractions of the largest sample, its seed.
struct Exposure {
    double gain[3] = {0.70, 0.87, 1.0};
    double noise = 0.004;
    uint64_t noiseSeed = 1;
};

/// The colour (0 B, 1 G, 2 R) of mosaic pixel (x, y) in frame rows from the
/// bottom, for an RGGB pattern seen upright with `height` rows.
inline int RggbColour(int32_t x, int32_t y, int32_t height)
{
    const int32_t fromTop = height - 1 - y;
    if (fromTop % 2 == 0)
        return x % 2 == 0 ? 2 : 1;
    return x % 2 == 0 ? 1 : 0;
}

/// `scene` (size × size, row 0 = the frame's bottom row) in `layout`: each
/// sample = round(clamp(value · gain + noise, 0, 1) · (2^bits − 1)).
inline TestFrame MakeTestFrame(const std::vector<double>& scene, int32_t size, const PixelLayout& layout,
                               const Exposure& exposure)
{
    TestFrame frame;
    const size_t stride = (static_cast<size_t>(size) * layout.bitCount() + 31) / 32 * 4;
    frame.bytes.assign(stride * static_cast<size_t>(size), 0);
    frame.view = DibView{frame.bytes.data(), size, size, stride, layout};
    SplitMix64 random(exposure.noiseSeed);
    const double largest = (1u << layout.significantBits) - 1u;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            for (uint32_t c = 0; c < layout.samplesPerPixel(); ++c) {
                const int colour = layout.kind == SampleKind::Colour   ? static_cast<int>(c)
                                   : layout.kind == SampleKind::Mosaic ? RggbColour(x, y, size)
                                                                       : -1;
                const double value = scene[static_cast<size_t>(y) * static_cast<size_t>(size) + x];
                const double lit = colour < 0
                                       ? value * (exposure.gain[0] + exposure.gain[1] + exposure.gain[2]) / 3
                                       : value * exposure.gain[colour];
                const double noisy = std::clamp(lit + exposure.noise * random.Normal(), 0.0, 1.0);
                const auto sample = static_cast<uint32_t>(std::lround(noisy * largest));
                uint8_t* p = frame.bytes.data() + static_cast<size_t>(y) * stride +
                             (static_cast<size_t>(x) * layout.samplesPerPixel() + c) * layout.bytesPerSample;
                if (layout.bytesPerSample == 1) {
                    *p = static_cast<uint8_t>(sample);
                } else {
                    const auto wide = static_cast<uint16_t>(sample);
                    std::memcpy(p, &wide, 2);
                }
            }
    return frame;
}

/// An 8-bit frame's samples times `factor` in 16-bit samples of `layout`.
inline TestFrame Widened(const TestFrame& narrow, const PixelLayout& layout, uint32_t factor)
{
    TestFrame frame;
    const int32_t size = narrow.view.width;
    const size_t samples = static_cast<size_t>(size) * layout.samplesPerPixel();
    const size_t stride = (samples * 16 + 31) / 32 * 4;
    frame.bytes.assign(stride * static_cast<size_t>(narrow.view.height), 0);
    frame.view = DibView{frame.bytes.data(), size, narrow.view.height, stride, layout};
    for (int32_t y = 0; y < narrow.view.height; ++y)
        for (size_t i = 0; i < samples; ++i) {
            const auto value = static_cast<uint16_t>(narrow.view.row(y)[i] * factor);
            std::memcpy(frame.bytes.data() + static_cast<size_t>(y) * stride + 2 * i, &value, 2);
        }
    return frame;
}

}  // namespace tessavo::test
