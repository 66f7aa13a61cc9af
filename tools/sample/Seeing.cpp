#include "sample/Seeing.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

#include "sample/Fft.h"
#include "sample/SeeingFilters.h"
#include "sample/SeeingRandom.h"

namespace tessavo::sample {

namespace {

constexpr int kMargin = 32;  // around the crop, for the warp's and the halo's reach
constexpr double kCoreSigma = 1.0;
constexpr double kMoffatBeta = 2.5;
constexpr int kTruthErosion = 8;
constexpr double kPi = std::numbers::pi;

using Spectrum = std::vector<std::complex<double>>;

double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

/// The frequency of index k of an n-point transform, in cycles a pixel, as
/// numpy's fftfreq gives it: n / 2 is −½.
double Frequency(int k, int n) { return (k < n / 2 ? k : k - n) / double(n); }

/// The cubic B-spline.
double BSpline(double a)
{
    const double x = std::abs(a);
    if (x < 1)
        return 2.0 / 3.0 - x * x + x * x * x / 2.0;
    return x < 2 ? (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0 : 0.0;
}

/// The Gaussian core's transfer function (real and even).
std::vector<double> CoreTransfer(int n)
{
    std::vector<double> out(size_t(n) * size_t(n));
    for (int ky = 0; ky < n; ++ky)
        for (int kx = 0; kx < n; ++kx) {
            const double fy = Frequency(ky, n), fx = Frequency(kx, n);
            out[size_t(ky) * size_t(n) + size_t(kx)] =
                std::exp(-2 * kPi * kPi * kCoreSigma * kCoreSigma * (fx * fx + fy * fy));
        }
    return out;
}

/// The halo's transfer function: a Moffat of FWHM 2.3548 σ, centred at the
/// origin with wrap-around, summing to 1.
std::vector<double> HaloTransfer(const Fft2& fft, double sigma)
{
    const int n = fft.size();
    const double fwhm = 2.3548 * sigma;
    const double alpha = fwhm / (2 * std::sqrt(std::pow(2.0, 1 / kMoffatBeta) - 1));
    Spectrum kernel(size_t(n) * size_t(n));
    double total = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dy = std::min(y, n - y), dx = std::min(x, n - x);
            const double v = std::pow(1 + (dx * dx + dy * dy) / (alpha * alpha), -kMoffatBeta);
            kernel[size_t(y) * size_t(n) + size_t(x)] = v;
            total += v;
        }
    for (auto& v : kernel)
        v /= total;
    fft.Forward(kernel);
    std::vector<double> out(kernel.size());
    for (size_t p = 0; p < out.size(); ++p)
        out[p] = kernel[p].real();
    return out;
}

/// The phase that shifts an image by (sy, sx), made Hermitian as numpy's
/// irfft2 takes a half spectrum (its Nyquist terms' imaginary parts
/// dropped), so that the shifted image is real and equals the reference's.
Spectrum ShiftPhase(int n, double sy, double sx)
{
    Spectrum phase(size_t(n) * size_t(n));
    const auto at = [&](int ky, int kx) -> std::complex<double>& {
        return phase[size_t(ky) * size_t(n) + size_t(kx)];
    };
    for (int ky = 0; ky < n; ++ky)
        for (int kx = 0; kx <= n / 2; ++kx)
            at(ky, kx) = std::polar(1.0, -2 * kPi * (Frequency(ky, n) * sy + kx / double(n) * sx));
    for (int kx : {0, n / 2})
        for (int ky = 0; ky <= n / 2; ++ky) {
            const int mirror = (n - ky) % n;
            const std::complex<double> even = 0.5 * (at(ky, kx) + std::conj(at(mirror, kx)));
            at(ky, kx) = even;
            at(mirror, kx) = std::conj(even);
        }
    for (int ky = 0; ky < n; ++ky)
        for (int kx = n / 2 + 1; kx < n; ++kx)
            at(ky, kx) = std::conj(at((n - ky) % n, n - kx));
    return phase;
}

/// The value of `p`-th percentile of `values` (linear between ranks, as numpy).
double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = (double(values.size()) - 1) * p / 100.0;
    const size_t below = size_t(std::floor(rank));
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - double(below));
}

std::vector<double> CropOf(const std::vector<double>& canvas, int n, int crop)
{
    std::vector<double> out(size_t(crop) * size_t(crop));
    for (int y = 0; y < crop; ++y)
        std::copy_n(canvas.begin() + std::ptrdiff_t(size_t(y + kMargin) * size_t(n) + kMargin), crop,
                    out.begin() + std::ptrdiff_t(size_t(y) * size_t(crop)));
    return out;
}

}  // namespace

