// Typed text into the run's numbers: what the window's fields and the command
// line's options pass on, read the way PrepareRun reads them.
//
// Input: an integer field's text, a newline, a decimal field's text (with no
// newline the whole input is both). The crop size goes through MakeEven and
// then, with the factor, through the exact products the search window and
// the brightness tests are made of.
//
// Besides "RunError or a value, never a crash or undefined behaviour", the
// values are checked against what they must be: an integer text read as a
// decimal gives the same number, and the exact products agree with the
// x87 extended product, which holds int32 × float without rounding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "frame/RunError.h"
#include "run/SettingsText.h"
#include "tracking/ExactProduct.h"

namespace {

using tessavo::Field;
using tessavo::RunError;

static_assert(std::numeric_limits<long double>::digits >= 64, "the reference products need a 64-bit mantissa");

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

template <typename Read> auto Attempt(Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const RunError& e) {
        Check(*e.what() != '\0', "a refusal says why");
        return std::nullopt;
    }
}

/// n × factor truncated toward zero and clamped to int32, formed in long
/// double: 31 bits times 24 bits fit its 64-bit mantissa exactly.
int32_t ReferenceProduct(int32_t n, float factor)
{
    if (std::isnan(factor))
        return 0;
    const long double product = std::trunc(static_cast<long double>(n) * factor);
    if (product >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (product <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}

void CheckProducts(int32_t n, float factor, int32_t sum)
{
    Check(tessavo::TruncatedProduct(n, factor) == ReferenceProduct(n, factor),
          "TruncatedProduct is the exact product, truncated and clamped");
    const bool exceeds = !std::isnan(factor) && static_cast<long double>(n) * factor > sum;
    Check(tessavo::ProductExceeds(n, factor, sum) == exceeds, "ProductExceeds compares exactly");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string integerText = input.substr(0, newline);
    const std::string decimalText = newline == std::string::npos ? input : input.substr(newline + 1);

    const auto crop = Attempt([&] { return tessavo::ReadIntegerField(Field::CropWidth, integerText); });
    const auto factor = Attempt([&] { return tessavo::ReadDecimalField(Field::SearchFactor, decimalText); });

    if (crop) {
        // Digits with a sign: a decimal field takes them too, as the nearest float.
        const auto asDecimal =
            Attempt([&] { return tessavo::ReadDecimalField(Field::BrightnessFactor, integerText); });
        Check(asDecimal && *asDecimal == static_cast<float>(*crop), "an integer text reads as the same decimal");
        Check(tessavo::ReadIntegerField(Field::FramesPerSecond, std::to_string(*crop)) == *crop,
              "an integer read back from its own digits is itself");

        const auto even = Attempt([&] { return tessavo::MakeEven(Field::CropWidth, *crop); });
        Check(even.has_value() == (*crop != std::numeric_limits<int32_t>::max()),
              "only INT32_MAX cannot be made even");
        if (even)
            Check(*even % 2 == 0 && int64_t{*even} - *crop == (*crop % 2 != 0),
                  "an odd size grows by one, an even one stays");
    }
    if (factor)
        Check(std::isfinite(*factor), "a decimal field holds a finite number");

    if (crop && factor) {
        CheckProducts(*crop, *factor, *crop);
        CheckProducts(*crop, *factor, *crop / -2);
    }
    return 0;
}
