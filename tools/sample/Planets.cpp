/*
 * Renders the scenes on a grid three times finer than the image. MakeGrid maps each sample to its
 * latitude, longitude and line-of-sight depth on the sphere. Features are summed into per-sample
 * fields, and Downsample averages each 3 × 3 block into a pixel. All random numbers come in a
 * fixed order from the seed's scene stream through Draws, so the order of the Take calls defines
 * the scene. Jupiter colours a banded brightness with waves and spots; Crescent shades crater
 * heights under a side light and scales by albedo and tint.
 */
#include "sample/Planets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sample/SeeingRandom.h"

namespace tessavo::sample {

namespace {

constexpr int kSub = 3;          // samples a pixel along each axis
constexpr double kPeak = 760.0;  // electrons of the brightest planet pixel
constexpr double kPi = std::numbers::pi;

/// The samples of the image as points of the sphere. Rows go down, so
/// north (Y) is up the image.
struct SphereGrid {
    int n = 0;  ///< samples a side
    std::vector<double> z, lat, lon;
    std::vector<uint8_t> inside;
};

SphereGrid MakeGrid(int size, double centre, double radius, double flattening)
{
    SphereGrid g;
    g.n = size * kSub;
    const size_t count = size_t(g.n) * size_t(g.n);
    g.z.resize(count);
    g.lat.resize(count);
    g.lon.resize(count);
    g.inside.resize(count);
    // With kSub 3, samples 0, 1 and 2 sit at −1/3, 0 and +1/3, and sample 4 at 1.0.
    const auto at = [](int i) { return double(i / kSub) + ((i % kSub + 0.5) / kSub - 0.5); };
    for (int r = 0; r < g.n; ++r) {
        // Negated so north is positive, and divided by the polar radius, radius × flattening.
        const double y = -(at(r) - centre) / (radius * flattening);
        for (int c = 0; c < g.n; ++c) {
            const double x = (at(c) - centre) / radius;
            const double rho2 = x * x + y * y;
            const size_t i = size_t(r) * size_t(g.n) + size_t(c);
            g.inside[i] = rho2 < 1.0;
            // Clamping gives z 0 outside the disc rather than NaN.
            g.z[i] = std::sqrt(std::clamp(1.0 - rho2, 0.0, 1.0));
            // The latitude follows from the height alone, as in an orthographic view from the
            // equator.
            g.lat[i] = std::asin(std::clamp(y, -1.0, 1.0));
            // The 1e-9 floor keeps atan2 defined where z is 0, sending longitudes there to ±π/2.
            g.lon[i] = std::atan2(x, std::max(g.z[i], 1e-9));
        }
    }
    return g;
}

/// The scene stream's numbers, taken in order.
class Draws {
public:
    explicit Draws(uint64_t seed) : key_(StreamKey(seed, SeeingStream::Scene)) {}
    /// The next `rows` × `count` numbers; row r of feature i is [r][i].
    std::vector<std::vector<double>> Take(int rows, int count)
    {
        // Row-major order: with 48 features, u[0] takes draws 0 … 47 and u[1] draws 48 … 95.
        std::vector<std::vector<double>> u(size_t(rows), std::vector<double>(size_t(count), 0.0));
        for (auto& row : u)
            for (auto& value : row)
                value = StreamUniform(key_, next_++);
        return u;
    }

private:
    uint64_t key_;
    uint64_t next_ = 0;
};

/// The samples within `reach` (samples) of the image point (px, py), clipped.
struct Box {
    int y0, y1, x0, x1;
    bool empty() const { return y0 >= y1 || x0 >= x1; }
};

Box BoxAround(const SphereGrid& g, double px, double py, double reach)
{
    // Truncation towards zero, as the reference's int() does.
    const auto lo = [&](double p) { return std::max(0, int(std::trunc((p + 0.5) * kSub - reach))); };
    const auto hi = [&](double p) { return std::min(g.n, int(std::trunc((p + 0.5) * kSub + reach)) + 1); };
    return Box{lo(py), hi(py), lo(px), hi(px)};
}

/// A Gaussian spot on the sphere.
struct Blob {
    double lat0, lon0, sLat, sLon, amp;
    double tilt = 0;
};

/// Adds `blob` (amp × a Gaussian in (lon·cos lat0, lat), tilted) to `field`
/// over its reach only.
void AddBlob(std::vector<double>& field, const SphereGrid& g, const Blob& b, double centre, double radius,
             double flattening)
{
    // Blobs centred on the far hemisphere are skipped.
    if (std::abs(b.lon0) > kPi / 2)
        return;
    // The centre projected orthographically, with latitude scaled by flattening as MakeGrid does.
    const double px = centre + radius * std::cos(b.lat0) * std::sin(b.lon0);
    const double py = centre - radius * flattening * std::sin(b.lat0);
    // The reach is 3.5 σ of the wider axis in samples, plus two pixels: σ 0.05 at radius 100 gives
    // 58.5. Beyond it the Gaussian is dropped.
    const Box box = BoxAround(g, px, py, 3.5 * std::max(b.sLat, b.sLon) * radius * kSub + 2 * kSub);
    if (box.empty())
        return;
    const double c = std::cos(b.tilt), s = std::sin(b.tilt), cosLat0 = std::cos(b.lat0);
    for (int r = box.y0; r < box.y1; ++r)
        for (int col = box.x0; col < box.x1; ++col) {
            const size_t i = size_t(r) * size_t(g.n) + size_t(col);
            double dlat = g.lat[i] - b.lat0;
            // Scaled by cos lat0 so that sLon is in radians of arc.
            double dlon = (g.lon[i] - b.lon0) * cosLat0;
            if (b.tilt != 0) {
                const double turnedLon = c * dlon + s * dlat;
                dlat = -s * dlon + c * dlat;
                dlon = turnedLon;
            }
            const double a = dlat / b.sLat, o = dlon / b.sLon;
            // Blobs add, so overlapping spots sum.
            field[i] += b.amp * std::exp(-0.5 * (a * a + o * o));
        }
}

/// The mean of each `kSub` × `kSub` block.
std::vector<double> Downsample(const std::vector<double>& fine, int size)
{
    const int n = size * kSub;
    std::vector<double> out(size_t(size) * size_t(size), 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            out[size_t(r / kSub) * size_t(size) + size_t(c / kSub)] += fine[size_t(r) * size_t(n) + size_t(c)];
    for (auto& v : out)
        v /= kSub * kSub;
    return out;
}

std::vector<double> Coverage(const SphereGrid& g, int size)
{
    // A pixel with 6 of its 9 samples inside gets 2/3.
    return Downsample(std::vector<double>(g.inside.begin(), g.inside.end()), size);
}

double Band(double lat)
{
    // The term amplitudes sum to 0.28, so Band stays within 0.52 … 1.08.
    return 0.80 + 0.20 * std::cos(lat * 11.0) * std::cos(lat * 3.0) + 0.05 * std::cos(lat * 27.0 + 0.7) +
           0.03 * std::cos(lat * 41.0 + 1.9);
}

/// Fine zonal turbulence: waves of 8 … 150 rad⁻¹, stretched along the
/// bands, stronger in the belts.
void AddWaves(std::vector<double>& detail, const SphereGrid& g, Draws& draws)
{
    constexpr int n = 48;
    const auto u = draws.Take(4, n);
    double kl[n], kp[n], amp[n], phase[n], power = 0;
    for (int i = 0; i < n; ++i) {
        // A log-uniform |k| between 8 and 150: u 0.5 gives about 34.6.
        const double kmag = 8.0 * std::pow(150.0 / 8.0, u[0][i]);
        const double ang = (u[1][i] - 0.5) * kPi;
        // The longitude component is shrunk by 0.35 and the latitude one biased by 0.3 |k|, so
        // waves change faster across the bands than along them.
        kl[i] = 0.35 * kmag * std::cos(ang);
        kp[i] = kmag * std::sin(ang) + 0.3 * kmag;
        amp[i] = std::pow(kmag, -0.5);
        phase[i] = 2 * kPi * u[2][i];
        power += amp[i] * amp[i];
    }
    // Each cosine has a mean square of amp²/2, so this sets the sum's RMS to 0.05.
    const double scale = 0.05 / std::sqrt(0.5 * power);
    for (double& a : amp)
        a *= scale;
    for (size_t p = 0; p < detail.size(); ++p) {
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += amp[i] * std::cos(kl[i] * g.lon[p] + kp[i] * g.lat[p] + phase[i]);
        // belt is 0 where Band ≥ 0.95 and 1 where Band ≤ 0.65, so turbulence ranges from 0.4 to
        // 1.4 times, strongest in the darker belts.
        const double belt = std::clamp((0.95 - Band(g.lat[p])) / 0.3, 0.0, 1.0);
        detail[p] = sum * (0.4 + belt);
    }
}

/// Ovals, the red spot (dark core, bright collar) and festoons.
void AddSpots(std::vector<double>& detail, const SphereGrid& g, Draws& draws, double centre, double radius,
              double flat)
{
    const auto add = [&](const Blob& b) { AddBlob(detail, g, b, centre, radius, flat); };
    const auto ovals = draws.Take(6, 90);
    for (int i = 0; i < 90; ++i) {
        // A log-uniform σ from 0.008 to 0.05 rad; the longitude width is 1.3 … 2.5 times that.
        const double s = 0.008 * std::pow(0.05 / 0.008, ovals[2][i]);
        // 60 % bright and 40 % dark, with magnitude 0.08 … 0.22.
        const double sign = ovals[4][i] < 0.6 ? 1.0 : -1.0;
        // A uniform sine of latitude spreads ovals by area. Longitudes span ±1.6 rad, so some pass
        // the limb and AddBlob skips them.
        add({std::asin(1.8 * ovals[0][i] - 0.9), (ovals[1][i] - 0.5) * 3.2, s, s * (1.3 + 1.2 * ovals[3][i]),
             sign * (0.08 + 0.14 * ovals[5][i])});
    }
    // The red spot: a broad bright collar, then a narrower, deeper dark core on the same centre.
    add({-0.38, 0.35, 0.07, 0.12, 0.10});
    add({-0.38, 0.35, 0.045, 0.08, -0.22});
    const auto festoons = draws.Take(3, 16);
    for (int i = 0; i < 16; ++i)
        add({0.10 + 0.03 * festoons[1][i], -1.4 + 2.8 * (i + 0.5 * festoons[0][i]) / 16, 0.010, 0.05, -0.16,
             0.5 + 0.5 * festoons[2][i]});
}

Pristine Jupiter(int size, double centre, double radius, uint64_t seed)
{
    constexpr double flat = 0.935;
    const SphereGrid g = MakeGrid(size, centre, radius, flat);
    Draws draws(seed);
    std::vector<double> detail(g.z.size(), 0.0);
    AddWaves(detail, g, draws);
    AddSpots(detail, g, draws, centre, radius, flat);
    constexpr double base[3] = {1.0, 0.87, 0.70};
    constexpr double gain[3] = {0.8, 1.0, 1.3};  // belts and spots redder: deeper in blue
    Pristine out;
    out.size = size;
    std::vector<double> fine(g.z.size());
    for (int c = 0; c < 3; ++c) {
        for (size_t p = 0; p < fine.size(); ++p) {
            // Limb darkening: 1 at the disc centre, 0.45 at the edge.
            const double limb = 1.0 - 0.55 * (1.0 - g.z[p]);
            const double lum = Band(g.lat[p]) + detail[p];
            // gain scales each channel's departure from brightness 1, so blue varies 1.3× and red
            // 0.8× and dark features look redder; inside zeroes samples off the disc.
            const double v = base[c] * limb * (1.0 + gain[c] * (lum - 1.0)) * g.inside[p];
            fine[p] = std::max(v, 0.0) * kPeak;
        }
        out.channel[c] = Downsample(fine, size);
    }
    out.disc = Coverage(g, size);
    return out;
}

/// Craters as heights (in radii): a parabolic bowl and a raised rim.
void AddCraters(std::vector<double>& height, const SphereGrid& g, Draws& draws, double centre, double radius)
{
    constexpr int n = 2000;
    const auto u = draws.Take(4, n);
    for (int i = 0; i < n; ++i) {
        // Inverse-transform sampling gives N(>r) ∝ r^−2 from 0.006 rad, capped at 0.14: u 0.75
        // gives 0.012.
        const double rc = std::min(0.14, 0.006 * std::pow(1.0 - u[2][i], -0.5));  // N(>r) ~ r^-2
        // Longitudes within ±π/2 keep every centre on the near side.
        const double lat0 = std::asin(1.9 * u[0][i] - 0.95), lon0 = (u[1][i] - 0.5) * kPi;
        const double px = centre + radius * std::cos(lat0) * std::sin(lon0);
        const double py = centre - radius * std::sin(lat0);
        const Box box = BoxAround(g, px, py, 1.8 * rc * radius * kSub + 2 * kSub);
        if (box.empty())
            continue;
        // The depth is 0.24 … 0.56 of the crater's radius.
        const double depth = 0.4 * rc * (0.6 + 0.8 * u[3][i]), cosLat0 = std::cos(lat0);
        for (int r = box.y0; r < box.y1; ++r)
            for (int c = box.x0; c < box.x1; ++c) {
                const size_t p = size_t(r) * size_t(g.n) + size_t(c);
                const double d = std::hypot(g.lat[p] - lat0, (g.lon[p] - lon0) * cosLat0) / rc;
                const double rim = (d - 1.0) / 0.25;
                // Inside d 1 the bowl rises from −depth at the centre to 0 at the rim. The rim
                // adds a ring of 0.35 depth and width 0.25, peaking at d 1, and craters sum where
                // they overlap.
                height[p] += (d < 1.0 ? depth * (d * d - 1.0) : 0.0) + 0.35 * depth * std::exp(-rim * rim);
            }
    }
}

/// Maria (large, smooth, dark) and small albedo spots.
void AddAlbedo(std::vector<double>& albedo, const SphereGrid& g, Draws& draws, double centre, double radius)
{
    // Seven maria, each darkening by 0.3 at its centre.
    const auto maria = draws.Take(4, 7);
    for (int i = 0; i < 7; ++i)
        AddBlob(albedo, g,
                {std::asin(1.4 * maria[0][i] - 0.7), (maria[1][i] - 0.5) * 2.8, 0.15 + 0.15 * maria[2][i],
                 0.15 + 0.2 * maria[3][i], -0.3},
                centre, radius, 1.0);
    // Spot amplitudes run from −0.1 to +0.15.
    const auto spots = draws.Take(5, 400);
    for (int i = 0; i < 400; ++i) {
        const double s = 0.006 * std::pow(0.03 / 0.006, spots[2][i]);
        AddBlob(albedo, g,
                {std::asin(1.9 * spots[0][i] - 0.95), (spots[1][i] - 0.5) * kPi, s, s * (1 + spots[3][i]),
                 0.25 * (spots[4][i] - 0.4)},
                centre, radius, 1.0);
    }
}

/// Lambert shading of the bumpy sphere lit from phase 100°, the terminator
/// tilted 20°: the normal from the slopes of the line-of-sight height, as
/// numpy.gradient takes them (central inside, one-sided at the edges).
std::vector<double> Shade(const SphereGrid& g, const std::vector<double>& height, double radius)
{
    const int n = g.n;
    std::vector<double> f(g.z.size());
    for (size_t p = 0; p < f.size(); ++p)
        f[p] = g.z[p] * (1.0 + height[p]);
    // One sample in units of the radius, the grid's own scale.
    const double step = 1.0 / (radius * kSub);
    // stride is 1 along a row and n down a column. along is the sample's position on that axis,
    // choosing one-sided differences at the first and last sample.
    const auto slope = [&](int i, int stride, int along) {
        const size_t p = size_t(i);
        if (along == 0)
            return (f[p + size_t(stride)] - f[p]) / step;
        if (along == n - 1)
            return (f[p] - f[p - size_t(stride)]) / step;
        return (f[p + size_t(stride)] - f[p - size_t(stride)]) / (2 * step);
    };
    const double a = 100.0 * kPi / 180.0, t = 20.0 * kPi / 180.0;
    // Lit from 100° off the line of sight, so less than half the disc is lit, a crescent, with the
    // light tilted 20° in the image plane.
    const double light[3] = {std::sin(a) * std::cos(t), std::sin(a) * std::sin(t), std::cos(a)};
    std::vector<double> shade(f.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int i = r * n + c;
            // The clamp to ±8 bounds the normal near the limb, where the sphere's slope grows
            // without limit.
            const double fy = std::clamp(-slope(i, n, r), -8.0, 8.0);  // rows go down, Y up
            const double fx = std::clamp(slope(i, 1, c), -8.0, 8.0);
            const double norm = std::sqrt(fx * fx + fy * fy + 1.0);
            // The unit normal (−fx, −fy, 1) / norm dotted with the light; negative values are
            // shadow and become 0.
            shade[size_t(i)] = std::max((-fx * light[0] - fy * light[1] + light[2]) / norm, 0.0);
        }
    return shade;
}

Pristine Crescent(int size, double centre, double radius, uint64_t seed)
{
    const SphereGrid g = MakeGrid(size, centre, radius, 1.0);
    Draws draws(seed);
    std::vector<double> height(g.z.size(), 0.0), albedo(g.z.size(), 1.0);
    // Craters draw before albedo; swapping these calls would change both.
    AddCraters(height, g, draws, centre, radius);
    AddAlbedo(albedo, g, draws, centre, radius);
    const std::vector<double> shade = Shade(g, height, radius);
    constexpr double tint[3] = {1.0, 0.95, 0.88};
    Pristine out;
    out.size = size;
    std::vector<double> fine(g.z.size());
    for (int c = 0; c < 3; ++c) {
        for (size_t p = 0; p < fine.size(); ++p) {
            // Albedo is floored at 0.2 so that maria never go black.
            const double lum = std::max(albedo[p], 0.2) * shade[p] * g.inside[p] * 1.25;
            fine[p] = std::max(lum * tint[c] * kPeak, 0.0);
        }
        out.channel[c] = Downsample(fine, size);
    }
    out.disc = Coverage(g, size);
    return out;
}

}  // namespace

std::vector<double> Pristine::Mono() const
{
    std::vector<double> mono(disc.size());
    for (size_t p = 0; p < mono.size(); ++p)
        mono[p] = (channel[0][p] + channel[1][p] + channel[2][p]) / 3.0;
    return mono;
}

Pristine RenderPlanet(PlanetKind kind, int size, double centre, double radius, uint64_t seed)
{
    // Any kind but Jupiter renders the crescent.
    return kind == PlanetKind::Jupiter ? Jupiter(size, centre, radius, seed)
                                       : Crescent(size, centre, radius, seed);
}

}  // namespace tessavo::sample
