#include "plib/ppmsg.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"
#include "plib/tests/perrortestutil.h"

namespace {

constexpr uint32_t localeCount = 30;
constexpr uint32_t messageCount = 60;
constexpr uint32_t msg = 57;

// Parents: 0, 1 and 20 end their chains; 2 and 3 lead to 0; 12 leads to 1; 26 > 25 > ... > 20.
uint32_t parentOf(uint32_t locale)
{
    switch (locale) {
    case 1:
    case 20:
        return locale;
    case 3:
        return 2;
    case 12:
        return 1;
    default:
        return locale > 20 && locale <= 26 ? locale - 1 : 0;
    }
}

// A string table whose message msg has texts in chosen locales; every text names its locale.
class PMsgTest : public ::testing::Test
{
protected:
    PMsgTest() : texts(localeCount * messageCount, PMsgTextSlot{nullptr, 0})
    {
        for (uint32_t l = 0; l < localeCount; ++l) {
            localeRows.push_back(LocaleEntry{parentOf(l), 0, "", "", "", nullptr, 0, 0});
            names.push_back("text of " + std::to_string(l));
        }
        locales = LocaleTable{localeRows.data(), localeCount, &encoding};
        table = PMsgDataTable{texts.data(), messageCount};
    }

    void give(uint32_t locale, uint32_t index, const char* text, uint32_t flags = 0)
    {
        texts[index + locale * messageCount] = PMsgTextSlot{text, static_cast<int32_t>(flags)};
    }
    void giveMsg(const std::vector<uint32_t>& withText)
    {
        for (uint32_t l : withText)
            give(l, msg, names[l].c_str());
    }

