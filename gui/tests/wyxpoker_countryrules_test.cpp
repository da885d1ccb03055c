#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/commclientprocessor.h"
#include "gui/lobbylistitems.h"
#include "gui/phonecountrytable.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useraccount.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
using PhoneEntries = std::vector<std::pair<std::string, std::vector<std::string>>>;

CommMsgBody phoneTableBody(const PhoneEntries& entries)
{
    CommMsgBody table;
    table.composeUINT32(static_cast<uint32_t>(entries.size()));
    for (const auto& [country, prefixes] : entries) {
        table.composeString(country.c_str()).composeUINT32(static_cast<uint32_t>(prefixes.size()));
        for (const std::string& prefix : prefixes)
            table.composeString(prefix.c_str());
    }
    return table;
}

// The tail of a log-in reply: the nested table, then the fields that follow it.
CommMsgBody replyWithTable(const CommMsgBody& table)
{
    CommMsgBody reply;
    reply.composeMsgBody(table).composeBOOL(true);
    return reply;
}

void readTable(PhoneCountryTable& target, const CommMsgBody& reply)
{
    CommMsgParser parser(reply);
    target.read(parser);
}

std::vector<std::string> countriesOf(const PhoneCountryTable& table)
{
    std::vector<std::string> out;
    for (const PhoneCountryTable::Entry& entry : table.getEntries())
        out.emplace_back(entry.country.c_str());
    return out;
}

TEST(PhoneCountryTableTest, TheTableIsSortedByCountryCodeAndTheReplyReadOnAfterIt)
{
    PhoneCountryTable table;
    const CommMsgBody reply = replyWithTable(phoneTableBody({{"GB", {"qa_"}}, {"AT", {}}, {"DE", {"x", "y"}}}));
    CommMsgParser parser(reply);
    table.read(parser);
    bool next = false;
    parser.parseBOOL(next);
    EXPECT_TRUE(next);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(countriesOf(table), (std::vector<std::string>{"AT", "DE", "GB"}));
    ASSERT_EQ(table.getEntries()[1].prefixes.size(), 2u);
    EXPECT_STREQ(table.getEntries()[1].prefixes[1].c_str(), "y");
}

TEST(PhoneCountryTableTest, NamesAreAllowedByCountryAndPrefix)
{
    PhoneCountryTable table;
    readTable(table, replyWithTable(phoneTableBody({{"GB", {"qa_"}}, {"DE", {}}, {"NL", {"Beta", "ALPHA"}}})));
    const struct
    {
        const char* name;
        const char* user;
        const char* country;
        bool allowed;
    } cases[] = {
        {"prefix in another letter case", "QA_Tester", "GB", true},
        {"name without the prefix", "tester", "GB", false},
        {"name shorter than the prefix", "qa", "GB", false},
        {"country not in the table", "QA_Tester", "FR", false},
        {"no country", "QA_Tester", "", false},
        {"country without prefixes: every user", "anyone", "DE", true},
        {"second prefix of the list", "alphaone", "NL", true},
        {"first prefix of the list", "BETAtwo", "NL", true},
        {"neither prefix", "gamma", "NL", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.isNameAllowed(c.user, c.country), c.allowed) << c.name;
}

TEST(PhoneCountryTableTest, AReplyWithoutTheTableOrWithADamagedOneKeepsThePreviousTable)
{
    PhoneCountryTable table;
    readTable(table, replyWithTable(phoneTableBody({{"GB", {}}})));

    readTable(table, CommMsgBody());
    EXPECT_EQ(countriesOf(table), std::vector<std::string>{"GB"}) << "the reply ended before the table";

    CommMsgBody shortTable;
    shortTable.composeUINT32(2).composeString("DE").composeUINT32(0);
    EXPECT_THROW(readTable(table, replyWithTable(shortTable)), PParserError);
    EXPECT_EQ(countriesOf(table), std::vector<std::string>{"GB"}) << "a count past the entries";

    CommMsgBody forgedPrefixes;
    forgedPrefixes.composeUINT32(1).composeString("DE").composeUINT32(0xFFFFFFFF).composeString("a");
    EXPECT_THROW(readTable(table, replyWithTable(forgedPrefixes)), PParserError);
    EXPECT_EQ(countriesOf(table), std::vector<std::string>{"GB"}) << "a prefix count past the prefixes";

    readTable(table, replyWithTable(phoneTableBody({})));
    EXPECT_TRUE(table.getEntries().empty()) << "an empty table replaces the old one";
}

// The module logged in as a user of a country, with a phone table and the account words given.
class PhoneFeatureTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->createConnectionPoolHolder(transport);
        CommMsgBody reply = replyWithTable(phoneTableBody({{"GB", {"qa_"}}, {"DE", {}}}));
        CommMsgParser parser(reply);
        module->readPhoneCountryTable(parser);
    }
    void TearDown() override
    {
        currentUserAccount.country = "";
        AppModuleTest::TearDown();
    }
    void logIn(const char* name, const char* country, uint32_t state)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = name;
        credentials.password = "s3cret";
        module->setAuth(credentials);
        currentUserAccount.country = country;
        if (state > 0)
            module->confirmAuth(nullptr, state, false);
    }
    CliConnTestInterface transport;
};

