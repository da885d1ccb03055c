#include "casino/atf/i18npstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casino/atf/jsoncomposer.h"
#include "protocols/tests/atfbase/atftestbytes.h"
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
    json.composeI18n("prizeName", I18nPString("Gold", 0));
    EXPECT_STREQ("{\"prizeType\":5,\"prizeName\":{\"i18n\":[{\"locale\":0,\"msg\":\"Gold\"}]}}", text.c_str());
}

TEST(I18nPStringTest, ComposerFirstMemberHasNoLeadingComma)
{
    PString text;
    Atf::JsonComposer(text, true).composeI18nPString("n", I18nPString()).composeUint("m", 1);
    EXPECT_STREQ("{\"n\":{\"i18n\":[{\"locale\":0,\"msg\":\"\"}]},\"m\":1}", text.c_str());
}

// A small table: locale 1 borrows from 0, locale 2 from 1, locale 3 ends its own chain.
const LocaleEntry smallRows[] = {{0, 0, "Base", "b", "", nullptr, 0, 0},
                                 {0, 0, "French", "fr", "", nullptr, 0, 0},
                                 {1, 0, "French (Canada)", "fr-CA", "", nullptr, 0, 0},
                                 {3, 0, "Alone", "al", "", nullptr, 0, 0}};
const LocaleTable smallTable{smallRows, 4, nullptr};

TEST(I18nPStringTest, LookupFallsBackAlongTheLocaleChain)
{
    const I18nPString s("T", 1);
    struct Row
    {
        const char* name;
        uint32_t locale;
        const char* text;
    };
    const Row rows[] = {{"OwnPair", 1, "T"},         {"BaseLocale", 0, ""},  {"ChildOfFrench", 2, "T"},
                        {"ChainWithoutBase", 3, ""}, {"PastTheTable", 4, ""}, {"FarPastTheTable", 999, ""}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(s.get(smallTable, row.locale).c_str(), row.text);
    }
    I18nPString withBase("B", 0);
    withBase.set("L", 3);
    EXPECT_STREQ(withBase.find(smallTable, 2).c_str(), "B");
    EXPECT_STREQ(withBase.get(smallTable, 77).c_str(), "B");

    // The client's table: Spanish (Latin America) borrows from Spanish, Portuguese (Brazil) from Portuguese.
    I18nPString client("Hola", 5);
    EXPECT_STREQ(client.find(31).c_str(), "Hola");
    EXPECT_STREQ(client.get(28).c_str(), "");
    EXPECT_STREQ(client.get(34).c_str(), "");

    I18nPString moved("x", 0);
    I18nPString taken(std::move(moved));
    EXPECT_STREQ(moved.get(0).c_str(), "") << "a moved-from value has no pair";
    EXPECT_EQ(moved.maxLocale(), 0u);
}

TEST(I18nPStringTest, AppendRemoveAndSizes)
{
    I18nPString s("ab", 5);
    s.append("cd", 5);
    s.append("x", 7);
    s.append("base", 0);
    expectPairs(s, {{0, "base"}, {5, "abcd"}, {7, "x"}});
    EXPECT_EQ(s.maxLocale(), 7u);
    EXPECT_EQ(s.maxLength(), 4u);
    EXPECT_EQ(s.memorySize(), 3 * 32u + 4 + 4 + 1);

    EXPECT_TRUE(s.remove(5));
    expectPairs(s, {{0, "base"}, {7, "x"}});
    EXPECT_FALSE(s.remove(5));
    expectPairs(s, {{0, "base"}, {7, "x"}});
    EXPECT_TRUE(s.remove(0));
    expectPairs(s, {{0, ""}, {7, "x"}});
    EXPECT_EQ(I18nPString().maxLength(), 0u);
}

TEST(I18nPStringTest, EqualityLooksUpTheOtherSidesTexts)
{
    struct Row
    {
        const char* name;
        std::vector<Pair> left;
        std::vector<Pair> right;
        bool equal;
    };
    const Row rows[] = {
        {"SamePairsOtherOrder", {{0, "A"}, {5, "B"}}, {{5, "B"}, {0, "A"}}, true},
        {"DifferentSize", {{0, "A"}}, {{0, "A"}, {5, "A"}}, false},
        {"DifferentText", {{0, "A"}, {5, "B"}}, {{0, "A"}, {5, "C"}}, false},
        {"FallbackText", {{0, "A"}, {31, "A"}}, {{0, "A"}, {5, "A"}}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withPairs(row.left) == withPairs(row.right), row.equal);
    }
}

TEST(I18nPStringTest, ConvertsEveryTextBetweenClientFormAndUtf8)
{
    I18nPString s("caf\xE9", 0);
    s.set("\x10\xE2\x82\xAC\xD0\x96", 6); // the euro sign and a Cyrillic letter, in the UTF-8 form
    s.toUtf8();
    expectPairs(s, {{0, "caf\xC3\xA9"}, {6, "\xE2\x82\xAC\xD0\x96"}});
    s.fromUtf8();
    expectPairs(s, {{0, "caf\xE9"}, {6, "\x10\xE2\x82\xAC\xD0\x96"}});

    I18nPString bad("ok\xFF\xFEtail", 0);
    bad.fromUtf8();
    expectPairs(bad, {{0, "ok"}});
}

TEST(I18nPStringTest, FromMessageOfTheNullIdLeavesTheBasePair)
{
    I18nPString s("stale", 4);
    s.fromMessage(clientLocaleTable(), CliMsgId());
    expectPairs(s, {{0, ""}});
}
}
