#include "plib/sliderscale.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace
{
struct RoundRow
{
    const char* name;
    SliderScale scale;
    int64_t value;
    int64_t expected;
};

const SliderScale wide{1, 1000000, 1};

const RoundRow roundRows[] = {
    {"Up150", wide, 150, 200},
    {"Up160", wide, 160, 200},
    {"Down300", wide, 300, 250},
    {"Down600", wide, 600, 500},
    {"Up800", wide, 800, 1000},
    {"Down1234", wide, 1234, 1000},
    {"Up2000", wide, 2000, 2500},
    {"Down125", wide, 125, 100},
    {"Exact2500", wide, 2500, 2500},
    {"Large", wide, 123456, 100000},
    {"SingleDigit", wide, 7, 5},
    {"AtMinimumRaisedToStep", {100, 1000, 150}, 100, 150},
    {"BelowMinimumRaisedToStep", {100, 1000, 150}, 50, 150},
    {"BelowMinimumAboveStep", {100, 1000, 10}, 50, 50},
    {"Step25KeepsUnit250", {1, 1000000, 25}, 300, 250},
    {"StepRoundsUnit", {1, 1000000, 40}, 300, 240},
    {"ClampedToMaximum", {1, 900, 1}, 800, 900},
    {"ClampedToMinimum", {120, 1000, 1}, 130, 120},
    {"RaisedToStepAboveMaximum", {1, 100, 150}, 90, 150},
    {"UnitRoundedToZeroKeepsValue", {1, 1000000, 300}, 150, 150},
    {"ZeroAboveNegativeMinimumKept", {-10, 1000, 1}, 0, 0},
    {"NegativeAboveNegativeMinimumKept", {-10, 1000, 5}, -5, -5},
    {"HugeValueClampedWithoutOverflow", {1, INT64_MAX, 1}, INT64_MAX, INT64_MAX},
};

class SliderScaleRound : public testing::TestWithParam<RoundRow>
{
};

TEST_P(SliderScaleRound, RoundsInPlace)
{
    const RoundRow& row = GetParam();
    int64_t value = row.value;
    row.scale.roundValue(value);
    EXPECT_EQ(value, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, SliderScaleRound, testing::ValuesIn(roundRows),
                         [](const testing::TestParamInfo<RoundRow>& info) { return info.param.name; });
}
