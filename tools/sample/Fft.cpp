/*
 * A radix-2 Cooley–Tukey transform. The constructor precomputes the bit-reversal permutation and
 * size/2 twiddle factors; Line transforms one row or column in place; Transform runs Line over
 * every row, then every column. The inverse conjugates the twiddles, and Inverse divides by size².
 */
#include "sample/Fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace tessavo::sample {

Fft2::Fft2(int size) : size_(size), reversed_(size_t(size)), twiddle_(size_t(size / 2))
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument("Fft2: the size must be a power of two");
    int bits = 0;
    // bits is log2(size): 3 for size 8.
    while ((1 << bits) < size)
        ++bits;
    for (int i = 0; i < size; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed_[size_t(i)] = r;
    }
    for (int k = 0; k < size / 2; ++k)
        twiddle_[size_t(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / size);
}

void Fft2::Line(std::complex<double>* data, bool inverse) const
{
    const int n = size_;
    for (int i = 0; i < n; ++i)
        if (i < reversed_[size_t(i)])
            std::swap(data[i], data[reversed_[size_t(i)]]);
    for (int half = 1; half < n; half *= 2) {
        // Each block spans 2·half, and twiddle k·step is e^(−2πi k / (2·half)): for n 8 and half
        // 2, step is 2.
        const int step = n / (2 * half);
        for (int start = 0; start < n; start += 2 * half)
            for (int k = 0; k < half; ++k) {
                const std::complex<double> w =
                    inverse ? std::conj(twiddle_[size_t(k * step)]) : twiddle_[size_t(k * step)];
                // The butterfly: the upper value becomes a + w·b and the lower a − w·b.
                const std::complex<double> t = w * data[start + k + half];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
}

void Fft2::Transform(std::vector<std::complex<double>>& image, bool inverse) const
{
    const size_t n = size_t(size_);
    for (size_t y = 0; y < n; ++y)
        Line(image.data() + y * n, inverse);
    // Columns through a copy: a column's stride would defeat the cache.
    std::vector<std::complex<double>> column(n);
    for (size_t x = 0; x < n; ++x) {
        for (size_t y = 0; y < n; ++y)
            column[y] = image[y * n + x];
        Line(column.data(), inverse);
        for (size_t y = 0; y < n; ++y)
            image[y * n + x] = column[y];
    }
}

void Fft2::Inverse(std::vector<std::complex<double>>& image) const
{
    Transform(image, true);
    const double scale = 1.0 / (double(size_) * double(size_));
    for (auto& value : image)
        value *= scale;
}

}  // namespace tessavo::sample
