#include <gtest/gtest.h>

#include <cmath>

#include "html/shortdecimal.h"

namespace
{
ShortDecimal make(int8_t exponent, int16_t mantissa, uint8_t kind = 7)
{
    ShortDecimal d;
    d.kind = kind;
    d.exponent = exponent;
    d.mantissa = mantissa;
    return d;
}

struct NormalizeCase
{
    const char* name;
    int32_t mantissa;
    int exponent;
    uint8_t kind;
    int exponentOut;
    int mantissaOut;
};

class ShortDecimalNormalize : public testing::TestWithParam<NormalizeCase>
{
};

TEST_P(ShortDecimalNormalize, StoresTheClosestForm)
{
    const NormalizeCase& c = GetParam();
    ShortDecimal d;
    d.normalize(7, c.mantissa, c.exponent);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.exponent, c.exponentOut);
    EXPECT_EQ(d.mantissa, c.mantissaOut);
}

const NormalizeCase normalizeCases[] = {
    {"WideMantissaCutToFit", 1234567, 0, 7, 2, 12345},
    {"FittingMantissaKeepsItsZeros", 5000, -3, 7, -3, 5000},
    {"CutThenZerosStripped", 500000, -3, 7, 0, 500},
    {"LargestMantissaStays", 32766, 0, 7, 0, 32766},
    {"MantissaOf32767IsCut", 32767, 0, 7, 1, 3276},
    {"SmallestMantissaStays", -32768, 0, 7, 0, -32768},
    {"NegativeWideMantissa", -1234567, 0, 7, 2, -12345},
    {"TrailingZerosOfAWideNumberStayExact", 2000000, 0, 7, 2, 20000},
    {"ExponentAbove127Absorbed", 5, 128, 7, 127, 50},
    {"ExponentFarAbove127Overflows", 5, 140, ShortDecimal::kindOverflow, 0, 1},
    {"NegativeOverflowMarksMinusOne", -5, 140, ShortDecimal::kindOverflow, 0, -1},
    {"WideMantissaOverflowsAtTheTop", 1000000, 126, ShortDecimal::kindOverflow, 0, 1},
    {"UnderflowGivesZeroKeepingKind", 5, -129, 7, 0, 0},
    {"ExponentMinus128Stays", 5, -128, 7, -128, 5},
    {"WideMantissaUnderflowsAfterStripping", 100000, -133, 7, -128, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShortDecimalNormalize, testing::ValuesIn(normalizeCases),
                         [](const testing::TestParamInfo<NormalizeCase>& info) { return info.param.name; });

struct DoubleCase
{
    const char* name;
    double x;
    uint8_t kind;
    int exponent;
    int mantissa;
};

class ShortDecimalFromDouble : public testing::TestWithParam<DoubleCase>
{
};

TEST_P(ShortDecimalFromDouble, KeepsTheDecimalDigits)
{
    const DoubleCase& c = GetParam();
    ShortDecimal d;
    d.fromDouble(7, c.x);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.exponent, c.exponent);
    EXPECT_EQ(d.mantissa, c.mantissa);
}

const DoubleCase doubleCases[] = {
    {"Fraction", 1.25, 7, -2, 125},
    {"TooWideRoundedAtExponentOne", 32767, 7, 1, 3277},
    {"OneTenth", 0.1, 7, -1, 1},
    {"Integer", 120, 7, 0, 120},
    {"Negative", -2.5, 7, -1, -25},
    {"Zero", 0, 7, 0, 0},
    {"ThirdKeepsFiveDigits", 1.0 / 3, 7, -4, 3333},
    {"Large", 1.5e10, 7, 6, 15000},
    {"HugeOverflows", 1e300, ShortDecimal::kindOverflow, 0, 1},
    {"HugeNegativeOverflows", -1e300, ShortDecimal::kindOverflow, 0, -1},
    {"TinyBecomesZero", 1e-200, 7, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShortDecimalFromDouble, testing::ValuesIn(doubleCases),
                         [](const testing::TestParamInfo<DoubleCase>& info) { return info.param.name; });

struct IntegerCase
{
    const char* name;
    int8_t exponent;
    int16_t mantissa;
    int32_t int32;
    int64_t int64;
};

class ShortDecimalToInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ShortDecimalToInteger, RoundsPositiveHalvesUpAndTruncatesNegatives)
{
    const IntegerCase& c = GetParam();
    const ShortDecimal d = make(c.exponent, c.mantissa);
    EXPECT_EQ(d.toInt32(), c.int32);
    EXPECT_EQ(d.toInt64(), c.int64);
}

