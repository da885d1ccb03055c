#include <cstring>

#include <gtest/gtest.h>

#include "plib/psettingstable.h"

namespace
{
bool isShort(const char* value)
{
    return strlen(value) < 4;
}

const PSettingRow rows[] = {
    {"free", "any"},
    {"short", "abc", isShort},
};

class PSettingsTableTest : public testing::Test
{
protected:
    PSettingsTable<2> table{rows};
};
}

TEST_F(PSettingsTableTest, DefaultsUntilSetAndAgainAfterReset)
{
    EXPECT_STREQ(table.get("free"), "any");
    EXPECT_TRUE(table.set("FREE", "other"));
    EXPECT_STREQ(table.get("Free"), "other");
    EXPECT_STREQ(table.value(0), "other");
    EXPECT_STREQ(table.value(1), "abc");
    table.reset();
    EXPECT_STREQ(table.get("free"), "any");
}

TEST_F(PSettingsTableTest, RefusedValuesLeaveTheOldOne)
{
    EXPECT_TRUE(table.set("short", "xy"));
    EXPECT_FALSE(table.set("short", "long value"));
    EXPECT_FALSE(table.set("short", nullptr));
    EXPECT_FALSE(table.set("free", nullptr));
    EXPECT_STREQ(table.get("short"), "xy");
    EXPECT_STREQ(table.get("free"), "any");
}

TEST_F(PSettingsTableTest, UnknownNamesAreRefusedAndHaveNoValue)
{
    EXPECT_FALSE(table.set("unknown", "x"));
    EXPECT_EQ(table.get("unknown"), nullptr);
}

struct NumberRow
{
    const char* name;
    const char* value;
    bool accepted;
};

class PositiveNumber : public testing::TestWithParam<NumberRow>
{
};

TEST_P(PositiveNumber, AcceptsOnlyDecimalDigitsAboveZero)
{
    EXPECT_EQ(PSettingRow::isPositiveNumber(GetParam().value), GetParam().accepted);
}

const NumberRow numberRows[] = {
    {"One", "1", true},
    {"NineteenDigits", "9999999999999999999", true},
    {"Zero", "0", false},
    {"Empty", "", false},
    {"TwentyDigits", "10000000000000000000", false},
    {"Sign", "+5", false},
    {"Letters", "12a", false},
};

INSTANTIATE_TEST_SUITE_P(, PositiveNumber, testing::ValuesIn(numberRows),
                         [](const testing::TestParamInfo<NumberRow>& info) { return info.param.name; });
