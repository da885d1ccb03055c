#include "plib/pstringx.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/enctestutil.h"

namespace
{
struct AppendCase
{
    const char* name;
    const char* startHex;
    std::vector<uint32_t> values; // appended one by one with appendValue when above 0xFFFF
    const char* expectedHex;
};

const AppendCase appendCases[] = {
    {"Win1252Byte", "", {0xE9}, "E9"},
    {"ConvertsAtFirstUnitOutsideWin1252", "", {0xE9, 0x0100}, "10 C3 A9 C4 80"},
    {"ConvertsBeforeACjkUnit", "", {0xE9, 0x4E2D}, "10 C3 A9 E4 B8 AD"},
    {"EuroStaysWin1252", "41", {0x20AC, 0x0178}, "41 80 9F"},
    {"ConversionDropsUndefinedBytes", "81 41 8D", {0x0100}, "10 41 C4 80"},
    {"ConversionOfControlBytes", "09 7F", {0x0101}, "10 09 7F C4 81"},
    {"Utf8FormStays", "10 41", {0xE9, 0x20AC}, "10 41 C3 A9 E2 82 AC"},
    {"ZeroAddsNothing", "41", {0}, "41"},
    {"ZeroOnEmpty", "", {0}, ""},
    // A leading U+0010 would read as the marker: the text goes to the UTF-8 form first.
    {"LeadingDleKept", "", {0x10, 'A'}, "10 10 41"},
    {"InnerDleIsAByte", "41", {0x10}, "41 10"},
    {"SupplementaryWhole", "E9", {0x1F600}, "10 C3 A9 F0 9F 98 80"},
    {"SupplementaryInUtf8Form", "10", {0x10000}, "10 F0 90 80 80"},
};

TEST(PStringXAppend, KeepsWin1252UntilACharacterNeedsUtf8)
{
    for (const AppendCase& c : appendCases) {
        SCOPED_TRACE(c.name);
        PString s(hexBytes(c.startHex).c_str());
        for (uint32_t v : c.values) {
            if (v > 0xFFFF)
                PStringX::appendValue(s, v);
            else
                PStringX::appendChar(s, static_cast<uint16_t>(v));
        }
        EXPECT_EQ(toHex(s), toHex(hexBytes(c.expectedHex)));
    }
}

TEST(PStringXForm, ToUtf8FormConvertsEveryDefinedByte)
{
    PString s(hexBytes("41 80 81 E9 FF").c_str());
    EXPECT_FALSE(PStringX::isUtf8Form(s.c_str()));
    PStringX::toUtf8Form(s);
    EXPECT_EQ(toHex(s), "10 41 E2 82 AC C3 A9 C3 BF");
    EXPECT_TRUE(PStringX::isUtf8Form(s.c_str()));
    // A second conversion would read the marker as a character.
    PStringX::toUtf8Form(s);
    EXPECT_EQ(toHex(s), "10 41 E2 82 AC C3 A9 C3 BF");

    PString empty;
    PStringX::toUtf8Form(empty);
    EXPECT_EQ(toHex(empty), "10");
    EXPECT_FALSE(PStringX::isUtf8Form(nullptr));
    EXPECT_FALSE(PStringX::isUtf8Form(""));
}
} // namespace
