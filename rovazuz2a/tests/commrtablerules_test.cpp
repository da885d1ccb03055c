#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pinifile.h"
#include "rovazuz2a/commrtablerules.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
using Rules = CommRoutingTableRules;

std::vector<std::string> texts(const std::vector<PString>& list)
{
    std::vector<std::string> out;
    for (const PString& s : list)
        out.emplace_back(s.c_str());
    return out;
}

std::vector<PString> sourceList(const std::vector<std::string>& list)
{
    std::vector<PString> out;
    for (const std::string& s : list)
        out.emplace_back(s.c_str());
    return out;
}

// Unset texts read as "<unset>" so that they differ from empty ones.
std::vector<std::string> matchedTexts(const Rules::_MatchedTexts& matched)
{
    std::vector<std::string> out;
    for (int i = 0; i < matched.count; ++i)
        out.push_back(matched.begin[i] ? std::string(matched.begin[i], matched.end[i]) : "<unset>");
    return out;
}

class CommRoutingTableRulesTest : public ::testing::Test
{
protected:
    enum Decrypt
    {
        decryptFails,
        decryptSucceeds,
        decryptRaises,
    };

    CommLogCapture log;
    Decrypt decrypt = decryptSucceeds;
    std::vector<std::string> locations;
    Rules rules{[this](PString& out, const char* const* begin, const char* const* end, int count) {
                    if (decrypt == decryptRaises)
                        throw PInternalError("decryptor broke");
                    if (decrypt == decryptFails || count != 2)
                        return false;
                    out.assign("table.");
                    out.appendN(begin[1], end[1] - begin[1]);
                    return true;
                },
                [this](const PString& location) { locations.emplace_back(location.c_str()); }};

    void loadIni(const char* text)
    {
        PIniFile ini;
        ini.loadFromBuffer(text, strlen(text));
        rules.load(ini);
    }
};

TEST_F(CommRoutingTableRulesTest, RuleNameIsCutIntoPiecesAndQualifiers)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> pieces;
        const char* object;
        const char* channel;
    };
    const Row rows[] = {
        {"abc", {"abc"}, "", ""},
        {"*abc", {"", "abc"}, "", ""},
        {"ab*", {"ab", ""}, "", ""},
        {"a*b*c", {"a", "b", "c"}, "", ""},
        {"*", {"", ""}, "", ""},
        {"a**b", {"a", "b"}, "", ""},
        {"ip:*:*\\lobby*", {"ip:", ":", ""}, "lobby*", ""},
        {"srv\\obj\\ch\\x", {"srv"}, "obj", "ch\\x"},
        {"*\\\\chat", {"", ""}, "", "chat"},
    };
    for (const Row& row : rows) {
        CommRule rule;
        rule.name = row.name;
        rule.objectQualifier = "stale";
        rule.parse();
        EXPECT_EQ(texts(rule.maskPatterns), row.pieces) << row.name;
        EXPECT_STREQ(rule.objectQualifier.c_str(), row.object) << row.name;
        EXPECT_STREQ(rule.channelQualifier.c_str(), row.channel) << row.name;
    }
}

