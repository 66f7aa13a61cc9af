#pragma once
/// @file Image filters of the seeing model, on square images of doubles
/// (row-major, rows from the top), as scipy.ndimage computes them for the
/// model's Python reference.

#include <cstdint>
#include <vector>

namespace tessavo::sample {

/// A Gaussian blur of `sigma` px, its kernel cut at ⌊4σ + ½⌋ px, edges
/// replicated (scipy's gaussian_filter, mode "nearest").
std::vector<double> GaussianBlur(const std::vector<double>& image, int size, double sigma);

/// The band-pass detail the quality is measured on: blur σ 1 minus blur σ 3.
std::vector<double> BandPass(const std::vector<double>& image, int size);

/// `mask` eroded by a square of `radius` px; outside the image counts as
/// unset (scipy's binary_erosion).
std::vector<uint8_t> Erode(const std::vector<uint8_t>& mask, int size, int radius);

/// The coefficients of the cubic B-spline through `image`'s samples
/// (mirrored at the edges), for SampleSpline.
std::vector<double> SplineCoefficients(const std::vector<double>& image, int size);

/// The cubic B-spline of `coefficients` at (y, x), indices beyond the edges
/// clamped.
double SampleSpline(const std::vector<double>& coefficients, int size, double y, double x);

/// The Pearson correlation of `a` and `b` over the pixels of `mask`; 0 when
/// either is constant there.
double Correlation(const std::vector<double>& a, const std::vector<double>& b, const std::vector<uint8_t>& mask);

}  // namespace tessavo::sample
