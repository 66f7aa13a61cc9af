// Products of an integer and a 32-bit float factor: truncated toward zero
// (and clamped to int32), or compared strictly with a sum. The factor counts
// with the value the float stores: "0,6" is 0.60000002384185791015625 and
// "1,3" is 1.2999999523162841796875.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

#include "tracking/ExactProduct.h"

namespace tessavo {
namespace {

// The int32 bounds are where TruncatedProduct clamps its result, and the int64 bounds are the
// extreme operands that the 64-bit sums can reach.
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// The factors as the window's texts give them.
const float k13 = 1.3f;  // "1,3"
const float k06 = 0.6f;  // "0,6"
// 0.5 and 1.5 are exact in a float, so their rows test truncation and sign handling without any
// representation error: 765 × 0.5 = 382.5 becomes 382, and -765 × 0.5 = -382.5 becomes -382.
const float k05 = 0.5f;  // "0,5"
const float k15 = 1.5f;  // "1,5"

// One truncation row: the operand is 64-bit because sums are, the factor is the stored float
// value, and `why` is only printed when the row fails.
struct TruncCase {
    int64_t n;
    float factor;
    int32_t expected;
    const char* why;
};

TEST(TrackingExactProduct, TruncatesTheExactProductTowardZero)
{
    // The float just below the stored 0.1f. Ten times it is 0.99999994…, which truncates to 0,
    // while ten times 0.1f itself lands just above 1 and gives 1.
    const float justBelowTenth = std::nextafter(0.1f, 0.0f);
    // Every row is checked on its own, so the order does not matter. The clamping rows cover both
    // signs of the operand and of the factor, the two float extremes (FLT_MAX and the smallest
    // subnormal 2^-149) and the two int64 extremes.
    const TruncCase cases[] = {
        {40, k13, 51, "40 x 1.29999995 is 51.99999809, not 52"},
        {42, k15, 63, "exact product"},
        {40, k15, 60, "default search width"},
        {40, k05, 20, "search factor below 1"},
        {765, k05, 382, "threshold: 382.5 truncated"},
        {-765, k05, -382, "toward zero, not down"},
        {-40, k13, -51, "toward zero, not down"},
        {1000, k06, 600, "600.0000238 truncated"},
        {10, 0.1f, 1, "0.1f is slightly above 0.1"},
        {10, justBelowTenth, 0, "0.99999994 truncated"},
        {123456789, 0.7f, 86419750, "a product of more than 53 bits"},
        {0, 1e30f, 0, "zero times anything"},
        {765, 0.0f, 0, "zero factor"},
        {765, -0.0f, 0, "negative zero factor"},
        {kMax32, 1.0f, kMax32, "largest int32 stays"},
        {kMin32, 1.0f, kMin32, "smallest int32 stays"},
        // Sums are 64-bit: a product of a large sum can come back into range.
        {int64_t{5'000'000'000}, k06, kMax32, "3000000119 is above int32: clamped"},
        {int64_t{5'000'000'000}, 0.25f, 1'250'000'000, "64-bit operand, product in range"},
        {-int64_t{5'000'000'000}, 0.25f, -1'250'000'000, "64-bit negative operand"},
        // Clamping to the int32 range.
        {765, 1e10f, kMax32, "huge factor: clamped above"},
        {765, -1e10f, kMin32, "huge negative factor: clamped below"},
        {kMax32, 2.0f, kMax32, "just out of range"},
        {int64_t{kMax32} + 1, 1.0f, kMax32, "one above"},
        {int64_t{kMin32} - 1, 1.0f, kMin32, "one below"},
        {1, FLT_MAX, kMax32, "largest float"},
        {-1, FLT_MAX, kMin32, "largest float, negative operand"},
        {kMax64, FLT_MAX, kMax32, "largest of both"},
        {kMin64, FLT_MAX, kMin32, "smallest int64, largest float"},
        {kMax64, 0x1p-149f, 0, "smallest subnormal factor"},
        {kMin64, 0x1p-149f, 0, "smallest subnormal, negative: toward zero"},
        {kMax64, 0x1p-40f, 8388607, "2^63-1 / 2^40"},
        {kMin64, 0x1p-40f, -8388608, "-2^63 / 2^40"},
    };
    for (const TruncCase& c : cases) {
        // The trace attaches the operand, the factor and the reason to any failure inside this
        // iteration, so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << c.n << " x " << c.factor << ": " << c.why);
        EXPECT_EQ(TruncatedProduct(c.n, c.factor), c.expected);
    }
}

// One comparison row: `exceeds` is the expected value of ref × factor > sum, taken strictly, so an
// exactly equal product gives false.
struct CompareCase {
    int64_t ref;
    float factor;
    int64_t sum;
    bool exceeds;
    const char* why;
};

TEST(TrackingExactProduct, ComparesStrictlyAndExactly)
{
    // Near kMax32, (2^31 − 1) × (1 − 2^-24) = 2147483519 + 2^-24. Any comparison that rounds this
    // product to a double loses the fraction and wrongly calls 2147483519 not exceeded.
    const CompareCase cases[] = {
        {1000, k06, 600, true, "1000 x 0.6000000238 > 600: marked"},
        {1000, k06, 601, false, "601 is not below"},
        {1000, k05, 500, false, "equal is not fallen"},
        {1000, k05, 499, true, ""},
        {1000, k05, 501, false, ""},
        {700, k06, 420, true, "420.0000167 > 420"},
        {700, k06, 421, false, ""},
        {0, k06, 0, false, "first run: lastSum 0 never exceeds"},
        {0, 1e30f, 0, false, ""},
        {1000, 0.0f, 0, false, "factor 0 never exceeds a sum of 0"},
        {1000, -k06, 0, false, "negative factor"},
        {1000, 0.0f, -1, true, "0 > -1"},
        // Negative products: the fraction lies on the other side.
        {-1000, k06, -601, true, "-600.0000238 > -601"},
        {-1000, k06, -600, false, "-600.0000238 < -600"},
        {-1000, -k06, 600, true, "600.0000238 > 600"},
        {1000, -k06, -601, true, "-600.0000238 > -601"},
        // A product of 55 bits: a double rounds it to the integer 2147483519.
        {kMax32, std::nextafter(1.0f, 0.0f), 2147483519, true, "2147483519 + 2^-24"},
        {kMax32, std::nextafter(1.0f, 0.0f), 2147483520, false, ""},
        {kMax32, std::nextafter(1.0f, 2.0f), 2147483902, true, "2147483902.99999988"},
        {kMax32, std::nextafter(1.0f, 2.0f), 2147483903, false, ""},
        // 64-bit sums.
        {int64_t{5'000'000'000}, k06, 3'000'000'119, true, "3000000119.2092896"},
        {int64_t{5'000'000'000}, k06, 3'000'000'120, false, ""},
        {kMax64, 1.0f, kMax64, false, "equal at the top of the range"},
        {kMax64, 1.0f, kMax64 - 1, true, ""},
        {kMin64, 1.0f, kMin64, false, "equal at the bottom"},
        {kMax64, 2.0f, kMax64, true, "a product above int64"},
        {kMin64, 2.0f, kMin64, false, "a product below int64"},
        {1, FLT_MAX, kMax64, true, "largest float"},
        {-1, FLT_MAX, kMin64, false, ""},
        // Tiny factors: a positive fraction is still above 0.
        {1, 0x1p-149f, 0, true, "2^-149 > 0"},
        {1, 0x1p-149f, 1, false, ""},
        {-1, 0x1p-149f, -1, true, "-2^-149 > -1"},
        {-1, 0x1p-149f, 0, false, ""},
        {kMax64, 0x1p-149f, 0, true, ""},
    };
    for (const CompareCase& c : cases) {
        // As in the truncation test, the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << c.ref << " x " << c.factor << " > " << c.sum << ": " << c.why);
        EXPECT_EQ(ProductExceeds(c.ref, c.factor, c.sum), c.exceeds);
    }
}

#if LDBL_MANT_DIG >= 64
// An int32 (31 bits) times a float mantissa (24 bits), or an integer below
// 2^40 times a mantissa, fits the 64-bit significand of long double, so its
// product there is exact and serves as the reference.

float RandomFiniteFloat(std::mt19937_64& rng)
{
    // Any 32-bit pattern is tried. The loop rejects infinities and NaNs, which are the patterns
    // whose 8-bit exponent field is all ones: 1 in 256.
    for (;;) {
        const auto f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (std::isfinite(f))
            return f;
    }
}

float RandomFactor(std::mt19937_64& rng)
{
    // rng() % 4 chooses one of four kinds of factor: unrestricted, small of either sign, moderate
    // of any magnitude, or decimal.
    switch (rng() % 4) {
    case 0: return RandomFiniteFloat(rng);  // any exponent, subnormals included
    case 1: return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
    // A mantissa in [0.5, 1) scaled by 2^k with k in −40 … 39, which gives magnitudes from 2^-41
    // up to just under 2^39.
    case 2: return std::ldexp(std::uniform_real_distribution<float>(0.5f, 1.0f)(rng), int(rng() % 80) - 40);
    default: {
        // A short decimal fraction, as typed in a factor field.
        const int hundredths = int(rng() % 400);
        // 0.00 to 3.99 in steps of one hundredth. Division rounds correctly, so 60 / 100 yields
        // the same float as the literal 0.6f.
        return static_cast<float>(hundredths) / 100.0f;
    }
    }
}

int64_t RandomOperand(std::mt19937_64& rng, int64_t limit)
{
    // The full signed range up to `limit`, small values around zero, or non-negative values up to
    // 765 × 3600.
    switch (rng() % 3) {
    case 0: return std::uniform_int_distribution<int64_t>(-limit, limit)(rng);
    case 1: return std::uniform_int_distribution<int64_t>(-2000, 2000)(rng);
    default: return std::uniform_int_distribution<int64_t>(0, 765 * 3600)(rng);
    }
}

// The long double product is exact for these operands, so truncl rounds toward zero on the true
// value. The clamps to int32 come after the truncation.
int32_t ReferenceTruncated(int64_t n, float factor)
{
    // n becomes long double and the float factor is promoted. No rounding happens as long as |n|
    // stays within the limits chosen below.
    const long double p = std::truncl(static_cast<long double>(n) * factor);
    if (p > kMax32)
        return kMax32;
    if (p < kMin32)
        return kMin32;
    return static_cast<int32_t>(p);
}

TEST(TrackingExactProduct, TruncationMatchesAnExactReferenceOnRandomCases)
{
    // A fixed seed makes every run draw the same cases, so a failure can be reproduced.
    std::mt19937_64 rng(20240601);
    int failures = 0;
    // The run stops after ten mismatches so the log stays short.
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        // Odd iterations draw operands up to int32, even ones up to 2^40 − 1. Both stay within the
        // exactness bound of the reference.
        const int64_t limit = (i % 2) ? kMax32 : (int64_t{1} << 40) - 1;
        const int64_t n = RandomOperand(rng, limit);
        const float factor = RandomFactor(rng);
        const int32_t expected = ReferenceTruncated(n, factor);
        const int32_t got = TruncatedProduct(n, factor);
        if (got != expected) {
            ++failures;
            // The factor is printed in hexfloat, which shows its exact bits, and then in decimal
            // for reading.
            ADD_FAILURE() << n << " x " << std::hexfloat << factor << std::defaultfloat << " (" << factor
                          << "): expected " << expected << ", got " << got;
        }
    }
}

TEST(TrackingExactProduct, ComparisonMatchesAnExactReferenceOnRandomCases)
{
    std::mt19937_64 rng(777);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        const int64_t limit = (i % 2) ? kMax32 : (int64_t{1} << 40) - 1;
        const int64_t ref = RandomOperand(rng, limit);
        const float factor = RandomFactor(rng);
        // This is exact for the same reason as in ReferenceTruncated.
        const long double product = static_cast<long double>(ref) * factor;
        // Sums next to the product, where a rounded product decides wrongly.
        int64_t sum;
        const long double near = std::truncl(product);
        // A truncated product of magnitude 2^62 or more may lie outside int64, so converting
        // `near` could overflow. For these a sum is drawn from the whole int64 range instead.
        if (near >= 0x1p62L || near <= -0x1p62L)
            sum = std::uniform_int_distribution<int64_t>(kMin64, kMax64)(rng);
        else
            sum = static_cast<int64_t>(near) + std::uniform_int_distribution<int64_t>(-1, 1)(rng);
        // Every int64 fits the 64-bit significand, so this comparison is exact on both sides.
        const bool expected = product > static_cast<long double>(sum);
        const bool got = ProductExceeds(ref, factor, sum);
        if (got != expected) {
            ++failures;
            ADD_FAILURE() << ref << " x " << std::hexfloat << factor << std::defaultfloat << " (" << factor
                          << ") > " << sum << ": expected " << expected << ", got " << got;
        }
    }
}
#endif

}  // namespace
}  // namespace tessavo
