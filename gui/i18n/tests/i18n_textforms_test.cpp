#include "gui/i18n/i18n_textforms.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/i18n/ustring.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
// U+0142 and U+200B in UTF-8.
#define L_STROKE "\xc5\x82"
#define ZWSP "\xe2\x80\x8b"
// U+1F600, two 16-bit units.
#define SMILE "\xf0\x9f\x98\x80"

struct CutCase
{
    const char* name;
    const char* text;
    int32_t maxBytes;
    bool cut;
    const char* result;
    const char* logLine; // with log set; "" when none
};

const CutCase cutCases[] = {
    {"CodePageEndsAtTheLimit", "abcdefghij", 4, true, "abcd", "i18nCut 10->4: orig(1252)='abcdefghij'"},
    {"CodePageAtItsLength", "abcdefghij", 10, false, "abcdefghij", ""},
    {"CodePageBelowTheLimit", "abcdefghij", 11, false, "abcdefghij", ""},
    {"CodePageToNothing", "abc", 0, true, "", "i18nCut 3->0: orig(1252)='abc'"},
    {"CodePageNegativeLimitLeavesItButAnswersTrue", "abc", -1, true, "abc", "i18nCut 3->-1: orig(1252)='abc'"},
    {"Empty", "", 0, false, "", ""},
    {"Utf8KeepsWholeCharacters", "\x10" L_STROKE L_STROKE L_STROKE L_STROKE, 5, true, "\x10" L_STROKE L_STROKE,
     "i18nCut 9->5: orig(utf8)='\x10" L_STROKE L_STROKE L_STROKE L_STROKE "'"},
    {"Utf8OfCodePageCharactersComesOutInCodePageForm", "\x10\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 2, true, "\xe9\xe9",
     "i18nCut 9->2: orig(utf8)='\x10\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9'"},
    {"Utf8MarkerCountsInTheProbe", "\x10" "a" L_STROKE "b", 3, true, "a", "i18nCut 5->1: orig(utf8)='\x10" "a" L_STROKE "b'"},
    {"Utf8NegativeLimitKeepsNothing", "\x10" L_STROKE, -1, true, "", "i18nCut 3->0: orig(utf8)='\x10" L_STROKE "'"},
};

class I18nCutCases : public testing::TestWithParam<CutCase>
{
};

TEST_P(I18nCutCases, CutsWithoutSplittingACharacterAndLogsTheOriginal)
{
    const CutCase& c = GetParam();
    for (const bool log : {false, true}) {
        LogCapture capture;
        PString text(c.text);
        EXPECT_EQ(i18nCut(text, c.maxBytes, log), c.cut);
        EXPECT_STREQ(text.c_str(), c.result);
        const std::string logged = capture.text();
        if (log && *c.logLine)
            EXPECT_TRUE(capture.has(c.logLine)) << logged;
        else
            EXPECT_EQ(logged.find("i18nCut"), std::string::npos) << logged;
    }
}