TEST_F(CommRoutingTableRulesTest, RuleMatch)
{
    struct Row
    {
        const char* what;
        const char* pattern;
        const char* ruleManager;
        const char* name;
        bool simple;
        const char* object;
        const char* channel;
        const char* manager;
        bool matches;
        std::vector<std::string> matched;
    };
    const Row rows[] = {
        {"two wildcards", "ip:*:*", "", "ip:10:20", false, nullptr, nullptr, nullptr, true, {"10", "20"}},
        {"last wildcard empty", "ip:*:*", "", "ip:10:", false, nullptr, nullptr, nullptr, false, {}},
        {"first wildcard empty", "ip:*:*", "", "ip::20", false, nullptr, nullptr, nullptr, true, {"", "20"}},
        {"middle at its first occurrence", "a*b*c", "", "axbybzc", false, nullptr, nullptr, nullptr, true,
         {"x", "ybz"}},
        {"star takes any name", "*", "", "x", false, nullptr, nullptr, nullptr, true, {"x"}},
        {"star needs a character", "*", "", "", false, nullptr, nullptr, nullptr, false, {}},
        {"trailing star needs a character", "ab*", "", "ab", false, nullptr, nullptr, nullptr, false, {}},
        {"exact name", "local", "", "local", false, nullptr, nullptr, nullptr, true, {}},
        {"exact name is case significant", "local", "", "Local", false, nullptr, nullptr, nullptr, false, {}},
        {"pieces overlap", "ab*ba", "", "aba", false, nullptr, nullptr, nullptr, false, {}},
        {"middle found inside the last piece", "a*b*bc", "", "axbc", false, nullptr, nullptr, nullptr, false, {}},
        {"object qualifier", "srv\\lob*", "", "srv", false, "LOBBY", nullptr, nullptr, true, {}},
        {"object qualifier fails", "srv\\lob*", "", "srv", false, "table", nullptr, nullptr, false, {}},
        {"null object skips the qualifier", "srv\\lob*", "", "srv", false, nullptr, nullptr, nullptr, true, {}},
        {"channel qualifier fails", "srv\\\\c?", "", "srv", false, nullptr, "cxx", nullptr, false, {}},
        {"manager must equal", "srv", "main", "srv", false, nullptr, nullptr, "Main", false, {}},
        {"manager equal", "srv", "main", "srv", false, nullptr, nullptr, "main", true, {}},
        {"rule without manager", "srv", "", "srv", false, nullptr, nullptr, "any", true, {}},
        {"name-only mode ignores the manager", "srv", "main", "srv", true, nullptr, nullptr, "other", true, {}},
        {"name-only mode skips qualified rules", "srv\\lobby", "", "srv", true, "lobby", nullptr, nullptr, false, {}},
    };
    for (const Row& row : rows) {
        CommRule rule;
        rule.name = row.pattern;
        rule.manager = row.ruleManager;
        rule.parse();
        Rules::_MatchedTexts matched;
        EXPECT_EQ(Rules::_ruleMatch2(matched, rule, row.name, row.simple, row.object, row.channel, row.manager),
                  row.matches)
            << row.what;
        if (row.matches && !row.matched.empty()) {
            EXPECT_EQ(matchedTexts(matched), row.matched) << row.what;
        }
    }
    EXPECT_FALSE(log.contains("faulty logic"));
}