    PStringEncodingWin1252 encoding;
    std::vector<LocaleEntry> localeRows;
    std::vector<std::string> names;
    std::vector<PMsgTextSlot> texts;
    LocaleTable locales{};
    PMsgDataTable table{};
};

struct FallbackCase
{
    const char* name;
    uint32_t locale;
    std::vector<uint32_t> withText;
    const char* expected;
};

const FallbackCase fallbackCases[] = {
    {"OwnText", 3, {0, 2, 3}, "text of 3"},
    {"ParentText", 3, {0, 2}, "text of 2"},
    {"ChainReachesLocaleZero", 3, {0}, "text of 0"},
    {"OwnParentEndsChainWithoutLocaleZero", 12, {0}, "LC_12_MSG_57 "},
    {"LocaleZeroItselfMissing", 0, {1, 2}, "LC_0_MSG_57 "},
    {"BeyondLocaleCountGoesStraightToZero", 40, {0, 1, 2, 3}, "text of 0"},
    {"LastLocaleAtOrBeyondCountGoesToZero", localeCount, {0}, "text of 0"},
    {"FifthLocaleStillTried", 25, {0, 21}, "text of 21"},
    {"AfterFiveLocalesZeroIsTried", 26, {0, 21}, "text of 0"},
    {"FifthLocaleOwnParentGivesPlaceholder", 24, {0}, "LC_24_MSG_57 "},
};

class PMsgFallbackTest : public PMsgTest, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(PMsgFallbackTest, PicksTextAlongTheParentChain)
{
    const FallbackCase& c = GetParam();
    giveMsg(c.withText);
    PString out("> ");
    PMsg(out, locales, c.locale, CliMsgId(&table, msg));
    EXPECT_EQ(std::string("> ") + c.expected, out.c_str());
}

INSTANTIATE_TEST_SUITE_P(PMsg, PMsgFallbackTest, ::testing::ValuesIn(fallbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PMsgTest, ArgumentsFillTextAndPlaceholder)
{
    give(0, 4, "%1 before %0");
    PString out;
    PMsg2(out, locales, 3, CliMsgId(&table, 4), "A", "B");
    EXPECT_STREQ("B before A", out.c_str());

    out.clear();
    PMsg2(out, locales, 0, CliMsgId(&table, 5), "A", "B");
    EXPECT_STREQ("LC_0_MSG_5 A B ", out.c_str());

    out.clear();
    PMsg5(out, locales, 12, CliMsgId(&table, 57), "a", "b", nullptr, "d", "e");
    EXPECT_STREQ("LC_12_MSG_57 a b  d e ", out.c_str());
}

TEST_F(PMsgTest, NoMessageLeavesOutUntouched)
{
    giveMsg({0});
    const CliMsgId ids[] = {CliMsgId(), CliMsgId(&table, 0), CliMsgId(&table, messageCount),
                            CliMsgId(&table, messageCount + 3)};
    for (const CliMsgId& id : ids) {
        PString out("kept");
        PMsg1(out, locales, 0, id, "x");
        EXPECT_STREQ("kept", out.c_str()) << id.index;
        EXPECT_EQ(0u, PMsgFlags(0, id)) << id.index;
    }
}

TEST_F(PMsgTest, TableWithoutTextsIsAnAssertion)
{
    PMsgDataTable empty{nullptr, messageCount};
    PString out;
    EXPECT_NE(std::string::npos,
              errorOf([&] { PMsg(out, locales, 0, CliMsgId(&empty, 1)); }).find("Assertion failed: "));
}

TEST_F(PMsgTest, ByKeyGivesTheRequestedLocalesFlags)
{
    give(0, 7, "seven %0", 0x11);
    give(3, 7, nullptr, 0x33);
    give(0, 9, "nine", 0x9);
    const PMsgKey keys[] = {
        {CliMsgId(&table, 9), "TXT_Alpha"},
        {CliMsgId(&table, 7), "TXT_Beta"},
        {CliMsgId(&table, 8), "TXT_Gamma"},
    };

    PString out;
    EXPECT_EQ(0x33u, PMsgByKey(out, locales, 3, keys, "TXT_Beta", "x"));
    EXPECT_STREQ("seven x", out.c_str());
    out.clear();
    EXPECT_EQ(0x9u, PMsgByKey(out, locales, 0, keys, "TXT_Alpha"));
    EXPECT_STREQ("nine", out.c_str());
    // A locale beyond the locale count borrows locale 0's text and has no flags of its own.
    out.clear();
    EXPECT_EQ(0u, PMsgByKey(out, locales, localeCount + 10, keys, "TXT_Beta", "y"));
    EXPECT_STREQ("seven y", out.c_str());

    for (const char* unknown : {"TXT_Aaa", "TXT_Delta", "TXT_Beta2", ""}) {
        PString kept("kept");
        EXPECT_EQ(0u, PMsgByKey(kept, locales, 0, keys, unknown, "x")) << unknown;
        EXPECT_STREQ("kept", kept.c_str());
        EXPECT_EQ(CliMsgId(), PMsgFindKey(keys, unknown));
    }
    for (const PMsgKey& key : keys)
        EXPECT_EQ(key.id, PMsgFindKey(keys, key.name)) << key.name;
}

TEST_F(PMsgTest, StrFormatsTheGivenTemplate)
{
    PString out("> ");
    PMsgStr(out, locales, 7, "%0 of %1 %2", "3", "5");
    EXPECT_STREQ("> 3 of 5 ", out.c_str());
    EXPECT_NE(std::string::npos, errorOf([&] { PMsgStr(out, locales, 0, nullptr, "x"); }).find("Assertion failed: "));
}

struct PlainCase
{
    const char* name;
    const char* tmpl;
    std::vector<const char*> args;
    const char* formatted;
    const char* stripped;
};

const PlainCase plainCases[] = {
    {"PercentPercentAndArgs", "50%% of %0%9", {"x"}, "50% of x", "50% of "},
    {"NumbersBeyondCountGiveNothing", "%2-%1-%0", {"a", "b"}, "-b-a", "--"},
    {"PercentBeforeOtherIsDropped", "%a%-%", {"x"}, "a-", "a-"},
    {"NullArgumentIsEmpty", "[%0]", {nullptr}, "[]", "[]"},
    {"NoArguments", "100%%", {}, "100%", "100%"},
};

class PMsgPlainTest : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(PMsgPlainTest, FormatAndStripArgs)
{
    const PlainCase& c = GetParam();
    PString out("> ");
    PMsgFormat(out, c.tmpl, static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(std::string("> ") + c.formatted, out.c_str());
    PString stripped("> ");
    PMsgStripArgs(stripped, c.tmpl);
    EXPECT_EQ(std::string("> ") + c.stripped, stripped.c_str());
}

INSTANTIATE_TEST_SUITE_P(PMsg, PMsgPlainTest, ::testing::ValuesIn(plainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PMsgFormat, FixedFormsPassTheirArguments)
{
    PString out;
    PMsgFormat(out, "%4%3%2%1%0", "a", "b", "c", "d", "e");
    EXPECT_STREQ("edcba", out.c_str());
    out.clear();
    PMsgFormat(out, "<%0%1>", "only");
    EXPECT_STREQ("<only>", out.c_str());
}

} // namespace
