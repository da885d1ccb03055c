#include "casino/atf/i18npstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casino/atf/jsoncomposer.h"
#include "casino/atf/tests/atftestutil.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
struct Pair
{
    uint32_t locale;
    const char* text;
};

std::vector<Pair> pairsOf(const I18nPString& s, std::vector<std::string>& keep)
{
    std::vector<Pair> pairs;
    keep.clear();
    keep.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        uint32_t locale;
        PString text;
        EXPECT_TRUE(s.getAt(i, locale, text));
        keep.emplace_back(text.c_str());
        pairs.push_back({locale, nullptr});
    }
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i].text = keep[i].c_str();
    return pairs;
}

void expectPairs(const I18nPString& s, const std::vector<Pair>& expected)
{
    std::vector<std::string> keep;
    const std::vector<Pair> actual = pairsOf(s, keep);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].locale, actual[i].locale) << "pair " << i;
        EXPECT_STREQ(expected[i].text, actual[i].text) << "pair " << i;
    }
}

I18nPString withPairs(const std::vector<Pair>& pairs)
{
    I18nPString s;
    for (const Pair& p : pairs)
        s.set(p.text, p.locale);
    return s;
}

TEST(I18nPStringTest, ConstructionKeepsTheBasePair)
{
    expectPairs(I18nPString(), {{0, ""}});
    expectPairs(I18nPString("Bonjour", 3), {{0, ""}, {3, "Bonjour"}});
    expectPairs(I18nPString("Hello", 0), {{0, "Hello"}});
}

TEST(I18nPStringTest, SetReplacesOrAppendsAndClearLeavesTheBasePair)
{
    I18nPString s("A", 5);
    s.set("B", 7);
    s.set("C", 5);
    s.set("D", 0);
    expectPairs(s, {{0, "D"}, {5, "C"}, {7, "B"}});
    EXPECT_TRUE(s.has(7));
    EXPECT_FALSE(s.has(3));
    s.clear();
    expectPairs(s, {{0, ""}});
}

TEST(I18nPStringTest, GetAtPastTheEndGivesLocaleZeroAndAnEmptyText)
{
    const I18nPString s("T", 3);
    uint32_t locale = 9;
    PString text("old");
    EXPECT_FALSE(s.getAt(s.size(), locale, text));
    EXPECT_EQ(0u, locale);
    EXPECT_STREQ("", text.c_str());
}

TEST(I18nPStringTest, ComposeWritesCountThenLocaleAndTextOfEachPair)
{
    CommMsgBody body;
    withPairs({{0, "A"}, {3, "B"}}).compose(body);
    EXPECT_EQ((Bytes{0, 0, 0, 2, 0, 0, 0, 0, 'A', 0, 0, 0, 0, 3, 'B', 0}), contentOf(body));
}

TEST(I18nPStringTest, ParseReadsThePairsInOrder)
{
    struct Row
    {
        const char* name;
        Bytes wire;
        std::vector<Pair> pairs;
    };
    const Row rows[] = {
        {"NoPairs", {0, 0, 0, 0}, {{0, ""}}},
        {"TwoPairs", {0, 0, 0, 2, 0, 0, 0, 0, 'A', 0, 0, 0, 0, 3, 'B', 0}, {{0, "A"}, {3, "B"}}},
        {"RepeatedLocaleKeepsTheLastText", {0, 0, 0, 2, 0, 0, 0, 4, 'x', 0, 0, 0, 0, 4, 'y', 0}, {{0, ""}, {4, "y"}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CommMsgBody body = bodyOf(row.wire);
        CommMsgParser parser(body);
        I18nPString s("stale", 9);
        s.parse(parser);
        expectPairs(s, row.pairs);
        EXPECT_TRUE(parser.parseEnded());
    }
}

TEST(I18nPStringTest, ParseOfACutBodyThrowsAndKeepsThePairsRead)
{
    const CommMsgBody body = bodyOf({0, 0, 0, 3, 0, 0, 0, 2, 'a', 0, 0, 0});
    CommMsgParser parser(body);
    I18nPString s;
    EXPECT_THROW(s.parse(parser), PParserError);
    expectPairs(s, {{0, ""}, {2, "a"}});
}

TEST(I18nPStringTest, JsonFormIsExact)
{
    struct Row
    {
        const char* name;
        std::vector<Pair> pairs;
        const char* json;
    };
    const Row rows[] = {
        {"EmptyBaseText", {}, "{\"i18n\":[{\"locale\":0,\"msg\":\"\"}]}"},
        {"TwoPairs", {{0, "T1"}, {3, "T2"}},
         "{\"i18n\":[{\"locale\":0,\"msg\":\"T1\"},{\"locale\":3,\"msg\":\"T2\"}]}"},
        {"LargestLocaleUnsigned", {{4294967295u, "x"}},
         "{\"i18n\":[{\"locale\":0,\"msg\":\"\"},{\"locale\":4294967295,\"msg\":\"x\"}]}"},
        {"EscapedText", {{0, "a\"/\\\t\xE9"}}, "{\"i18n\":[{\"locale\":0,\"msg\":\"a\\\"\\/\\\\\\t\\u00E9\"}]}"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PString target("prefix:");
        const char* result = withPairs(row.pairs).toJSONString(target);
        EXPECT_EQ(std::string("prefix:") + row.json, result);
        EXPECT_EQ(target.c_str(), result);
    }
}

TEST(I18nPStringTest, ComposerInObjectFormAddsTheMemberAndClosesTheObject)
{
    PString text;
    Atf::JsonComposer json(text, true);
    json.composeUint("prizeType", 5);
    json.composeI18nPString("prizeName", I18nPString("Gold", 0));
    EXPECT_STREQ("{\"prizeType\":5,\"prizeName\":{\"i18n\":[{\"locale\":0,\"msg\":\"Gold\"}]}}", text.c_str());
}

TEST(I18nPStringTest, ComposerFirstMemberHasNoLeadingComma)
{
    PString text;
    Atf::JsonComposer(text, true).composeI18nPString("n", I18nPString()).composeUint("m", 1);
    EXPECT_STREQ("{\"n\":{\"i18n\":[{\"locale\":0,\"msg\":\"\"}]},\"m\":1}", text.c_str());
}
}