std::vector<SeeingState> SeeingSeries(int frames, uint64_t seed, bool warp, bool clouds)
{
    const uint64_t series = StreamKey(seed, SeeingStream::Series);
    const uint64_t offset = StreamKey(seed, SeeingStream::Offset);
    const uint64_t cloud = StreamKey(seed, SeeingStream::Cloud);
    const double pull = 0.85, kick = std::sqrt(1 - 0.85 * 0.85);
    const uint64_t n = uint64_t(std::max(frames, 0));
    std::vector<SeeingState> out(n);
    double u = 0, v = 0, factor = 1;
    int left = 0, kind = 0;
    for (uint64_t t = 0; t < n; ++t) {
        const double nu = StreamNormal(series, 2 * t), nv = StreamNormal(series, 2 * t + 1);
        u = t == 0 ? nu : pull * u + kick * nu;
        v = t == 0 ? nv : pull * v + kick * nv;
        SeeingState& s = out[t];
        s.strehl = 0.05 + 0.55 * Logistic(1.7 * u);
        s.haloSigma = 2.0 + 2.5 * (0.6 - s.strehl) / 0.55;
        s.warpRms = warp ? 0.3 + 1.7 * Logistic(-1.7 * (0.6 * u + 0.8 * v)) : 0.0;
        s.offsetY = (StreamUniform(offset, 2 * t) - 0.5) + 0.3 * StreamNormal(offset, 2 * n + 2 * t);
        s.offsetX = (StreamUniform(offset, 2 * t + 1) - 0.5) + 0.3 * StreamNormal(offset, 2 * n + 2 * t + 1);
        // An episode of thin cloud starts with a chance of 0.015, of thick
        // cloud 0.010, when none runs.
        const auto draw = [&](int j) { return StreamUniform(cloud, 4 * t + uint64_t(j)); };
        if (left == 0) {
            if (draw(0) < 0.015) {
                left = 3 + int(10 * draw(2)), factor = 0.6 + 0.3 * draw(1), kind = 1;
            } else if (draw(0) < 0.025) {
                left = 2 + int(7 * draw(2)), factor = 0.1 + 0.3 * draw(1), kind = 2;
            }
        }
        if (left > 0) {
            if (clouds) {
                s.cloud = factor;
                s.cloudKind = kind;
            }
            --left;
        }
    }
    return out;
}

struct SeeingModel::Parts {
    int n = 0;
    int crop = 0;
    int channels = 1;
    Fft2 fft;
    std::vector<double> scene[3];   ///< the pristine channels on the canvas
    std::vector<double> spline[3];  ///< their B-spline coefficients, for warping
    std::vector<uint8_t> inner;     ///< the canvas pixels at least half inside the disc
    std::vector<double> core;       ///< the core's transfer function
    int m = 0;                      ///< warp control points a side
    std::vector<double> basis;      ///< n × m: the B-spline weight of control point j at pixel i
    std::vector<double> coeff;      ///< 2 × m × m: the warp's control values (y, then x)
    uint64_t warpKey = 0;
    uint64_t frame = 0;
    std::vector<double> referenceDetail;  ///< the perfect frame's band-pass, crop²
    std::vector<uint8_t> truthMask;       ///< crop²

    explicit Parts(int size) : fft(size) {}
    void Warp(double rms, std::vector<double> (&warped)[3]) const;
    void EvolveWarp();
};

SeeingModel::SeeingModel(const SeeingSettings& s)
{
    const int n = s.crop + 2 * kMargin;
    if (s.crop < 16 || (n & (n - 1)) != 0 || !(s.diameter >= 8))
        throw std::invalid_argument("the seeing model needs a crop + 64 that is a power of two, a diameter ≥ 8");
    parts_ = std::make_unique<Parts>(n);
    Parts& p = *parts_;
    p.n = n;
    p.crop = s.crop;
    p.channels = s.channels == 3 ? 3 : 1;
    const Pristine pristine = RenderPlanet(s.planet, n, (n - 1) / 2.0, s.diameter / 2.0, s.seed);
    const std::vector<double> mono = pristine.Mono();
    for (int c = 0; c < p.channels; ++c) {
        p.scene[c] = p.channels == 3 ? pristine.channel[c] : mono;
        p.spline[c] = SplineCoefficients(p.scene[c], n);
    }
    p.inner.resize(mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        p.inner[i] = pristine.disc[i] > 0.5;
    p.core = CoreTransfer(n);

    // The perfect frame, and the truth's mask: its lit part, eroded.
    Spectrum spectrum(mono.begin(), mono.end());
    p.fft.Forward(spectrum);
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] *= p.core[i];
    p.fft.Inverse(spectrum);
    std::vector<double> reference(spectrum.size());
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = spectrum[i].real();
    const std::vector<double> ref = CropOf(reference, n, s.crop), disc = CropOf(pristine.disc, n, s.crop);
    std::vector<double> onDisc;
    for (size_t i = 0; i < ref.size(); ++i)
        if (disc[i] > 0.5)
            onDisc.push_back(ref[i]);
    const double lit = 0.25 * Percentile(onDisc, 99);
    std::vector<uint8_t> litMask(ref.size());
    for (size_t i = 0; i < ref.size(); ++i)
        litMask[i] = ref[i] > lit;
    p.truthMask = Erode(litMask, s.crop, kTruthErosion);
    if (std::find(p.truthMask.begin(), p.truthMask.end(), 1) == p.truthMask.end())
        throw std::invalid_argument("the planet's lit part is too small to measure its frames' quality on");
    p.referenceDetail = BandPass(ref, s.crop);

    // The warp's control points every quarter diameter.
    const double cell = s.diameter / 4.0;
    p.m = int(std::ceil(n / cell)) + 3;
    p.basis.resize(size_t(n) * size_t(p.m));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p.m; ++j)
            p.basis[size_t(i) * size_t(p.m) + size_t(j)] = BSpline(i / cell - (j - 1));
    p.warpKey = StreamKey(s.seed, SeeingStream::Warp);
    p.coeff.resize(2 * size_t(p.m) * size_t(p.m));
    for (size_t k = 0; k < p.coeff.size(); ++k)
        p.coeff[k] = StreamNormal(p.warpKey, k);
}

