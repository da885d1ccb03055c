#include "rovazuz2a/commsslbase64.h"

#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

std::string encoded(const std::string& data, int lineLen = 0, bool urlSafe = false)
{
    PString out;
    CommSSLBase64::encode(out, bytes(data), data.size(), lineLen, urlSafe);
    return out.c_str();
}

std::string decoded(const std::string& textIn, ptrdiff_t len = -2)
{
    PBlock out;
    CommSSLBase64::decode(out, textIn.c_str(), len == -2 ? static_cast<ptrdiff_t>(textIn.size()) : len);
    return text(out);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string urlSafe(std::string s)
{
    for (char& c : s)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return s;
}

// Bytes that hit every value of the alphabet, in lengths around the group and line sizes.
std::string sample(size_t len)
{
    std::string s;
    for (size_t i = 0; i < len; ++i)
        s += static_cast<char>(i * 37 + 251);
    return s;
}

TEST(CommSSLBase64, MatchesOpensslInBothAlphabetsWithAndWithoutLines)
{
    OpenSSLTool tool;
    for (size_t len : {1, 2, 3, 4, 47, 48, 49, 200}) {
        std::string data = sample(len);
        tool.write("data", data);
        std::string oneLine = tool.output({"base64", "-A", "-in", tool.path("data")});
        // openssl breaks lines at 64 characters with a line feed and ends with one.
        std::string lines = tool.output({"base64", "-in", tool.path("data")});
        SCOPED_TRACE(len);

        EXPECT_EQ(encoded(data), oneLine);
        EXPECT_EQ(encoded(data, 0, true), urlSafe(oneLine));
        EXPECT_EQ(replaceAll(encoded(data, 64), "\r\n", "\n") + "\n", lines);
        EXPECT_EQ(replaceAll(encoded(data, 64, true), "\r\n", "\n") + "\n", urlSafe(lines));

        EXPECT_EQ(decoded(lines), data);
        EXPECT_EQ(decoded(urlSafe(oneLine)), data);
    }
}

TEST(CommSSLBase64, EncodeAppendsAndBreaksLinesOnlyBetweenGroups)
{
    PString out("prefix:");
    CommSSLBase64::encode(out, bytes("ab"), 2);
    EXPECT_STREQ(out.c_str(), "prefix:YWI=");
    CommSSLBase64::encode(out, bytes(""), 0, 4);
    EXPECT_STREQ(out.c_str(), "prefix:YWI=");

    EXPECT_EQ(encoded("a"), "YQ==");
    EXPECT_EQ(encoded("\xfb\xff", 0, true), "-_8=");
    // Mail bodies: 72 characters a line.
    EXPECT_EQ(encoded(sample(54), 72).size(), 72u);
    std::string two = encoded(sample(55), 72);
    ASSERT_EQ(two.size(), 78u);
    EXPECT_EQ(two.substr(72, 2), "\r\n");
    EXPECT_EQ(two.find('\r'), 72u);
}

struct DecodeCase
{
    const char* name;
    const char* text;
    std::string expected;
};

const DecodeCase decodeCases[] = {
    {"SkipsSpacesAndLineBreaks", " QU\tJD\r\nRA==", "ABCD"},
    {"OnePadCharacter", "QUI=", "AB"},
    {"StopsAtTheSecondPad", "QQ==QUJD", "A"},
    {"StopsAtAForeignCharacterAfterThePad", "QUI=\nQUJD", "AB"},
    {"UrlSafeAlphabet", "-_-_", "\xfb\xff\xbf"},
    {"BothAlphabetsMixed", "+/-_", "\xfb\xff\xbf"},
    {"NoPadding", "QUJDRA", "ABCD"},
    {"PadAfterOneValueAddsNothing", "QUJDR===", "ABC"},
    {"Empty", "", ""},
};

class CommSSLBase64Decode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(CommSSLBase64Decode, Decodes)
{
    EXPECT_EQ(toHex(decoded(GetParam().text)), toHex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommSSLBase64Decode, ::testing::ValuesIn(decodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(CommSSLBase64, DecodeAppendsAndHonoursTheLength)
{
    PBlock out;
    CommSSLBase64::decode(out, "QUI=");
    CommSSLBase64::decode(out, "Q0RFRg", 4);
    EXPECT_EQ(text(out), "ABCDE");

    const char withZero[] = "QUJD\0RA==";
    EXPECT_EQ(decoded(withZero, -1), "ABC");
    EXPECT_THROW(decoded(std::string(withZero, 9), 9), PAssert);
    EXPECT_THROW(decoded(std::string("QUI=\0", 5), 5), PAssert);
    EXPECT_EQ(decoded(std::string("QUI=\0", 5), 4), "AB");
}

TEST(CommSSLBase64, EncodeToBufferNeedsRoomForTheTerminator)
{
    char buffer[9];
    CommSSLBase64::encodeToBuffer(buffer, sizeof(buffer), bytes("abcd"), 4);
    EXPECT_STREQ(buffer, "YWJjZA==");
    CommSSLBase64::encodeToBuffer(buffer, sizeof(buffer), bytes("\xfb\xff"), 2, true);
    EXPECT_STREQ(buffer, "-_8=");
    EXPECT_THROW(CommSSLBase64::encodeToBuffer(buffer, 8, bytes("abcd"), 4), PAssert);
}

} // namespace
