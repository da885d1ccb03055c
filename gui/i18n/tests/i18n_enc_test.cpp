#include "gui/i18n/i18n_enc.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "plib/pstring.h"
#include "plib/tests/plogtestutil.h"

namespace
{
std::string bytes(const PString& s)
{
    return s.c_str();
}

TEST(I18nEncTest, AddingACharacterFollowsTheClientRule)
{
    const struct
    {
        const char* name;
        const char* start;
        uint16_t unit;
        const char* result;
    } rows[] = {
        {"Latin1InCodePage", "abc", 0x00E9, "abc\xE9"},
        {"EuroIsCodePageByte80", "abc", 0x20AC, "abc\x80"},
        {"OutsideTheCodePageTurnsToUtf8", "abc", 0x0142, "\x10" "abc\xC5\x82"},
        {"Utf8FormTakesUtf8", "\x10" "a", 0x00E9, "\x10" "a\xC3\xA9"},
        {"CharacterZeroAddsNothing", "abc", 0, "abc"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PString out(row.start);
        i18nAppendUniChar(out, row.unit);
        EXPECT_EQ(row.result, bytes(out));
    }
    PString byte80("x");
    i18nAppendChar(byte80, 0x80);
    EXPECT_EQ("\x10x\xC2\x80", bytes(byte80)) << "byte 0x80 is U+0080, which code page 1252 lacks";
}

TEST(I18nEncTest, NumberAppenders)
{
    const struct
    {
        const char* name;
        void (*append)(PString&);
        const char* result;
    } rows[] = {
        {"NegativeHexIsTwosComplement", [](PString& o) { i18nAppendInt(o, -5, 16); }, "fffffffffffffffb"},
        {"NegativeDecimal", [](PString& o) { i18nAppendInt(o, -5, 10); }, "-5"},
        {"Radix36", [](PString& o) { i18nAppendUInt(o, 35, 36); }, "z"},
        {"UInt64Base8AppendsNothing", [](PString& o) { i18nAppendUInt64(o, 8, 8); }, ""},
        {"UInt64Hex", [](PString& o) { i18nAppendUInt64(o, 255, 16); }, "FF"},
        {"Int64HexBits", [](PString& o) { i18nAppendInt64(o, -1, 16); }, "FFFFFFFFFFFFFFFF"},
        {"Int64Decimal", [](PString& o) { i18nAppendInt64(o, INT64_MIN, 10); }, "-9223372036854775808"},
        {"Int32Aware", [](PString& o) { i18nAppendInt32Aware(o, -7); }, "-7"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PString out;
        row.append(out);
        EXPECT_EQ(row.result, bytes(out));
    }
}

TEST(I18nEncTest, ConversionsBetweenTheForms)
{
    PString utf8;
    i18nToUtf8(utf8, "caf\xE9 \x80");
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", bytes(utf8));
    PString markerOnly;
    i18nToUtf8(markerOnly, "\x10");
    EXPECT_EQ("", bytes(markerOnly)) << "the marker alone is an empty UTF-8 text";

    PString client;
    i18nFromUtf8(client, "caf\xC3\xA9");
    EXPECT_EQ("caf\xE9", bytes(client));
    PString cut;
    EXPECT_FALSE(i18nAppendFromUtf8(cut, "ab\xC3"));
    EXPECT_EQ("ab", bytes(cut));

    PString prefix;
    EXPECT_EQ(2u, i18nToUtf8Prefix(prefix, "\x10\xC5\x82\xC5\x82\xC5\x82", 2));
    EXPECT_EQ("\xC5\x82\xC5\x82", bytes(prefix));

    // A surrogate pair is two units, so two three-byte sequences.
    const uint16_t pair[] = {0xD83D, 0xDE00, 0};
    PString fromUnits;
    i18nAppendUniString(fromUnits, pair);
    EXPECT_EQ("\x10\xED\xA0\xBD\xED\xB8\x80", bytes(fromUnits));

    ustring units;
    i18nToUni(units, "\x10" "a\xC5\x82");
    EXPECT_EQ(2u, units.length());
    EXPECT_EQ(0x142, units[1]);
}

TEST(I18nEncTest, ReadTextFileByItsByteOrderMark)
{
    LogTestDir dir;
    const struct
    {
        const char* name;
        std::string content;
        const char* result;
    } rows[] = {
        {"Utf8WithMark", "\xEF\xBB\xBF\xC3\x84", "\xC4"},
        {"CodePage", "\xC4", "\xC4"},
        {"EndsAtTheFirstZero", std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        writeFile(dir.path("t.txt"), row.content);
        PString out;
        EXPECT_TRUE(i18nReadTextFile(out, dir.path("t.txt").c_str()));
        EXPECT_EQ(row.result, bytes(out));
    }
    PString out;
    EXPECT_FALSE(i18nReadTextFile(out, dir.path("missing").c_str()));
}

TEST(I18nEncTest, Composition)
{
    PString out("old");
    EXPECT_STREQ("ab", i18nConcat(out, "a", "b"));
    EXPECT_STREQ("a", i18nConcat(out, "a", nullptr));
    EXPECT_STREQ("img42.png", i18nComposeNumbered(out, "img", 42, ".png"));
    EXPECT_STREQ("help.html", i18nComposeLocaleName(out, "help", ".html"));
    const uint32_t saved = i18nCurrentLocale;
    i18nCurrentLocale = 3;
    EXPECT_STREQ("help.html.3", i18nComposeLocaleName(out, "help", ".html"));
    i18nCurrentLocale = saved;
    EXPECT_STREQ("xy", i18nConcatStatic("x", "y"));
    EXPECT_STREQ("n7", i18nMakeNumberedName("n", 7, ""));
    PString formatted("<");
    i18nAppendFormatted(formatted, "%d-%s", 5, "\xE9");
    EXPECT_EQ("<5-\xE9", bytes(formatted));
}

TEST(I18nEncTest, PlainUtf8Forms)
{
    PString out;
    i18nAppendUtf8Text(out, "\xE9");
    i18nAppendCharUtf8(out, 0xE9);
    i18nAppendUniCharUtf8(out, 0x20AC);
    i18nAppendInt64Utf8(out, -3, 10);
    EXPECT_EQ("\xC3\xA9\xC3\xA9\xE2\x82\xAC-3", bytes(out));
    PString reencoded("\xE9");
    reencodePString(reencoded);
    EXPECT_EQ("\x10\xC3\xA9", bytes(reencoded));
}
}
