/*
 * Tests for reading settings from field text: ReadDecimalField takes a comma or a point as the
 * decimal sign, an optional sign, exponent and surrounding spaces, and returns a float; other
 * texts throw a FieldError naming the field, the text and the problem. ReadIntegerField takes
 * signed 32-bit values only, and MakeEven rounds odd crop sizes up, throwing when that would
 * overflow.
 */
#include <gtest/gtest.h>

#include "frame/RunError.h"
#include "run/SettingsText.h"

namespace tessavo {
namespace {

TEST(SettingsText, DecimalFieldsTakeACommaOrAPointAndStoreTheNearestFloat)
{
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"1,5", 1.5f}, {"1.5", 1.5f},    {"1,3", 1.3f},     {"0,6", 0.6f},     {"0.6", 0.6f},
        {"0,5", 0.5f}, {"-0,5", -0.5f},  {"+2", 2.0f},      {" 0,25 ", 0.25f}, {",5", 0.5f},
        {"5,", 5.0f},  {"1e3", 1000.0f}, {"2,5E-1", 0.25f}, {"0", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDecimalField(Field::SearchFactor, c.text), c.expected);
    }
    // The stored value, not the text: 0,6 is a little above 0.6.
    EXPECT_EQ(double(ReadDecimalField(Field::DropFallFactor, "0,6")), 0.60000002384185791015625);
}

TEST(SettingsText, TextsThatAreNotNumbersNameTheFieldAndTheText)
{
    // "1e39" is a number but lies past the largest float, about 3.4e38, so it is out of range
    // rather than not decimal.
    for (const char* text : {"", "abc", "1,2,3", "1.5.", "1 5", "inf", "nan", "0x10", "1e", ",", "1e39"}) {
        SCOPED_TRACE(text);
        try {
            ReadDecimalField(Field::SearchFactor, text);
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& error) {
            EXPECT_EQ(error.field(), Field::SearchFactor);
            EXPECT_EQ(error.text(), text);
            EXPECT_EQ(error.facts().kind, ErrorKind::Setting);
            EXPECT_EQ(error.problem(),
                      std::string(text) == "1e39" ? FieldProblem::DecimalOutOfRange : FieldProblem::NotDecimal);
        }
    }
}

TEST(SettingsText, IntegerFieldsAre32BitSigned)
{
    EXPECT_EQ(ReadIntegerField(Field::CropWidth, "41"), 41);
    EXPECT_EQ(ReadIntegerField(Field::CropWidth, "-3"), -3);
    EXPECT_EQ(ReadIntegerField(Field::CropWidth, " +7 "), 7);
    EXPECT_EQ(ReadIntegerField(Field::FramesPerSecond, "2147483647"), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(ReadIntegerField(Field::FramesPerSecond, "-2147483648"), -2147483647 - 1);
    // "2147483648" is one past the largest 32-bit value.
    for (const char* text : {"", "4 2", "2147483648", "1,5", "30fps", "--1", "+-40", "+"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadIntegerField(Field::FramesPerSecond, text), RunError);
    }
}

TEST(SettingsText, OddCropSizesBecomeEvenUpwards)
{
    EXPECT_EQ(MakeEven(Field::CropWidth, 41), 42);
    EXPECT_EQ(MakeEven(Field::CropWidth, 40), 40);
    // Upwards means toward positive: -3 becomes -2.
    EXPECT_EQ(MakeEven(Field::CropWidth, -3), -2);
    EXPECT_EQ(MakeEven(Field::CropWidth, -4), -4);
    EXPECT_EQ(MakeEven(Field::CropWidth, 0), 0);
    // 2147483647 is odd and the next even number does not fit in 32 bits.
    EXPECT_THROW(MakeEven(Field::CropWidth, 2147483647), RunError);
}

}  // namespace
}  // namespace tessavo