const IntegerCase integerCases[] = {
    {"OneAndAQuarter", -2, 125, 1, 1},
    {"OneAndAHalfRoundsUp", -2, 150, 2, 2},
    {"MinusOneAndAHalfTruncates", -2, -150, -1, -1},
    {"PlainMantissa", 0, 120, 120, 120},
    {"Scaled", 2, 20000, 2000000, 2000000},
    {"ExponentNineStillScaled", 9, 1, 1000000000, 1000000000},
    {"ExponentTenSaturates32", 10, 1, INT32_MAX, 10000000000},
    {"NegativeAtExponentTenSaturatesToMaximum", 10, -1, INT32_MAX, -10000000000},
    {"ProductPastTheRangeSaturates", 9, 32766, INT32_MAX, 32766000000000},
    {"ExponentNineteenSaturates64", 19, 1, INT32_MAX, INT64_MAX},
    {"MagnitudeAboveNineIsZeroFor32", -10, 32766, 0, 0},
    {"MagnitudeEighteen", -18, 5, 0, 0},
    {"MagnitudeAboveEighteenIsZero", -19, 32766, 0, 0},
    {"HalfOfTenThousandths", -4, 5000, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShortDecimalToInteger, testing::ValuesIn(integerCases),
                         [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

TEST(ShortDecimalTest, NegatingTheSmallestMantissaOverflows)
{
    ShortDecimal d = make(0, -32768);
    d.negate();
    EXPECT_EQ(d.kind, ShortDecimal::kindOverflow);
    EXPECT_EQ(d.mantissa, -1);
    ShortDecimal plain = make(-1, 25);
    plain.negate();
    EXPECT_EQ(plain.kind, 7);
    EXPECT_EQ(plain.exponent, -1);
    EXPECT_EQ(plain.mantissa, -25);
}

TEST(ShortDecimalTest, ZeroIsNoValueOrAZeroMantissaButNeverAnOverflow)
{
    EXPECT_TRUE(make(3, 5, 0).isZero());
    EXPECT_TRUE(make(3, 0).isZero());
    EXPECT_FALSE(make(0, 1).isZero());
    EXPECT_FALSE(make(0, 0, ShortDecimal::kindOverflow).isZero());
}

TEST(ShortDecimalTest, MultiplyingKeepsTheKindAndOverflowSpreads)
{
    ShortDecimal a = make(-1, 15);
    a.multiply(make(-2, 250, 9));
    EXPECT_EQ(a.kind, 7);
    EXPECT_EQ(a.exponent, -3);
    EXPECT_EQ(a.mantissa, 3750);

    ShortDecimal overflow = make(0, 1, ShortDecimal::kindOverflow);
    overflow.multiply(make(0, 2));
    EXPECT_EQ(overflow.kind, ShortDecimal::kindOverflow);
    EXPECT_EQ(overflow.mantissa, 1);

    ShortDecimal plain = make(2, 7);
    plain.multiply(make(0, -1, ShortDecimal::kindOverflow));
    EXPECT_EQ(plain.kind, ShortDecimal::kindOverflow);
    EXPECT_EQ(plain.exponent, 2);
    EXPECT_EQ(plain.mantissa, 7);
}

TEST(ShortDecimalTest, HundredsScaleTheExponentButLeaveAnOverflow)
{
    ShortDecimal d = make(0, 150);
    d.divideBy100();
    EXPECT_EQ(d.exponent, -2);
    EXPECT_EQ(d.mantissa, 150);
    d.multiplyBy100();
    EXPECT_EQ(d.exponent, 0);
    EXPECT_EQ(d.mantissa, 150);
    ShortDecimal overflow = make(0, -1, ShortDecimal::kindOverflow);
    overflow.divideBy100();
    overflow.multiplyBy100();
    EXPECT_EQ(overflow.exponent, 0);
    EXPECT_EQ(overflow.mantissa, -1);
}

TEST(ShortDecimalTest, DoublesComeBackFromBothPowerTables)
{
    EXPECT_DOUBLE_EQ(make(-2, 125).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(make(3, -7).toDouble(), -7000.0);
    EXPECT_DOUBLE_EQ(make(40, 3).toDouble(), 3e40);
    EXPECT_DOUBLE_EQ(make(-100, 3).toDouble(), 3e-100);
    EXPECT_DOUBLE_EQ(make(127, 1).toDouble(), 1e127);
}
} // namespace
