/*
 * Builds plot axes whose ticks fall at 1, 2 or 5 times a power of ten, and formats their labels.
 * NiceAxis fixes the step and the exponent, TickLabel reads both back from the Axis, and every
 * label goes through Decimal.
 */
#include "report/Axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessavo::report {

Axis NiceAxis(double low, double high, int count)
{
    Axis axis;
    if (!std::isfinite(low) || !std::isfinite(high))
        low = 0, high = 1;
    if (low > high)
        std::swap(low, high);
    // A range thinner than a trillionth of its size is widened by a tenth of |low|, and by at
    // least 1: low = high = 50 gives 45 … 55.
    if (high - low < 1e-12 * std::max(1.0, std::abs(high))) {
        const double around = std::max(1.0, std::abs(low) * 0.1);
        low -= around;
        high += around;
    }
    const double rough = (high - low) / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // Takes the smallest of 1, 2, 5 or 10 × power that is not below rough. For 0 … 7 at 10 ticks,
    // rough is 0.7 and power 0.1, and only 10 × 0.1 reaches it, so the step is 1.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    axis.low = std::floor(low / step) * step;
    axis.high = std::ceil(high / step) * step;
    // The slack of 1e-9 steps keeps the last tick despite rounding error, and a tick that close to
    // zero is stored as exactly 0.
    for (double tick = axis.low; tick <= axis.high + step * 1e-9; tick += step)
        axis.ticks.push_back(std::abs(tick) < step * 1e-9 ? 0 : tick);
    const double largest = std::max(std::abs(axis.low), std::abs(axis.high));
    if (largest >= 1e5)
        axis.exponent = static_cast<int>(std::floor(std::log10(largest)));
    return axis;
}

std::string Decimal(double value, int decimals, const std::string& decimalPoint)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (const size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimalPoint);
    // The minus is shown only when some digit is non-zero, so −0.001 at one decimal prints as 0.0
    // and not as −0.0.
    const bool negative = value < 0 && text.find_first_not_of("0.,", 0) != std::string::npos;
    return negative ? "\u2212" + text : text;
}

std::string TickLabel(const Axis& axis, double value, const std::string& decimalPoint)
{
    const double scale = std::pow(10.0, axis.exponent);
    const double step = axis.ticks.size() > 1 ? (axis.ticks[1] - axis.ticks[0]) / scale : 1;
    // Shows as many decimals as one step needs: a step of 0.2 gives ceil(0.70) = 1, and a step of
    // 5 gives a negative count, which is clamped to 0.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    return Decimal(value / scale, decimals, decimalPoint);
}

}  // namespace tessavo::report
