/*
 * Works out a run's median brightness and, from it, each frame's cloud factor.
 */
#include "tracking/FrameQuality.h"

#include <algorithm>
#include <cstddef>

namespace tessavo {

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element leaves every value before middle no greater than upper, so their largest is the
    // lower middle: {4, 1, 3, 2} gives 2 and 3, median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double CloudFactor(double brightness, double medianBrightness)
{
    // Written as a negation so that a NaN brightness also gives 0.
    if (!(brightness > 0))
        return 0;
    if (!(medianBrightness > 0))
        return 1;
    const double ratio = std::min(1.0, brightness / medianBrightness);
    return ratio * ratio;
}

}  // namespace tessavo
