#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "gui/appconnectsettings.h"
#include "gui/shortalphabet.h"

namespace
{
std::string encode(const std::string& text, bool* ok = nullptr)
{
    PString out;
    bool done = encodeToShortAlphabet(out, text.data(), text.data() + text.size());
    if (ok)
        *ok = done;
    return out.c_str();
}

std::string decode(const std::string& text, bool* ok = nullptr)
{
    PString out;
    bool done = decodeFromShortAlphabet(out, text.data(), text.data() + text.size());
    if (ok)
        *ok = done;
    return out.c_str();
}

class ShortAlphabetTest : public testing::Test
{
protected:
    void TearDown() override { AppConnectSettings::reset(); }
};
}

TEST_F(ShortAlphabetTest, LengthsFollowTheGroupsOfFiveAndTheEndMark)
{
    const char* const inputs[] = {"a", "ab", "abcd", "abcde", "abcdef", "host.example:1234;x", "0123456789"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const size_t n = strlen(input);
        const std::string encoded = encode(input);
        EXPECT_EQ(encoded.size(), n + n / 5 + 1);
        EXPECT_EQ(encoded.back() == '0', n % 5 == 0);
        EXPECT_EQ(decode(encoded), input);
    }
}

TEST_F(ShortAlphabetTest, FiveSymbolsGiveSevenCharactersEndingInZeroAndSixGiveEightEndingInAPartialSymbol)
{
    const std::string five = encode("ab;c@");
    ASSERT_EQ(five.size(), 7u);
    EXPECT_EQ(five.back(), '0');
    const std::string six = encode("ab;c@9");
    ASSERT_EQ(six.size(), 8u);
    EXPECT_NE(six.back(), '0');
    EXPECT_NE(strchr(AppConnectSettings::get("alphabet32"), six.back()), nullptr);
    EXPECT_EQ(decode(five), "ab;c@");
    EXPECT_EQ(decode(six), "ab;c@9");
}

TEST_F(ShortAlphabetTest, UpperCaseIsFoldedOnBothSides)
{
    const std::string encoded = encode("Host.Example");
    EXPECT_EQ(encoded, encode("host.example"));
    std::string upper = encoded;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(decode(upper), "host.example");
}

TEST_F(ShortAlphabetTest, CharactersOutsideTheAlphabetsAreRefused)
{
    bool ok = true;
    PString out("kept");
    const char* text = "ab\x01";
    EXPECT_FALSE(encodeToShortAlphabet(out, text, text + 3));
    EXPECT_STREQ(out.c_str(), "kept"); // the last character is read first
    EXPECT_EQ(decode("\x7f" "0", &ok), "");
    EXPECT_FALSE(ok);
    // "0" is the end mark only: in the middle it is no symbol.
    std::string encoded = encode("abcde");
    encoded[2] = '0';
    decode(encoded, &ok);
    EXPECT_FALSE(ok);
    // Symbols that do not make whole characters.
    std::string truncated = encode("abcde");
    truncated.erase(0, 1);
    decode(truncated, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ShortAlphabetTest, EmptyTextsLeaveTheOutputAlone)
{
    PString out("x");
    EXPECT_TRUE(encodeToShortAlphabet(out, "", ""));
    EXPECT_TRUE(decodeFromShortAlphabet(out, "", ""));
    EXPECT_STREQ(out.c_str(), "x");
}

TEST_F(ShortAlphabetTest, AlphabetsAreSettingsWithTheirRules)
{
    // Another order of the same symbols gives other texts that still decode.
    const std::string before = encode("server1.kestrune.local:443");
    std::string reversed = AppConnectSettings::get("alphabet32");
    std::reverse(reversed.begin(), reversed.end());
    ASSERT_TRUE(AppConnectSettings::set("alphabet32", reversed.c_str()));
    const std::string after = encode("server1.kestrune.local:443");
    EXPECT_NE(before, after);
    EXPECT_EQ(decode(after), "server1.kestrune.local:443");

    const std::string with0 = "0" + reversed.substr(1);
    const struct
    {
        const char* name;
        std::string value;
    } refused[] = {
        {"alphabet32", with0},                      // the end mark
        {"alphabet32", reversed.substr(1)},         // 31 symbols
        {"alphabet32", "A" + reversed.substr(1)},   // upper case is folded on input
        {"alphabet64", std::string(64, 'a')},       // repeated symbols
        {"nosuchsetting", "x"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.value);
        EXPECT_FALSE(AppConnectSettings::set(row.name, row.value.c_str()));
    }
    EXPECT_EQ(AppConnectSettings::get("alphabet32"), reversed);
    AppConnectSettings::reset();
    EXPECT_EQ(encode("server1.kestrune.local:443"), before);
}

TEST_F(ShortAlphabetTest, DefaultAlphabetsHaveTheirSizes)
{
    EXPECT_EQ(strlen(AppConnectSettings::get("alphabet64")), 64u);
    EXPECT_EQ(strlen(AppConnectSettings::get("alphabet32")), 32u);
    EXPECT_STREQ(AppConnectSettings::get("trustedcerts"), "certs/");
    EXPECT_STREQ(AppConnectSettings::get("testtrustedcerts"), "certs/test/");
    EXPECT_TRUE(AppConnectSettings::set("alphabet64", AppConnectSettings::get("alphabet64")));
}

TEST_F(ShortAlphabetTest, FibreValuesDecodeWhole)
{
    PString out;
    const std::string encoded = encode("@5;a.example:1;b.example:2");
    EXPECT_TRUE(decodeFibreValue(out, encoded.c_str()));
    EXPECT_STREQ(out.c_str(), "@5;a.example:1;b.example:2");
    EXPECT_FALSE(decodeFibreValue(out, "not encoded!"));
    EXPECT_STREQ(out.c_str(), "");
}