INSTANTIATE_TEST_SUITE_P(, I18nCutCases, testing::ValuesIn(cutCases),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(I18nCut, AnUnreadableSequenceStopsTheCutAndIsLoggedEvenWithoutLog)
{
    LogCapture capture;
    PString text("\x10" "ab\xff" "cd");
    EXPECT_TRUE(i18nCut(text, 4, false));
    EXPECT_STREQ(text.c_str(), "ab");
    EXPECT_TRUE(capture.has("i18nCut invalid utf8 orig.len=6, cut.len=2")) << capture.text();
}

struct StripCase
{
    const char* name;
    const char* text;
    const char* plain;
    const char* html;
};

const StripCase stripCases[] = {
    {"BoldWordBreakWord", "<b>one</b><br>two", "one two", "one<br>two"},
    {"UpperCaseBrIsABreak", "a<BR>b", "a b", "a<br>b"},
    {"BrWithASlashIsNot", "a<br/>b", "ab", "ab"},
    {"LoneGreaterThanRepeatsABreak", "<br>a>b", " a b", "<br>a<br>b"},
    {"LoneGreaterThanAfterAnotherTagAddsNothing", "<i>a</i>>b", "ab", "ab"},
    {"LoneGreaterThanBeforeAnyTagAddsNothing", "a>b", "ab", "ab"},
    {"TabLineFeedAndCarriageReturn", "a\tb\r\nc", "a b c", "a b<br>c"},
    {"ControlsCountInsideATagToo", "<a\tb\n>x", "  x", " <br>x"},
    {"LineFeedInsideATagIsABreakTooAndTheTagStaysAnyOther", "a<b\nc>d", "a d", "a<br>d"},
    {"LessThanInsideATagRestartsIt", "<x<br>y", " y", "<br>y"},
    {"UnendedTagIsDropped", "a<b c", "a", "a"},
    {"Utf8TextStaysUtf8", "\x10<b>" L_STROKE "</b>", "\x10" L_STROKE, "\x10" L_STROKE},
    {"UnreadableSequenceEndsTheText", "\x10" "a\xff" "b", "a", "a"},
    {"Empty", "", "", ""},
};

class I18nStripTagsCases : public testing::TestWithParam<StripCase>
{
};

TEST_P(I18nStripTagsCases, AppendsTheTextWithoutItsTags)
{
    const StripCase& c = GetParam();
    PString plain;
    EXPECT_STREQ(i18nStripTags(plain, c.text, false), c.plain);
    PString html;
    EXPECT_STREQ(i18nStripTags(html, c.text, true), c.html);
}

INSTANTIATE_TEST_SUITE_P(, I18nStripTagsCases, testing::ValuesIn(stripCases),
                         [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

TEST(I18nStripTags, AppendsAfterWhatOutHeldAndANullTextAddsNothing)
{
    PString out("x:");
    const char* result = i18nStripTags(out, "<p>y</p>", false);
    EXPECT_EQ(result, out.c_str());
    EXPECT_STREQ(out.c_str(), "x:y");
    i18nStripTags(out, nullptr, true);
    EXPECT_STREQ(out.c_str(), "x:y");
}

TEST(I18nXmlEscape, WritesPlainUtf8WithTheFiveEntities)
{
    const struct
    {
        const char* text;
        const char* escaped;
    } rows[] = {
        {"<a&", "&lt;a&amp;"},
        {"\"'>", "&quot;&apos;&gt;"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x10" L_STROKE "<", L_STROKE "&lt;"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& row : rows) {
        PString out("=");
        i18nXmlEscape(out, row.text);
        EXPECT_EQ(std::string(out.c_str()), std::string("=") + row.escaped) << (row.text ? row.text : "(null)");
    }
}

struct BreakCase
{
    const char* name;
    const char* text;
    uint64_t maxUnits;
    const char* result;
};

const BreakCase breakCases[] = {
    {"LongWordGetsABreakBetweenEachTwoCharacters", "abcd", 3, "\x10" "a" ZWSP "b" ZWSP "c" ZWSP "d"},
    {"WordAtTheLimitStays", "abc", 3, "abc"},
    {"OnlyTheLongWordBreaks", "abc abcd", 3, "\x10" "abc a" ZWSP "b" ZWSP "c" ZWSP "d"},
    {"SeparatorsStay", "ab\tcd\r\nef gh", 2, "ab\tcd\r\nef gh"},
    {"BreakCharacterSeparatesWords", "\x10" "ab" ZWSP "cd", 1, "\x10" "a" ZWSP "b" ZWSP "c" ZWSP "d"},
    {"CodePageCharactersAreOneUnitEach", "\xe9\xe9\xe9", 3, "\xe9\xe9\xe9"},
    {"SurrogatePairCountsTwoButIsNeverSplit", "\x10" SMILE SMILE, 3, "\x10" SMILE ZWSP SMILE},
    {"SurrogatePairsWithinTheLimit", "\x10" SMILE SMILE, 4, "\x10" SMILE SMILE},
    {"Empty", "", 0, ""},
};

class I18nBreakLongWordsCases : public testing::TestWithParam<BreakCase>
{
};

TEST_P(I18nBreakLongWordsCases, RebuildsTheText)
{
    const BreakCase& c = GetParam();
    PString text(c.text);
    EXPECT_STREQ(i18nBreakLongWords(text, c.maxUnits), c.result);
    EXPECT_STREQ(text.c_str(), c.result);
}

INSTANTIATE_TEST_SUITE_P(, I18nBreakLongWordsCases, testing::ValuesIn(breakCases),
                         [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST(I18nFileUrl, WritesFourSlashesForAnAbsolutePathAndEncodesTheRest)
{
    const struct
    {
        const char* path;
        const char* url;
    } rows[] = {
        {"/Users/x y", "file:////Users/x%20y"},
        {"C:\\dir\\caf\xe9.txt", "file:///C:/dir/caf%C3%A9.txt"},
        {"\x10/a/" L_STROKE "#?", "file:////a/%C5%82%23%3F"},
        {"", "file:///"},
    };
    for (const auto& row : rows) {
        PString out("=");
        i18nFileUrl(PString(row.path), out);
        EXPECT_EQ(std::string(out.c_str()), std::string("=") + row.url) << row.path;
    }
}

TEST(UrlForms, EncodeAndDecodeIntoNewTexts)
{
    EXPECT_STREQ(urlEncode("\xe9").c_str(), "%C3%A9");
    EXPECT_STREQ(urlEncode(" ").c_str(), "%20");
    EXPECT_STREQ(urlEncode("~").c_str(), "~");
    const char* range = "a b/c";
    EXPECT_STREQ(urlEncode(range, range + 3).c_str(), "a%20b");
    EXPECT_STREQ(urlEncode(nullptr).c_str(), "");
    EXPECT_STREQ(urlEncodeString(PString("\x10" L_STROKE "!")).c_str(), "%C5%82!");

    const uint16_t units[] = {0xE9, ' ', 0xD83D, 0xDE00, 0, 'x'};
    EXPECT_STREQ(urlEncodeUnits(units).c_str(), "%C3%A9%20%F0%9F%98%80");
    EXPECT_STREQ(urlEncodeUnits(units, units + 1).c_str(), "%C3%A9");
    EXPECT_STREQ(urlEncodeUstring(ustring(units)).c_str(), "%C3%A9%20%F0%9F%98%80");

    EXPECT_STREQ(urlDecode("%41%00B").c_str(), "AB");
    const char* coded = "%41%42%43";
    EXPECT_STREQ(urlDecode(coded, coded + 6).c_str(), "AB");
    EXPECT_STREQ(urlDecodeString(PString("caf%C3%A9")).c_str(), "caf\xe9");
    EXPECT_STREQ(urlDecodeString(PString("%E2%82%AC%C5%82")).c_str(), "\x10\xe2\x82\xac" L_STROKE);
}
}
