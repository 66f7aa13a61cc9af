/*
 * Filters for square images held row by row, size × size values. GaussianBlur runs one normalised
 * 1-D kernel down the columns, then along the rows. BandPass subtracts a σ 3 blur from a σ 1 blur.
 * SplineCoefficients prefilters an image so that SampleSpline, which reads those coefficients
 * rather than the pixels, interpolates it with cubic B-splines. Erode shrinks a binary mask, and
 * Correlation compares two images over such a mask.
 */
#include "sample/SeeingFilters.h"

#include <algorithm>
#include <cmath>

namespace tessavo::sample {

namespace {

/// One axis of the blur: `stride` apart within a line, `step` between lines.
void BlurAxis(const std::vector<double>& in, std::vector<double>& out, int size, const std::vector<double>& kernel,
              size_t stride, size_t step)
{
    const int reach = int(kernel.size() / 2);
    for (int line = 0; line < size; ++line) {
        const size_t base = size_t(line) * step;
        for (int i = 0; i < size; ++i) {
            double sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                // Reads past either end repeat the edge pixel, so a constant line stays constant
                // under the normalised kernel.
                const int j = std::clamp(i + k, 0, size - 1);
                sum += kernel[size_t(k + reach)] * in[base + size_t(j) * stride];
            }
            out[base + size_t(i) * stride] = sum;
        }
    }
}

/// The recursive filter that turns samples into cubic B-spline coefficients,
/// along one line (Unser's, mirror boundary).
void SplineLine(double* c, int n, size_t stride)
{
    // z is the cubic B-spline's pole, about −0.268; scaling the samples by 6 first gives the
    // filter its gain.
    const double z = std::sqrt(3.0) - 2.0;
    for (int i = 0; i < n; ++i)
        c[size_t(i) * stride] *= 6.0;
    double sum = 0, power = 1;
    // The causal start sums terms until |z|^i falls to 1e-18, which is about 32 terms; shorter
    // lines use all their samples.
    for (int i = 0; i < n && std::abs(power) > 1e-18; ++i, power *= z)
        sum += power * c[size_t(i) * stride];
    c[0] = sum;
    for (int i = 1; i < n; ++i)
        c[size_t(i) * stride] += z * c[size_t(i - 1) * stride];
    const size_t last = size_t(n - 1) * stride;
    // This starts the backward pass and reads the sample before the last, so a line needs at least
    // two samples.
    c[last] = z / (z * z - 1.0) * (c[last] + z * c[last - stride]);
    for (int i = n - 2; i >= 0; --i)
        c[size_t(i) * stride] = z * (c[size_t(i + 1) * stride] - c[size_t(i) * stride]);
}

// These are the weights of the four taps around a point a fraction t past a sample, and they sum
// to 1; for example, t = 0 gives 1/6, 4/6, 1/6, 0.
void SplineWeights(double t, double w[4])
{
    const double t2 = t * t, t3 = t2 * t, u = 1.0 - t;
    w[0] = u * u * u / 6.0;
    w[1] = (4.0 - 6.0 * t2 + 3.0 * t3) / 6.0;
    w[2] = (1.0 + 3.0 * t + 3.0 * t2 - 3.0 * t3) / 6.0;
    w[3] = t3 / 6.0;
}

}  // namespace

std::vector<double> GaussianBlur(const std::vector<double>& image, int size, double sigma)
{
    // The kernel reaches 4σ, rounded: σ 1 gives 9 taps and σ 3 gives 25.
    const int reach = int(4.0 * sigma + 0.5);
    std::vector<double> kernel(size_t(2 * reach + 1));
    double total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += kernel[size_t(k + reach)] = std::exp(-0.5 / (sigma * sigma) * k * k);
    for (double& w : kernel)
        w /= total;
    std::vector<double> across(image.size()), out(image.size());
    BlurAxis(image, across, size, kernel, size_t(size), 1);  // down the columns first, as scipy
    BlurAxis(across, out, size, kernel, 1, size_t(size));
    return out;
}

std::vector<double> BandPass(const std::vector<double>& image, int size)
{
    // This difference of Gaussians keeps detail between the two scales and drops both pixel-level
    // noise and broad shading.
    std::vector<double> fine = GaussianBlur(image, size, 1.0);
    const std::vector<double> coarse = GaussianBlur(image, size, 3.0);
    for (size_t p = 0; p < fine.size(); ++p)
        fine[p] -= coarse[p];
    return fine;
}

std::vector<uint8_t> Erode(const std::vector<uint8_t>& mask, int size, int radius)
{
    // Running counts of set pixels in a window, along rows then columns.
    const auto pass = [&](const std::vector<uint8_t>& in, size_t stride, size_t step) {
        std::vector<uint8_t> out(in.size(), 0);
        for (int line = 0; line < size; ++line)
            for (int i = 0; i < size; ++i) {
                // A pixel stays set only when its whole window of 2 radius + 1 lies inside the
                // image and is all set, so pixels within radius of the border are cleared. The two
                // passes together make a square window, 17 × 17 for radius 8.
                bool all = i - radius >= 0 && i + radius < size;
                for (int k = -radius; all && k <= radius; ++k)
                    all = in[size_t(line) * step + size_t(i + k) * stride] != 0;
                out[size_t(line) * step + size_t(i) * stride] = all;
            }
        return out;
    };
    return pass(pass(mask, 1, size_t(size)), size_t(size), 1);
}

std::vector<double> SplineCoefficients(const std::vector<double>& image, int size)
{
    std::vector<double> c = image;
    for (int y = 0; y < size; ++y)
        SplineLine(c.data() + size_t(y) * size_t(size), size, 1);
    for (int x = 0; x < size; ++x)
        SplineLine(c.data() + size_t(x), size, size_t(size));
    return c;
}

double SampleSpline(const std::vector<double>& coefficients, int size, double y, double x)
{
    const double fy = std::floor(y), fx = std::floor(x);
    double wy[4], wx[4];
    SplineWeights(y - fy, wy);
    SplineWeights(x - fx, wx);
    // The four taps start one sample before floor(y) and floor(x); taps outside the image are
    // clamped to the edge.
    const int y0 = int(fy) - 1, x0 = int(fx) - 1;
    int columns[4];
    for (int j = 0; j < 4; ++j)
        columns[j] = std::clamp(x0 + j, 0, size - 1);
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double* row = coefficients.data() + size_t(std::clamp(y0 + i, 0, size - 1)) * size_t(size);
        double across = 0;
        for (int j = 0; j < 4; ++j)
            across += wx[j] * row[columns[j]];
        sum += wy[i] * across;
    }
    return sum;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b, const std::vector<uint8_t>& mask)
{
    double sumA = 0, sumB = 0, count = 0;
    for (size_t p = 0; p < mask.size(); ++p)
        if (mask[p]) {
            sumA += a[p];
            sumB += b[p];
            ++count;
        }
    // An empty mask, or either image constant over it, gives 0 instead of a division by zero.
    if (count == 0)
        return 0;
    const double meanA = sumA / count, meanB = sumB / count;
    double ab = 0, aa = 0, bb = 0;
    for (size_t p = 0; p < mask.size(); ++p)
        if (mask[p]) {
            const double da = a[p] - meanA, db = b[p] - meanB;
            ab += da * db;
            aa += da * da;
            bb += db * db;
        }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace tessavo::sample
