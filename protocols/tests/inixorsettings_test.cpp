#include "protocols/inixorsettings.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "protocols/tests/inixortestutil.h"

namespace {

class XorIniSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { XorIniSettings::reset(); }
    void TearDown() override { XorIniSettings::reset(); }
};

TEST_F(XorIniSettingsTest, AResetRestoresTheDefaultKeyAndLimit)
{
    const std::string zeros(2 * XorIniSettings::keyLength, '\0');
    const std::string defaultKey = scrambled(zeros);
    const size_t defaultMaxSize = XorIniSettings::maxSize();
    ASSERT_TRUE(XorIniSettings::set("inixorkeyfirst", "Z"));
    ASSERT_TRUE(XorIniSettings::set("inixorkeytext", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQR"));
    ASSERT_TRUE(XorIniSettings::set("inixorkeymask", "0123456789!@#$%^&*()-_=+[]{}X"));
    ASSERT_TRUE(XorIniSettings::set("inixormaxsize", "99"));
    ASSERT_NE(scrambled(zeros), defaultKey);

    XorIniSettings::reset();
    EXPECT_EQ(scrambled(zeros), defaultKey);
    EXPECT_EQ(XorIniSettings::maxSize(), defaultMaxSize);
    // Each default has the form a configured value must have.
    for (size_t i = 0; i < XorIniSettings::settingCount; ++i)
        EXPECT_TRUE(XorIniSettings::set(XorIniSettings::settings[i].name, XorIniSettings::settings[i].defaultValue))
            << XorIniSettings::settings[i].name;
}

struct SetCase
{
    const char* name;
    const char* setting;
    const char* value;
    bool accepted;
};

const SetCase setCases[] = {
    {"FirstOneChar", "inixorkeyfirst", "Q", true},
    {"FirstTwoChars", "inixorkeyfirst", "QQ", false},
    {"FirstEmpty", "inixorkeyfirst", "", false},
    {"Text44", "InIXorKeyText", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQR", true},
    {"Text43", "inixorkeytext", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ", false},
    {"Mask29", "inixorkeymask", "0123456789012345678901234567X", true},
    {"Mask30", "inixorkeymask", "0123456789012345678901234567XY", false},
    {"MaxSizeNumber", "inixormaxsize", "1024", true},
    {"MaxSizeZero", "inixormaxsize", "0", false},
    {"MaxSizeNotANumber", "inixormaxsize", "12k", false},
    {"MaxSizeNegative", "inixormaxsize", "-5", false},
    {"UnknownName", "inixorkey", "x", false},
};

class XorIniSettingsSetTest : public XorIniSettingsTest, public ::testing::WithParamInterface<SetCase>
{
};

TEST_P(XorIniSettingsSetTest, TakesOnlyValuesOfTheRightForm)
{
    const SetCase& c = GetParam();
    const char* before = XorIniSettings::get(c.setting);
    EXPECT_EQ(c.accepted, XorIniSettings::set(c.setting, c.value));
    if (c.accepted) {
        EXPECT_STREQ(c.value, XorIniSettings::get(c.setting));
    } else if (before) {
        EXPECT_STREQ(before, XorIniSettings::get(c.setting));
    }
}

INSTANTIATE_TEST_SUITE_P(XorIniSettings, XorIniSettingsSetTest, ::testing::ValuesIn(setCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XorIniSettingsTest, KeyComesFromTheSettingsWithTheirTerminatingZeros)
{
    const char text[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQR";
    const char mask[] = "0123456789!@#$%^&*()-_=+[]{}X";
    ASSERT_TRUE(XorIniSettings::set("inixorkeyfirst", "Z"));
    ASSERT_TRUE(XorIniSettings::set("inixorkeytext", text));
    ASSERT_TRUE(XorIniSettings::set("inixormaxsize", "99"));
    ASSERT_TRUE(XorIniSettings::set("inixorkeymask", mask));
    EXPECT_EQ(99u, XorIniSettings::maxSize());

    // Scrambling zeros shows the key, over and over.
    std::string key = scrambled(std::string(2 * XorIniSettings::keyLength, '\0'));
    EXPECT_EQ('Z', key[0]);
    EXPECT_EQ(text[1] ^ mask[1], key[1]);
    EXPECT_EQ(text[29], key[29]);          // the mask's terminating zero
    EXPECT_EQ(text[30] ^ mask[0], key[30]); // the mask starts again
    EXPECT_EQ(mask[14], key[44]);          // the text's terminating zero
    EXPECT_EQ(key.substr(0, 45), key.substr(45));

    XorIniSettings::reset();
    EXPECT_NE(key.substr(0, 45), scrambled(std::string(45, '\0')));
}

} // namespace
