#include "plib/pnumber.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace
{
TEST(NumberText, ToText)
{
    struct Row
    {
        std::string (*format)();
        const char* expected;
    } rows[] = {
        {[] { char b[24]; return std::string(p_itoa(0, b)); }, "0"},
        {[] { char b[24]; return std::string(p_itoa(-1, b)); }, "-1"},
        {[] { char b[24]; return std::string(p_itoa(1234567, b)); }, "1234567"},
        {[] { char b[24]; return std::string(p_itoa(INT32_MIN, b)); }, "-2147483648"},
        {[] { char b[24]; return std::string(p_itoa(INT32_MAX, b)); }, "2147483647"},
        {[] { char b[24]; return std::string(p_utoa(UINT32_MAX, b)); }, "4294967295"},
        {[] { char b[24]; return std::string(p_utoa(100, b)); }, "100"},
        {[] { char b[24]; return std::string(p_i64toa(INT64_MIN, b)); }, "-9223372036854775808"},
        {[] { char b[24]; return std::string(p_i64toa(-10, b)); }, "-10"},
        {[] { char b[24]; return std::string(p_u64toa(UINT64_MAX, b)); }, "18446744073709551615"},
        {[] { char b[24]; return std::string(p_u64toa(0, b)); }, "0"},
        {[] { char b[24]; return std::string(p_utohex(255, b)); }, "FF"},
        {[] { char b[24]; return std::string(p_utohex(0xDEADBEEF, b)); }, "DEADBEEF"},
        {[] { char b[24]; return std::string(p_utohex(0x10, b)); }, "10"},
        {[] { char b[24]; return std::string(p_u64tohex(0, b)); }, "0"},
        {[] { char b[24]; return std::string(p_u64tohex(UINT64_MAX, b)); }, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.format(), row.expected);
}

TEST(NumberText, ReturnsTheCallersBuffer)
{
    char buf[24];
    EXPECT_EQ(p_itoa(5, buf), buf);
    EXPECT_EQ(p_u64tohex(5, buf), buf);
}

TEST(NumberText, FromText)
{
    struct Row
    {
        uint32_t (*parse)(const char*);
        const char* text;
        uint32_t expected;
    } rows[] = {
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "  -42abc", static_cast<uint32_t>(-42)},
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "+7", 0},
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "\n\v 12", 12},
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "-", 0},
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, nullptr, 0},
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "4294967297", 1}, // wraps
        {[](const char* t) { return static_cast<uint32_t>(p_atoi(t)); }, "-2147483648", 0x80000000u},
        {p_atou, "\t 17", 17},
        {p_atou, "-3", 0},
        {p_atou, "+3", 0},
        {p_atou, "4294967295x", UINT32_MAX},
        {p_atou, nullptr, 0},
        {p_atox, " ff", 255},
        {p_atox, "0x10", 0},
        {p_atox, "aBcD9g", 0xABCD9},
        {p_atox, "", 0},
        {p_atox, nullptr, 0},
        {p_atox, "123456789", 0x23456789}, // wraps
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.parse(row.text), row.expected) << (row.text ? row.text : "(null)");
}
}

namespace
{
TEST(NumberText, SixtyFourBitDecimalReadingKeepsTheWholeValueAndWrapsOnlyPastSixtyFourBits)
{
    const struct
    {
        const char* text;
        int64_t expected;
    } rows[] = {
        {"  -2x", -2},
        {"18446744073709551614", static_cast<int64_t>(18446744073709551614ull)},
        {"4294967297", 4294967297},
        {"-9223372036854775808", INT64_MIN},
        {"18446744073709551617", 1}, // wraps
        {"+5", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(p_atoi64(row.text), row.expected) << (row.text ? row.text : "(null)");
}
}