TEST_F(PhoneFeatureTest, TheModuleAnswersFromItsTable)
{
    EXPECT_TRUE(module->isNameAllowedInCountry("qa_x", "GB"));
    EXPECT_FALSE(module->isNameAllowedInCountry("tester", "GB"));
    EXPECT_TRUE(module->isNameAllowedInCountry("tester", "DE"));
    EXPECT_FALSE(module->isNameAllowedInCountry("tester", "FR"));
}

TEST_F(PhoneFeatureTest, ThePhoneFeatureNeedsALoggedInUserAllowedInTheCountry)
{
    logIn("QA_Tester", "GB", 0);
    EXPECT_FALSE(module->isPhoneFeatureOn()) << "not logged in";
    module->confirmAuth(nullptr, 1, false);
    EXPECT_TRUE(module->isPhoneFeatureOn());
    currentUserAccount.country = "FR";
    EXPECT_FALSE(module->isPhoneFeatureOn()) << "a country not in the table";
}

TEST_F(PhoneFeatureTest, TheNameOutsideThePrefixesHasNoPhoneFeature)
{
    logIn("tester", "GB", 1);
    EXPECT_FALSE(module->isPhoneFeatureOn());
}

TEST_F(PhoneFeatureTest, TheLogInOptionNeedsTheStateTheNameAndOneAccountCondition)
{
    const struct
    {
        const char* name;
        uint32_t state;
        const char* user;
        bool replyFlag2;
        uint64_t word2;
        uint32_t word3;
        bool on;
    } cases[] = {
        {"not logged in", 0, "QA_Tester", true, 0, 0, false},
        {"limited state", 3, "QA_Tester", true, 0, 0, false},
        {"the reply's second flag", 1, "QA_Tester", true, 0, 0, true},
        {"W2 bit 30", 1, "QA_Tester", false, 1ull << 30, 0, true},
        {"W3 bit 0", 2, "QA_Tester", false, 0, 1, true},
        {"no account condition", 1, "QA_Tester", false, ~(1ull << 30), ~1u, false},
        {"name outside the prefixes", 1, "tester", true, 1ull << 30, 1, false},
        {"restricted state", 4, "QA_Tester", true, 0, 0, true},
    };
    for (const auto& c : cases) {
        module->clearAuth(nullptr, 0);
        logIn(c.user, "GB", c.state);
        module->setLogInReplyFlags(!c.replyFlag2, c.replyFlag2);
        module->setUserFlags(c.word2);
        module->setAccountWord3(c.word3);
        EXPECT_EQ(module->isPhoneLoginOptionOn(), c.on) << c.name;
    }
}

TEST_F(PhoneFeatureTest, TheLogInReplyFlagsAreFalseUntilSet)
{
    EXPECT_FALSE(module->getLogInReplyFlag1());
    EXPECT_FALSE(module->getLogInReplyFlag2());
    module->setLogInReplyFlags(true, false);
    EXPECT_TRUE(module->getLogInReplyFlag1());
    EXPECT_FALSE(module->getLogInReplyFlag2());
}

// Rows of the three kinds with their options from user.ini.
class LobbyItemVisibilityTest : public AppModuleTest
{
protected:
    static constexpr uint64_t published = LobbyListItemRestriction::publishedMask;

    void startWith(const char* userIni)
    {
        start(userIni);
        module->loadUserOptions();
    }
    void TearDown() override
    {
        currentUserAccount.country = "";
        AppModuleTest::TearDown();
    }
    template <class Item>
    static Item item(uint64_t flags, std::vector<PString> countries, bool deny)
    {
        Item row;
        row.publicationFlags = flags;
        row.countries = std::move(countries);
        row.countryDeny = deny;
        return row;
    }
    // The three tests with the lobby's arguments (filter on, no override).
    std::vector<bool> listed(uint64_t flags, std::vector<PString> countries, bool deny)
    {
        return {module->isTableItemVisible(item<TableListItem>(flags, countries, deny), true, false),
                module->isPoolItemVisible(item<VezovListItem>(flags, countries, deny), true),
                module->isTournItemVisible(item<TournListItem>(flags, countries, deny), true)};
    }
};