TEST_F(CommRoutingTableRulesTest, RuleWithFourPiecesOnlyLogs)
{
    CommRule rule;
    rule.name = "a*b*c*d";
    rule.parse();
    Rules::_MatchedTexts matched;
    EXPECT_FALSE(Rules::_ruleMatch2(matched, rule, "abc", false, nullptr, nullptr, nullptr));
    EXPECT_FALSE(log.contains("faulty logic")); // too short: rejected before the count is looked at
    EXPECT_FALSE(Rules::_ruleMatch2(matched, rule, "axbxcxd", false, nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.has("faulty logic: _ruleMatch2 rule.maskPatterns.size(4)"));
}

TEST_F(CommRoutingTableRulesTest, Substitute)
{
    CommRule rule;
    rule.name = "ip:*:*";
    rule.parse();
    Rules::_MatchedTexts two;
    ASSERT_TRUE(Rules::_ruleMatch2(two, rule, "ip:10:20", false, nullptr, nullptr, nullptr));
    Rules::_MatchedTexts none;
    struct Row
    {
        const Rules::_MatchedTexts* matched;
        const char* pattern;
        const char* expected;
    };
    const Row rows[] = {
        {&two, "host$0:$1", "host10:20"}, {&two, "$$0", "$0"},    {&two, "a$xb", "axb"},
        {&two, "end$", "end"},            {&none, "h$0$1.", "h."}, {&two, "$2", "2"},
    };
    for (const Row& row : rows) {
        PString out("old");
        Rules::_substitute(out, *row.matched, row.pattern);
        EXPECT_STREQ(out.c_str(), row.expected) << row.pattern;
    }
}

TEST_F(CommRoutingTableRulesTest, IsAlias)
{
    rules.addNotAlias("local", "side");
    rules.addAlias("local", nullptr, nullptr);
    rules.addAlias("svc*", nullptr, "obj_$0");
    rules.addAlias("lob\\lobby*", nullptr, "never");
    struct Row
    {
        const char* server;
        const char* object;
        const char* manager;
        bool simple;
        bool alias;
        const char* out;
    };
    const Row rows[] = {
        {"local", "lobby", "main", false, true, "lobby"},
        {"local", "lobby", "side", false, false, ""},  // the not-alias rule wins
        {"local", "lobby", "side", true, true, "lobby"}, // name-only mode skips the not-alias rules
        {"svcchat", "x", nullptr, false, true, "obj_chat"},
        {"svcchat", "x", nullptr, true, true, "x"},
        {"lob", "lobby1", nullptr, false, true, "never"},
        {"lob", "lobby1", nullptr, true, false, ""},
        {"remote", "x", nullptr, false, false, ""},
    };
    for (const Row& row : rows) {
        PString out;
        EXPECT_EQ(rules._isAlias(row.server, row.object, "", row.manager, &out, row.simple), row.alias)
            << row.server << " " << (row.manager ? row.manager : "-") << " " << row.simple;
        EXPECT_STREQ(out.c_str(), row.out) << row.server;
    }
}

TEST_F(CommRoutingTableRulesTest, CommSectionRules)
{
    rules.addRule(CommRule{}); // replaced by the section
    loadIni("[comm]\n"
            "alias=local\n"
            "alias_main=srv* obj$0\n"
            "alias2=pub   redirected\n"
            "alias_x=mine\n"
            "notalias_main=srvx\n"
            "notalias=nope\n"
            "rule=broken\n"
            "Rule=ignored x\n"
            "rule=lobby* host1:3000  host2:3000\n"
            "performance=1\n");
    const char* lines[] = {
        "Alias 'local'",
        "Alias 'srv*' for manager main redirects to 'obj$0'",
        "Alias 'pub' redirects to 'redirected'",
        "Alias 'mine' for manager x",
        "Not alias 'srvx' for manager main",
        "Not alias 'nope'",
        "Rule 'broken' has no targets, ignored",
        "Rule is added: lobby*:",
        "   >host1:3000",
        "   >host2:3000",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.has(line)) << line;
    ASSERT_EQ(rules.aliasRules.size(), 4u);
    EXPECT_STREQ(rules.aliasRules[1].manager.c_str(), "main");
    EXPECT_STREQ(rules.aliasRules[1].targets.at(0).text.c_str(), "obj$0");
    EXPECT_TRUE(rules.aliasRules[0].targets.empty());
    ASSERT_EQ(rules.notAliasRules.size(), 2u);
    EXPECT_STREQ(rules.notAliasRules[0].manager.c_str(), "main");
    ASSERT_EQ(rules.routeRules.size(), 1u); // the malformed rule is skipped, the one after it read
    const CommRule& route = rules.routeRules[0];
    EXPECT_STREQ(route.name.c_str(), "lobby*");
    ASSERT_EQ(route.targets.size(), 2u);
    EXPECT_STREQ(route.targets[1].text.c_str(), "host2:3000");
    EXPECT_EQ(route.targets[1].weight, 0);
    EXPECT_EQ(texts(route.maskPatterns), (std::vector<std::string>{"lobby", ""}));

    loadIni("[restrictconnections]\ndebug=1\n"); // no comm section: the rules stay
    EXPECT_EQ(rules.routeRules.size(), 1u);
}

TEST_F(CommRoutingTableRulesTest, RouteRuleWordsAndLocations)
{
    CommRule rule;
    rule.name = "lobby";
    rule.targets = {{"h1", 5, "eu"}, {"h2", 7, ""}, {"h3", 1, "us"}};
    rules.addRule(rule);
    EXPECT_EQ(locations, (std::vector<std::string>{"eu", "us"}));
    EXPECT_TRUE(log.has("Rule is added: lobby:"));
    EXPECT_TRUE(log.has("   >h3"));
    EXPECT_EQ(rules.routeRules.back().targets[0].weight, 5);
}

TEST_F(CommRoutingTableRulesTest, AddRestriction)
{
    enum Added
    {
        none,
        rule,
        defaultRule
    };
    struct Row
    {
        const char* key;
        const char* value;
        Added added;
        std::vector<const char*> parts; // server, object, channel, then forward server, object, channel
        uint32_t flags;
        const char* source;
        std::vector<std::string> lines;
    };
    const uint32_t any = Rules::flagAny;
    const Row rows[] = {
        {"lobby", "allow", defaultRule, {"lobby", "*", "*", "", "", ""}, 1 | any, "",
         {"New default rule added:  'lobby'='allow'", "To 'lobby'/'*'/'*' access allowed for any address"}},
        {" lobby/*\t", " src*;allow ", rule, {"lobby", "*", "*", "", "", ""}, 1 | any, "src*",
         {"New rule added:  'lobby/*'='src*;allow'", "To 'lobby'/'*'/'*' access allowed for any source address src*"}},
        {"a/b/c/d", "deny", defaultRule, {"a", "b", "c/d", "", "", ""}, 2 | any, "",
         {"To 'a'/'b'/'c/d' access denied for any address"}},
        {"a**", "allow", none, {}, 0, "", {"Incorrect pattern 'a**', ignored"}},
        {"x/*?", "allow", none, {}, 0, "", {"Incorrect pattern '*?', ignored"}},
        {"?*", "allow", defaultRule, {"?*", "*", "*", "", "", ""}, 1 | any, "", {}},
        {"k", "src*; deny last", rule, {"k", "*", "*", "", "", ""}, 2 | Rules::flagLast, "src*",
         {"To 'k'/'*'/'*' access denied for last source address src*"}},
        {"k", "src*;allowed", rule, {"k", "*", "*", "", "", ""}, 1 | any, "src*", {}},
        {"k", "10.* ;ROUTEDENY First", rule, {"k", "*", "*", "", "", ""}, 4 | Rules::flagFirst, "10.*",
         {"To 'k'/'*'/'*' route denied for first source address 10.*"}},
        {"k", "a;routeallow anyway", rule, {"k", "*", "*", "", "", ""}, 3 | any, "a",
         {"To 'k'/'*'/'*' route allowed for any source address a"}},
        {"k", "allow extra words", defaultRule, {"k", "*", "*", "", "", ""}, 1 | any, "",
         {"Unknown parameter 'extra words' for default rule, ignored", "To 'k'/'*'/'*' access allowed for any address"}},
        {"k", "src;bogus last", none, {}, 0, "",
         {"New rule added:  'k'='src;bogus last'", "Unknown rule 'bogus last', ignored"}},
        {"s*/o*", "forward dst/x$0", defaultRule, {"s*", "o*", "*", "dst", "x$0", ""}, 5 | any, "",
         {"To 's*'/'o*'/'*' forward for any  to 'dst'/'x$0'/''address"}},
        {"s*/o*", "src;forward $0/$0 last", rule, {"s*", "o*", "*", "$0", "$0", ""}, 5 | Rules::flagLast, "src",
         {"To 's*'/'o*'/'*' forward for last  to '$0'/'$0'/''source address src"}},
        {"s*/o*", "forward dst/$1", none, {}, 0, "", {"Incorrect forward rule 'dst/$1'"}},
        {"s*x*", "forward $2", none, {}, 0, "", {"Incorrect forward rule '$2'"}},
        {"s*x*", "forward $1$$/a/b/c$", defaultRule, {"s*x*", "*", "*", "$1$$", "a", "b/c$"}, 5 | any, "", {}},
        {"k", "src;forward", none, {}, 0, "", {"Incorrect forward rule ''"}},
        {"k", "forward $F", defaultRule, {"k", "*", "*", "$F", "", ""}, 5 | any, "", {}},
        {"*a*b*c*d*e*f*g*h*i*j", "forward $9", none, {}, 0, "", {"Incorrect forward rule '$9'"}},
    };
    for (const Row& row : rows) {
        CommLogCapture rowLog;
        std::vector<Rules::_RestrictionRule> list;
        std::vector<Rules::_RestrictionDefault> defaults;
        Rules::_addRestriction(list, defaults, row.key, row.value);
        std::string what = std::string(row.key) + "=" + row.value;
        EXPECT_EQ(list.size(), row.added == rule ? 1u : 0u) << what;
        EXPECT_EQ(defaults.size(), row.added == defaultRule ? 1u : 0u) << what;
        for (const std::string& line : row.lines)
            EXPECT_TRUE(rowLog.has(line)) << what << "\nmissing: " << line << "\nlog:\n" << rowLog.text();
        if (row.added == none)
            continue;
        const Rules::_RestrictionDefault& added = row.added == rule ? list[0] : defaults[0];
        const PString* parts[] = {&added.server,        &added.object,        &added.channel,
                                  &added.forwardServer, &added.forwardObject, &added.forwardChannel};
        for (int i = 0; i < 6; ++i)
            EXPECT_STREQ(parts[i]->c_str(), row.parts[i]) << what << " part " << i;
        EXPECT_EQ(added.flags, row.flags) << what;
        if (row.added == rule) {
            EXPECT_STREQ(list[0].source.c_str(), row.source) << what;
        }
    }
}

TEST_F(CommRoutingTableRulesTest, RestrictionPatternMatch)
{
    struct Row
    {
        const char* pattern;
        const char* text;
        bool matches;
        std::vector<std::string> matched;
    };
    const Row rows[] = {
        {"lobby", "lobby", true, {}},
        {"lobby", "Lobby", false, {}},
        {"*", "", true, {"<unset>"}},
        {"*", "abc", true, {"abc"}},
        {"s*", "srv", true, {"rv"}},
        {"a*b", "axxb", true, {"xx"}},
        {"a*b", "axbxb", false, {}}, // the first 'b' stops the '*', no second try
        {"a*bc", "abbc", false, {}},
        {"t?b*", "tab", true, {"a", "<unset>"}},
        {"ab?", "ab", true, {"<unset>"}},
        {"ab?c", "ab", false, {}},
        {"a?", "abc", false, {}},
        {"?*", "x", true, {"x", "<unset>"}},
        {"*.*", "a.b.c", true, {"a", "b.c"}},
        {"??????????", "0123456789", true, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"???????????", "0123456789A", false, {}},
    };
    for (const Row& row : rows) {
        Rules::_MatchedTexts matched;
        EXPECT_EQ(Rules::_restrictionPatternMatch(row.pattern, row.text, matched), row.matches)
            << row.pattern << " ~ " << row.text;
        if (row.matches) {
            EXPECT_EQ(matchedTexts(matched), row.matched) << row.pattern << " ~ " << row.text;
        }
    }
}

TEST_F(CommRoutingTableRulesTest, MatchersStayLinearOnHostileNames)
{
    // Each pair would take exponential time with a matcher that retries every split.
    std::string longA(20000, 'a');
    std::string stars;
    for (int i = 0; i < 40; ++i)
        stars += "*a";
    Rules::_RestrictionRule source;
    source.source = (stars + "*b").c_str();
    source.flags = Rules::flagAny;
    EXPECT_EQ(source.matchSource({PString(longA.c_str())}), -1);
    EXPECT_EQ(source.matchSource({PString((longA + "b").c_str())}), 0);

    Rules::_MatchedTexts matched;
    EXPECT_FALSE(Rules::_restrictionPatternMatch("*a*a*a*a*a*a*a*a*a*b", longA.c_str(), matched));
    EXPECT_TRUE(Rules::_restrictionPatternMatch("*a*a*a*a*a*a*a*a*a*b", (longA + "b").c_str(), matched));
    EXPECT_EQ(matched.count, 10);

    CommRule rule;
    rule.name = "a*aab*ab";
    rule.parse();
    std::string name = "a" + longA + "b";
    EXPECT_FALSE(Rules::_ruleMatch2(matched, rule, name.c_str(), false, nullptr, nullptr, nullptr));
    name = "a" + longA + "aabxab";
    EXPECT_TRUE(Rules::_ruleMatch2(matched, rule, name.c_str(), false, nullptr, nullptr, nullptr));
    EXPECT_EQ(matchedTexts(matched), (std::vector<std::string>{longA, "x"}));
}

TEST_F(CommRoutingTableRulesTest, MatchSource)
{
    struct Row
    {
        uint32_t flag;
        const char* pattern;
        std::vector<std::string> sources;
        int chosen;
    };
    const Row rows[] = {
        {Rules::flagFirst, "A*", {"A1", "B", "C"}, 0},
        {Rules::flagLast, "A*", {"A1", "B", "C"}, -1},
        {Rules::flagAny, "A*", {"A1", "B", "C"}, 0},
        {Rules::flagLast, "c", {"A1", "B", "C"}, 2},
        {Rules::flagFirst, "b", {"A1", "B", "C"}, -1},
        {Rules::flagAny, "?", {"A1", "B", "C"}, 1},
        {Rules::flagAny, "*", {}, -1},
    };
    for (const Row& row : rows) {
        Rules::_RestrictionRule rule;
        rule.source = row.pattern;
        rule.flags = Rules::kindAllow | row.flag;
        EXPECT_EQ(rule.matchSource(sourceList(row.sources)), row.chosen) << row.pattern << " " << row.flag;
    }
}

TEST_F(CommRoutingTableRulesTest, ExpandForward)
{
    Rules::_MatchedTexts matched;
    ASSERT_TRUE(Rules::_restrictionPatternMatch("*.?*", "ab.cd", matched)); // "ab", "c", "d"
    Rules::_MatchedTexts unset;
    ASSERT_TRUE(Rules::_restrictionPatternMatch("x*", "x", unset));
    struct Row
    {
        const Rules::_MatchedTexts* matched;
        const char* pattern;
        bool built;
        const char* expected;
    };
    const Row rows[] = {
        {&matched, "$0-$1-$2", true, "ab-c-d"},
        {&matched, "$$0$3$", true, "$03"},
        {&unset, "p$0q", true, "pq"},
        {&matched, "pre$Fpost", false, ""},
    };
    decrypt = decryptFails;
    for (const Row& row : rows) {
        PString out;
        EXPECT_EQ(rules._expandForward(out, *row.matched, row.pattern), row.built) << row.pattern;
        if (row.built) {
            EXPECT_STREQ(out.c_str(), row.expected) << row.pattern;
        }
    }
    // The decrypted name replaces what came before $F; the rest of the template follows it.
    Rules::_MatchedTexts two;
    ASSERT_TRUE(Rules::_restrictionPatternMatch("t*.*", "tbl.NAME", two));
    decrypt = decryptSucceeds;
    PString out;
    EXPECT_TRUE(rules._expandForward(out, two, "pre$F.x"));
    EXPECT_STREQ(out.c_str(), "table.NAME.x");
}

// One decision per row: the outcome, the log line, and the debug level from which it is written.
TEST_F(CommRoutingTableRulesTest, Decisions)
{
    struct Row
    {
        const char* what;
        const char* key;
        const char* value;
        const char* server;
        bool allowed;
        int level;
        std::string line;
        const char* newTarget; // "server/object/channel" after a forward
    };
    const std::string src = "'10.0.0.1' (0-1)";
    const Row rows[] = {
        {"remote routeallow", "srv", "10.*;routeallow", "srv", true, 2,
         "Allowed routing from " + src + " to remote 'srv'/'obj'/'ch' according to 'srv'='10.*;routeallow'", nullptr},
        {"remote routedeny", "srv", "10.*;routedeny", "srv", false, 1,
         "Denied routing from " + src + " to remote 'srv'/'obj'/'ch' according to 'srv'='10.*;routedeny'", nullptr},
        {"remote allow", "srv", "10.*;allow", "srv", true, 2,
         "No rule for remote " + src + " to remote 'srv'/'obj'/'ch' according to 'srv'='10.*;allow', continue",
         nullptr},
        {"remote deny", "srv", "10.*;deny", "srv", true, 2,
         "No rule for remote " + src + " to remote 'srv'/'obj'/'ch' according to 'srv'='10.*;deny', continue",
         nullptr},
        {"local allow", "local", "10.*;allow", "local", true, 2,
         "Allowed from " + src + " to local 'local'/'obj'/'ch' according to 'local'='10.*;allow'", nullptr},
        {"local deny", "local", "10.*;deny", "local", false, 1,
         "Denied from " + src + " to local 'local'/'obj'/'ch' according to 'local'='10.*;deny'", nullptr},
        {"local routeallow", "local", "10.*;routeallow", "local", true, 2,
         "No rule for " + src + " to local 'local'/'obj'/'ch' according to 'local'='10.*;routeallow', continue",
         nullptr},
        {"local routedeny", "local", "10.*;routedeny", "local", true, 2,
         "No rule for " + src + " to local 'local'/'obj'/'ch' according to 'local'='10.*;routedeny', continue",
         nullptr},
        {"remote forward", "s*/o*", "10.*;forward dst/x$0", "srv", true, 2,
         "From " + src + " to remote 'srv'/'obj'/'ch' according to 's*/o*'='10.*;forward dst/x$0' forwarded to "
                         "'dst'/'xbj'/''",
         "dst/xbj/"},
        {"remote forward failed", "s*/o*", "10.*;forward $F", "srv", false, 1,
         "From " + src + " to remote 'srv'/'obj'/'ch' according to 's*/o*'='10.*;forward $F' forward failed",
         nullptr},
        {"local forward", "l*", "10.*;forward $0/o/c", "local", true, 2,
         "From " + src + " to local 'local'/'obj'/'ch' according to 'l*'='10.*;forward $0/o/c' forwarded to "
                         "'ocal'/'o'/'c'",
         "ocal/o/c"},
        {"local forward failed", "l*", "10.*;forward $F", "local", false, 1,
         "From " + src + " to local 'local'/'obj'/'ch' according to 'l*'='10.*;forward $F' forward failed", nullptr},
        {"default remote routeallow", "srv", "routeallow", "srv", true, 2,
         "Allowed route to remote 'srv'/'obj'/'ch' according to default 'srv'='routeallow'", nullptr},
        {"default remote routedeny", "srv", "routedeny", "srv", false, 1,
         "Denied route to remote 'srv'/'obj'/'ch' according to default 'srv'='routedeny'", nullptr},
        {"default remote allow", "srv", "allow", "srv", true, 2,
         "No default rule for route to remote 'srv'/'obj'/'ch' according to 'srv'='allow', continue", nullptr},
        {"default local allow", "local", "allow", "local", true, 2,
         "Allowed to local 'local'/'obj'/'ch' according to default 'local'='allow'", nullptr},
        {"default local deny", "local", "deny", "local", false, 1,
         "Denied to local 'local'/'obj'/'ch' according to default 'local'='deny'", nullptr},
        {"default local routedeny", "local", "routedeny", "local", true, 2,
         "No default rule to local 'local'/'obj'/'ch' according to 'local'='routedeny', continue", nullptr},
        {"default remote forward", "srv/o*", "forward t/$0", "srv", true, 2,
         "To remote 'srv'/'obj'/'ch' according to 'srv/o*'='forward t/$0' forwarded to 't'/'bj'/''", "t/bj/"},
        {"default remote forward failed", "srv", "forward $F", "srv", false, 1,
         "To remote 'srv'/'obj'/'ch' according to 'srv'='forward $F' forward failed", nullptr},
        {"default local forward", "local", "forward a/b/c", "local", true, 2,
         "To local 'local'/'obj'/'ch' according to 'local'='forward a/b/c' forwarded to 'a'/'b'/'c'", "a/b/c"},
        {"default local forward failed", "local", "forward $F", "local", false, 1,
         "To local 'local'/'obj'/'ch' according to 'local'='forward $F' forward failed", nullptr},
        {"nothing applies", "other", "deny", "srv", true, 2, "No restrictions found, allowed by default", nullptr},
    };
    rules.addAlias("local", nullptr, nullptr);
    decrypt = decryptFails;
    for (const Row& row : rows) {
        std::vector<Rules::_RestrictionRule> list;
        std::vector<Rules::_RestrictionDefault> defaults;
        Rules::_addRestriction(list, defaults, row.key, row.value);
        ASSERT_EQ(list.size() + defaults.size(), 1u) << row.what;
        for (int debug : {row.level - 1, row.level}) {
            CommLogCapture rowLog;
            PString server(row.server), object("obj"), channel("ch");
            EXPECT_EQ(rules._checkRestrictions(list, defaults, server, object, channel, {PString("10.0.0.1")},
                                               nullptr, debug),
                      row.allowed)
                << row.what;
            EXPECT_EQ(rowLog.has(row.line), debug == row.level) << row.what << " at debug " << debug << "\n"
                                                                 << rowLog.text();
            std::string target = std::string(server.c_str()) + "/" + object.c_str() + "/" + channel.c_str();
            EXPECT_EQ(target, row.newTarget ? row.newTarget : std::string(row.server) + "/obj/ch") << row.what;
        }
    }
}

TEST_F(CommRoutingTableRulesTest, TraceAtDebugThree)
{
    loadIni("[restrictconnections]\n"
            "debug=3\n"
            "srv=192.*;deny\n"
            "s*=10.*;allow first\n"
            "srv=routeallow\n");
    PString server("srv"), object("lobby"), channel("");
    uint32_t denied = 0;
    EXPECT_TRUE(rules.checkConnectionRestrictions(server, object, channel,
                                                  {PString("10.0.0.1"), PString("10.0.0.2")}, "main", &denied));
    EXPECT_EQ(denied, 0u);
    const char* lines[] = {
        "Check restrictions for remote 'srv'/'lobby'/'",
        "Source address #0: '10.0.0.1'",
        "Source address #1: '10.0.0.2'",
        "Rule #0 ('srv'='192.*;deny') matched, check for source address",
        "Source address doesn't match, continue",
        "Rule #1 ('s*'='10.*;allow first') matched, check for source address",
        "No rule for remote '10.0.0.1' (0-2) to remote 'srv'/'lobby'/'' according to 's*'='10.*;allow first', "
        "continue",
        "Default rule #0 ('srv'='routeallow') matched",
        "Allowed route to remote 'srv'/'lobby'/'' according to default 'srv'='routeallow'",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.has(line)) << line << "\n" << log.text();
}

TEST_F(CommRoutingTableRulesTest, ForwardSwitchAndDecryptedTarget)
{
    loadIni("[restrictconnections]\n"
            "forwardenabled=0\n"
            "t*.*=forward $F/o\n");
    PString server("tbl.QUJD"), object("x"), channel("y");
    EXPECT_TRUE(rules.checkConnectionRestrictions(server, object, channel, {}, nullptr, nullptr));
    EXPECT_STREQ(server.c_str(), "tbl.QUJD"); // switched off: allowed unchanged
    EXPECT_TRUE(log.has("Restrictions connection debug=0, test=0, forward=0"));

    rules.forwardEnabled = 1;
    EXPECT_TRUE(rules.checkConnectionRestrictions(server, object, channel, {}, nullptr, nullptr));
    EXPECT_STREQ(server.c_str(), "table.QUJD");
    EXPECT_STREQ(object.c_str(), "o");
    EXPECT_STREQ(channel.c_str(), "");
}

TEST_F(CommRoutingTableRulesTest, DenialsAreCountedAndTestModeServes)
{
    struct Row
    {
        const char* what;
        const char* ini;
        bool subscription;
        Decrypt decrypt;
        bool allowed;
        uint32_t denied;
        const char* line;
    };
    const Row rows[] = {
        {"connection denied", "[restrictconnections]\nsrv=routedeny\n", false, decryptSucceeds, false, 1, nullptr},
        {"test mode serves a denial", "[restrictconnections]\ntest=1\nsrv=routedeny\n", false, decryptSucceeds, true,
         1, "Restrictions connection debug=0, test=1, forward=1"},
        {"connection allowed", "[restrictconnections]\nsrv=routeallow\n", false, decryptSucceeds, true, 0, nullptr},
        {"subscription denied", "[restrictsubscription]\nsrv=routedeny\n", true, decryptSucceeds, false, 1,
         "Restrictions for subscriptions:"},
        {"subscription test mode", "[restrictsubscription]\ntest=x1\nsrv=routedeny\n", true, decryptSucceeds, true, 1,
         "Restrictions subscription debug=0, test=1"},
        {"connection rules do not apply to subscriptions", "[restrictconnections]\nsrv=routedeny\n", true,
         decryptSucceeds, true, 0, nullptr},
        {"a failing check denies", "[restrictconnections]\nsrv=forward $F\n", false, decryptRaises, false, 1,
         "_checkRestrictions: error 'decryptor broke'"},
        {"a failing check in test mode", "[restrictsubscription]\ntest=1\nsrv=forward $F\n", true, decryptRaises,
         true, 1, "_checkRestrictions: error 'decryptor broke'"},
    };
    for (const Row& row : rows) {
        Rules fresh([&row](PString&, const char* const*, const char* const*, int) -> bool {
            if (row.decrypt == decryptRaises)
                throw PInternalError("decryptor broke");
            return false;
        }, nullptr);
        PIniFile ini;
        ini.loadFromBuffer(row.ini, strlen(row.ini));
        CommLogCapture rowLog;
        fresh.load(ini);
        PString server("srv"), object("o"), channel("c");
        uint32_t denied = 0;
        bool allowed = row.subscription
                           ? fresh.checkSubscriptionRestrictions(server, object, channel, {PString("a")}, &denied)
                           : fresh.checkConnectionRestrictions(server, object, channel, {PString("a")}, "m", &denied);
        EXPECT_EQ(allowed, row.allowed) << row.what;
        EXPECT_EQ(denied, row.denied) << row.what;
        if (row.line) {
            EXPECT_TRUE(rowLog.has(row.line)) << row.what << "\n" << rowLog.text();
        }
    }
}

TEST_F(CommRoutingTableRulesTest, SubscriptionsIgnoreTheManagerOfAliasRules)
{
    rules.addAlias("srv", "main", nullptr);
    loadIni("[restrictsubscription]\nsrv=deny\n[restrictconnections]\nsrv=deny\n");
    PString server("srv"), object("o"), channel("c");
    // Local for every subscription; for connections only through the manager "main".
    EXPECT_FALSE(rules.checkSubscriptionRestrictions(server, object, channel, {}, nullptr));
    EXPECT_TRUE(rules.checkConnectionRestrictions(server, object, channel, {}, "other", nullptr));
    EXPECT_FALSE(rules.checkConnectionRestrictions(server, object, channel, {}, "main", nullptr));
}

TEST_F(CommRoutingTableRulesTest, RestrictionSections)
{
    loadIni("[RestrictConnections]\n"
            "Debug=x10\n"
            "TEST=0\n"
            "ForwardEnabled=1\n"
            "lobby=allow\n"
            "a**=deny\n"
            "bad=src;nothing\n"
            "table/*/chat=10.*;deny last\n"
            "[restrictsubscription]\n"
            "debug=2\n"
            "forwardenabled=allow\n");
    EXPECT_EQ(rules.connDebug, 16);
    EXPECT_TRUE(log.has("Restrictions for connections:"));
    EXPECT_TRUE(log.has("Restrictions connection debug=16, test=0, forward=1"));
    EXPECT_TRUE(log.has("Incorrect pattern 'a**', ignored"));
    EXPECT_TRUE(log.has("Unknown rule 'nothing', ignored"));
    ASSERT_EQ(rules.connDefaults.size(), 1u);
    ASSERT_EQ(rules.connRules.size(), 1u);
    EXPECT_STREQ(rules.connRules[0].channel.c_str(), "chat");
    // In the subscription section "forwardenabled" is an ordinary key.
    EXPECT_EQ(rules.subscrDebug, 2);
    ASSERT_EQ(rules.subscrDefaults.size(), 1u);
    EXPECT_STREQ(rules.subscrDefaults[0].server.c_str(), "forwardenabled");

    loadIni("[restrictconnections]\n"); // a present section replaces, an absent one keeps
    EXPECT_TRUE(rules.connDefaults.empty());
    EXPECT_EQ(rules.connDebug, 0);
    EXPECT_EQ(rules.subscrDefaults.size(), 1u);
}

TEST_F(CommRoutingTableRulesTest, LogOfAnImpossibleKindAsserts)
{
    Rules::_RestrictionDefault rule;
    rule.flags = 6;
    EXPECT_THROW(rule.log("address"), PAssert);
}
}
