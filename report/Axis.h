#pragma once
/// @file The ticks of a plot's axis and their labels.

#include <string>
#include <vector>

namespace tessavo::report {

/// A linear axis from `low` to `high`, widened to whole ticks.
struct Axis {
    double low = 0;
    double high = 1;
    std::vector<double> ticks;  ///< ascending, within [low, high]
    /// Tick labels show value / 10^exponent; the axis's caption gets
    /// "×10^exponent" when it is not 0 (values of 100 000 and more).
    int exponent = 0;
};

/// About `count` ticks at 1, 2 or 5 × a power of ten, covering [low, high]
/// (a single value gets a unit around it). Non-finite bounds give 0 … 1.
Axis NiceAxis(double low, double high, int count);

/// `value` as a tick label of `axis`: at most the decimals its tick step
/// needs, `decimalPoint` between the whole and the fraction, "−" for minus.
std::string TickLabel(const Axis& axis, double value, const std::string& decimalPoint);

/// `value` with `decimals` decimals and `decimalPoint`.
std::string Decimal(double value, int decimals, const std::string& decimalPoint);

}  // namespace tessavo::report