TEST_F(LobbyItemVisibilityTest, TheCountryRuleDecidesForEveryKindOfRow)
{
    startWith(nullptr);
    const std::vector<bool> all{true, true, true};
    const std::vector<bool> none{false, false, false};
    const struct
    {
        const char* name;
        const char* country;
        uint64_t flags;
        std::vector<PString> list;
        bool deny;
        std::vector<bool> shown;
    } cases[] = {
        {"no country, deny list naming nothing", "", published, {"DE", "FR"}, true, all},
        {"no country, allow list", "", published, {"DE"}, false, all},
        {"deny list, country in another case", "fr", published, {"DE", "FR"}, true, none},
        {"deny list, country not in it", "GB", published, {"DE", "FR"}, true, all},
        {"allow list, country not in it", "GB", published, {"DE"}, false, none},
        {"allow list, country in another case", "de", published, {"DE"}, false, all},
        {"empty list", "GB", published, {}, false, all},
        {"empty deny list", "GB", published, {}, true, all},
        {"bit 41 clear", "", 0x1, {}, false, none},
        {"bit 0 clear", "", 0x20000000000ull, {}, false, none},
        {"other bits do not publish", "", ~published, {}, false, none},
        {"every bit set", "", ~0ull, {}, false, all},
    };
    for (const auto& c : cases) {
        currentUserAccount.country = c.country;
        EXPECT_EQ(listed(c.flags, c.list, c.deny), c.shown) << c.name;
    }
}

TEST_F(LobbyItemVisibilityTest, WithoutTheFilterOrItsOptionTheCountryListIsNotRead)
{
    startWith("[VizuOption]\nHideCrRingGames=0\n");
    currentUserAccount.country = "GB";
    // Cash tables and pools follow HideCrRingGames (off), tournaments HideCrTourn (on by default).
    EXPECT_EQ(listed(published, {"GB"}, true), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(module->isTournItemVisible(item<TournListItem>(published, {"GB"}, true), false)) << "filter off";
    EXPECT_TRUE(module->isTableItemVisible(item<TableListItem>(published, {"GB"}, true), true, true))
        << "override does not stand for the filter";
}

TEST_F(LobbyItemVisibilityTest, TheTournamentOptionLeavesCashTablesFiltered)
{
    startWith("[VizuOption]\nHideCrTourn=0\n");
    currentUserAccount.country = "GB";
    EXPECT_EQ(listed(published, {"GB"}, true), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(module->isTableItemVisible(item<TableListItem>(published, {"GB"}, true), false, true))
        << "the home clubs' lists: filter off";
}

TEST_F(LobbyItemVisibilityTest, HomeClubListsStillNeedBothPublicationBits)
{
    startWith(nullptr);
    EXPECT_FALSE(module->isTableItemVisible(item<TableListItem>(0x1, {}, false), false, true));
    EXPECT_TRUE(module->isTableItemVisible(item<TableListItem>(published, {}, false), false, true));
}

TEST_F(LobbyItemVisibilityTest, WhileOnlyMarkedTablesAreListedAnUnmarkedOneNeedsTheOverride)
{
    startWith(nullptr);
    AppModule::getLobbyModule().storeClientFeatures(0, 1ull << 13);
    TableListItem table = item<TableListItem>(published, {}, false);
    EXPECT_FALSE(module->isTableItemVisible(table, true, false));
    EXPECT_TRUE(module->isTableItemVisible(table, false, true));
    for (int marker = 0; marker < 3; ++marker) {
        TableListItem marked = table;
        marked.specialMarkers[marker] = true;
        EXPECT_TRUE(module->isTableItemVisible(marked, true, false)) << "marker " << marker;
    }
    EXPECT_TRUE(module->isPoolItemVisible(item<VezovListItem>(published, {}, false), true)) << "pools are not marked";
    AppModule::getLobbyModule().storeClientFeatures(0, 0);
    EXPECT_TRUE(module->isTableItemVisible(table, true, false));
}

TEST(LobbyItemTest, PublicationAndSpecialMarkCases)
{
    const struct
    {
        bool first;
        bool second;
        bool special;
    } marks[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& m : marks) {
        TournListItem row;
        row.specialFlag = m.first;
        row.specialFlag2 = m.second;
        EXPECT_EQ(AppModule::isItemMarkedSpecial(row), m.special) << m.first << m.second;
    }
    const struct
    {
        uint64_t flags;
        bool published;
    } words[] = {{0, false}, {0x1, false}, {1ull << 41, false}, {0x20000000001ull, true}, {~0ull, true}};
    for (const auto& w : words) {
        VezovListItem row;
        row.publicationFlags = w.flags;
        EXPECT_EQ(AppModule::isItemPublished(row), w.published) << std::hex << w.flags;
    }
}
} // namespace