SeeingModel::~SeeingModel() = default;

int SeeingModel::crop() const { return parts_->crop; }

int SeeingModel::canvas() const { return parts_->n; }

void SeeingModel::Parts::EvolveWarp()
{
    const double kick = std::sqrt(1 - 0.75 * 0.75);
    const uint64_t base = frame * coeff.size();
    for (size_t k = 0; k < coeff.size(); ++k)
        coeff[k] = 0.75 * coeff[k] + kick * StreamNormal(warpKey, base + k);
}

void SeeingModel::Parts::Warp(double rms, std::vector<double> (&warped)[3]) const
{
    // The displacement field B c Bᵀ of each axis, its mean over the disc
    // removed (the tracker's business), scaled to `rms` over the disc.
    const size_t side = size_t(n), mm = size_t(m);
    std::vector<double> field[2];
    double mean[2] = {0, 0}, count = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const double* c = coeff.data() + size_t(axis) * mm * mm;
        std::vector<double> cb(mm * side, 0.0);  // c Bᵀ: m × n
        for (size_t i = 0; i < mm; ++i)
            for (size_t j = 0; j < mm; ++j)
                for (size_t x = 0; x < side; ++x)
                    cb[i * side + x] += c[i * mm + j] * basis[x * mm + j];
        field[axis].assign(side * side, 0.0);
        for (size_t y = 0; y < side; ++y)
            for (size_t i = 0; i < mm; ++i) {
                const double b = basis[y * mm + i];
                if (b != 0)
                    for (size_t x = 0; x < side; ++x)
                        field[axis][y * side + x] += b * cb[i * side + x];
            }
    }
    for (size_t q = 0; q < inner.size(); ++q)
        if (inner[q]) {
            mean[0] += field[0][q];
            mean[1] += field[1][q];
            ++count;
        }
    mean[0] /= count;
    mean[1] /= count;
    double power = 0;
    for (size_t q = 0; q < inner.size(); ++q)
        if (inner[q]) {
            const double dy = field[0][q] - mean[0], dx = field[1][q] - mean[1];
            power += dy * dy + dx * dx;
        }
    const double scale = rms / std::sqrt(power / count);
    for (int c = 0; c < channels; ++c) {
        warped[c].resize(side * side);
        for (size_t y = 0; y < side; ++y)
            for (size_t x = 0; x < side; ++x) {
                const size_t q = y * side + x;
                warped[c][q] = SampleSpline(spline[c], n, double(y) + scale * (field[0][q] - mean[0]),
                                            double(x) + scale * (field[1][q] - mean[1]));
            }
    }
}

double SeeingModel::Next(const SeeingState& state, double shiftY, double shiftX, std::vector<double> (&planet)[3])
{
    Parts& p = *parts_;
    if (p.frame > 0)
        p.EvolveWarp();
    ++p.frame;
    std::vector<double> warped[3];
    if (state.warpRms > 0)
        p.Warp(state.warpRms, warped);
    const std::vector<double> halo = HaloTransfer(p.fft, state.haloSigma);
    const Spectrum phase = ShiftPhase(p.n, shiftY, shiftX);
    std::vector<double> truth(size_t(p.n) * size_t(p.n), 0.0), shifted(truth.size());
    for (int c = p.channels; c < 3; ++c)
        planet[c].clear();
    for (int c = 0; c < p.channels; ++c) {
        const std::vector<double>& source = state.warpRms > 0 ? warped[c] : p.scene[c];
        Spectrum spectrum(source.begin(), source.end());
        p.fft.Forward(spectrum);
        // Both results are real: the shifted frame as the real part, the
        // unshifted one as the imaginary, from one inverse transform.
        for (size_t i = 0; i < spectrum.size(); ++i) {
            const std::complex<double> blurred =
                spectrum[i] * (state.strehl * p.core[i] + (1 - state.strehl) * halo[i]);
            spectrum[i] = blurred * phase[i] + std::complex<double>(0, 1) * blurred;
        }
        p.fft.Inverse(spectrum);
        for (size_t i = 0; i < spectrum.size(); ++i) {
            shifted[i] = spectrum[i].real();
            truth[i] += spectrum[i].imag() / p.channels;
        }
        planet[c] = shifted;
    }
    return Correlation(BandPass(CropOf(truth, p.n, p.crop), p.crop), p.referenceDetail, p.truthMask);
}

}  // namespace tessavo::sample
