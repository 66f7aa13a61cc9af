#pragma once
/// @file A square two-dimensional discrete Fourier transform of a power-of-two
/// size, for the seeing model's convolutions: the blur's halo reaches tens of
/// pixels, too far for a direct convolution of every frame.

#include <complex>
#include <vector>

namespace tessavo::sample {

/// Transforms of `size` × `size` complex images, row-major, in place.
/// Forward: X(k) = Σ x(n) e^(−2πi k·n / size); Inverse divides by size²,
/// so that Inverse(Forward(x)) = x.
class Fft2 {
public:
    /// `size` a power of two, at least 2.
    explicit Fft2(int size);

    int size() const { return size_; }
    void Forward(std::vector<std::complex<double>>& image) const { Transform(image, false); }
    void Inverse(std::vector<std::complex<double>>& image) const;

private:
    void Transform(std::vector<std::complex<double>>& image, bool inverse) const;
    void Line(std::complex<double>* data, bool inverse) const;

    int size_;
    std::vector<int> reversed_;                  ///< bit-reversed index of each index
    std::vector<std::complex<double>> twiddle_;  ///< e^(−2πi k / size), k < size / 2
};

}  // namespace tessavo::sample
