#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pinifile.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

namespace
{
using Access = CommRoutingTableTest;

class CommRoutingTableOptions : public ::testing::Test
{
protected:
    CommLogCapture log;
    CommRoutingTable table;
};

TEST_F(CommRoutingTableOptions, NumbersAndTheirBounds)
{
    struct Row
    {
        const char* name;
        const char* value;
        bool rejected;
        int32_t expected; // also the default kept after a rejection
    };
    const Row rows[] = {
        {"reconntimeout", "2500", false, 2500},
        {"reconntimeout", "0", true, 1000},
        {"subcrexpire", "-1", true, 5000},
        {"subcrexpire", "1", false, 1},
        {"maxfailures", "3", false, 3},
        {"maxfailures", "-1", true, 0},
        {"failurestimeout", "120", false, 120},
        {"failurestimeout", "-5", true, 0},
        {"counttimer", "0", true, 10000},
        {"counttimer", " 500x", false, 500},
        {"traffictimer", "0", true, 60000},
        {"traffictimer", "+7", false, 7},
        {"locationattempts", "-2", true, 0},
        {"locationattempts", "3", false, 3},
        {"locationfailureexpired", "600", false, 600},
        {"locationfailureexpired", "-1", true, 1800},
        {"percentofdeleteditems", "-7", false, -7},
        {"performancetimer", "0", false, 60000},
        {"performancetimer", "-5", false, 60000},
        {"performancetimer", "abc", false, 60000},
        {"performancetimer", "30000", false, 30000},
    };
    for (const Row& row : rows) {
        CommRoutingTable fresh;
        int32_t CommRoutingTable::*field = Access::intOption(row.name);
        ASSERT_NE(field, nullptr) << row.name;
        if (row.rejected)
            EXPECT_THROW(fresh.setOption(row.name, row.value), PAssert) << row.name << "=" << row.value;
        else
            fresh.setOption(row.name, row.value);
        EXPECT_EQ(fresh.*field, row.expected) << row.name << "=" << row.value;
    }
    EXPECT_FALSE(log.contains("Unknown option"));
}

TEST_F(CommRoutingTableOptions, Switches)
{
    struct Row
    {
        const char* name;
        const char* value;
        bool expected;
    };
    const Row rows[] = {
        {"exitonfatalerror", "1", true},      {"sendnewsubscription", " 2", true},
        {"acceptnewsubscription", "0", false}, {"trafficprintlast", "x", false},
        {"trafficprintlast", "-1", true},     {"acceptnewsubscription", "5", true},
    };
    for (const Row& row : rows) {
        CommRoutingTable fresh;
        bool CommRoutingTable::*field = Access::switchOption(row.name);
        fresh.setOption(row.name, row.value);
        EXPECT_EQ(fresh.*field, row.expected) << row.name << "=" << row.value;
    }
}

TEST_F(CommRoutingTableOptions, LocationPriorityNamesAreSilentAndOthersUnknown)
{
    table.setOption("locationpriority", "1");
    table.setOption("locationpriority.eu", "1");
    EXPECT_FALSE(log.contains("Unknown option"));
    table.setOption("Reconntimeout", "5");
    table.setOption("reconntimeoutx", "5");
    EXPECT_TRUE(log.has("CommRoutingTable: Unknown option 'Reconntimeout' - ignored"));
    EXPECT_TRUE(log.has("CommRoutingTable: Unknown option 'reconntimeoutx' - ignored"));
    EXPECT_EQ(table.*Access::intOption("reconntimeout"), 1000);
}

TEST_F(CommRoutingTableOptions, TrafficCounterEntries)
{
    struct Row
    {
        const char* name;
        const char* value;
        std::vector<std::string> lines;
        size_t entries;
        uint32_t columnsUsed;
        size_t channels;
    };
    const Row rows[] = {
        {"no separator: ignored silently", "3", {}, 0, 0, 0},
        {"first column 30", "30;srv;obj", {"Traffic counting: parameter 30;srv;obj has illegal position"}, 0, 0, 0},
        {"negative first column", "-1;srv;obj", {"Traffic counting: parameter -1;srv;obj has illegal position"}, 0, 0, 0},
        {"server without its ';'", "3;srv", {"Traffic counting: illegal parameter 3;srv"}, 0, 0, 0},
        {"plain entry", "3;srv*;lobby", {"Traffic counting for object 'srv*/lobby' added, default=3"}, 1, 4, 0},
        {"with a channel",
         "3;srv;obj;4;chat",
         {"Traffic counting for object 'srv/obj' added, default=3", "      channel 'chat' added, position=4"},
         1,
         5,
         1},
        {"channel column 31",
         "2;srv;obj;31;chat",
         {"Traffic counting for object 'srv/obj' added, default=2",
          "Traffic counting: parameter 2;srv;obj;31;chat has illegal position for channel 31;chat"},
         1,
         3,
         0},
        {"lone channel column", "2;srv;obj;4", {"Traffic counting for object 'srv/obj' added, default=2"}, 1, 3, 0},
        {"two channels",
         "2;s;o;4;chat;5;*",
         {"      channel 'chat' added, position=4", "      channel '*' added, position=5"},
         1,
         6,
         2},
    };
    for (const Row& row : rows) {
        CommLogCapture rowLog;
        CommRoutingTable fresh;
        fresh.setOption("conntrafficcounter", row.value);
        for (const std::string& line : row.lines)
            EXPECT_TRUE(rowLog.has(line)) << row.name << ": " << line << "\n" << rowLog.text();
        if (row.lines.empty()) {
            EXPECT_FALSE(rowLog.contains("Traffic counting")) << row.name;
        }
        auto& entries = Access::connEntries(fresh);
        EXPECT_EQ(entries.size(), row.entries) << row.name;
        EXPECT_EQ(Access::connColumnsUsed(fresh), row.columnsUsed) << row.name;
        if (!entries.empty()) {
            EXPECT_EQ(entries[0].channels.size(), row.channels) << row.name;
        }
        EXPECT_TRUE(Access::subscrEntries(fresh).empty()) << row.name;
    }
}

TEST_F(CommRoutingTableOptions, TrafficPositions)
{
    table.setOption("subscrtrafficcounter", "2;srv*;lobby;4;chat;5;*");
    table.setOption("subscrtrafficcounter", "7;*;tables;8;chat");
    table.setOption("subscrtrafficcounter", "9;*;TABLES");
    struct Row
    {
        const char* server;
        const char* object;
        const char* channel;
        int expected;
    };
    const Row rows[] = {
        {"srvA", "lobby", "chat", 4}, {"srvA", "LOBBY", "news", 5}, {"srvA", "tables", "chat", 8},
        {"x", "tables", "news", 7},   {"x", "other", "chat", 0},    {"srv", "lobbyx", "chat", 0},
    };
    const auto& entries = Access::subscrEntries(table);
    for (const Row& row : rows)
        EXPECT_EQ(table._findTrafficPosition(entries, row.server, row.object, row.channel), row.expected)
            << row.server << "/" << row.object << "/" << row.channel;
    EXPECT_EQ(table._findTrafficPosition(Access::connEntries(table), "s", "o", "c"), 0);
}

TEST_F(CommRoutingTableOptions, ColumnNames)
{
    table.setOption("conntrafficname", "29;Last one");
    table.setOption("subscrtrafficname", "0;First;with;semicolons");
    table.setOption("conntrafficname", "30;Too far");
    table.setOption("subscrtrafficname", "-1;Negative");
    table.setOption("conntrafficname", "5");
    EXPECT_STREQ(Access::connNames(table)[29].c_str(), "Last one");
    EXPECT_STREQ(Access::subscrNames(table)[0].c_str(), "First;with;semicolons");
    EXPECT_STREQ(Access::connNames(table)[5].c_str(), "");
    EXPECT_TRUE(log.has("Traffic counting: parameter 30;Too far has illegal position"));
    EXPECT_TRUE(log.has("Traffic counting: parameter -1;Negative has illegal position"));
    EXPECT_EQ(Access::connColumnsUsed(table), 0u);
}

TEST_F(CommRoutingTableOptions, LocationPriorities)
{
    table.setLocationPriority("eu", 3);
    table.setLocationPriority("eu", 1);
    table.setLocationPriority("", 2);
    table.setLocationPriority(nullptr, 2);
    table.setLocationPriority("us", -1);
    const auto& props = Access::config(table).locationProperties;
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props.begin()->second.priority, 1);
}

TEST_F(CommRoutingTableOptions, AccessRulesOfTheApplication)
{
    table.setLocationPriority("eu", 3);
    table.addAlias("local", nullptr, nullptr);
    table.addAlias("pub*", "", "obj$0");
    table.addNotAlias("pubx", nullptr);
    CommRule rule;
    rule.name = "lobby*";
    rule.targets = {{PString("tcp://a:1"), 5, PString("eu")}, {PString("tcp://b:1"), 1, PString("us")}};
    table.addRule(rule);

    EXPECT_TRUE(log.has("Rule is added: lobby*:"));
    EXPECT_TRUE(log.has("   >tcp://b:1"));
    EXPECT_FALSE(log.contains("Alias")); // aliases added in code are not logged
    const CommRoutingTableRules& rules = Access::rules(table);
    ASSERT_EQ(rules.routeRules.size(), 1u);
    EXPECT_EQ(rules.routeRules[0].maskPatterns.size(), 2u);
    EXPECT_EQ(rules.routeRules[0].targets[0].weight, 5);
    // A location new to the table enters with priority 0; a known one keeps its own.
    const auto& props = Access::config(table).locationProperties;
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props.at(PString("eu")).priority, 3);
    EXPECT_EQ(props.at(PString("us")).priority, 0);

    const struct
    {
        const char* server;
        bool local;
        const char* object;
    } aliases[] = {{"local", true, "o"}, {"pubA", true, "objA"}, {"pubx", false, ""}, {"lobby1", false, ""}};
    for (const auto& row : aliases) {
        PString out;
        EXPECT_EQ(rules._isAlias(row.server, "o", "c", nullptr, &out, false), row.local) << row.server;
        EXPECT_STREQ(out.c_str(), row.object) << row.server;
    }

    // The table's restriction checks count their denials for its statistics.
    const char text[] = "[restrictconnections]\nlobby*=routedeny\n[restrictsubscription]\npub*=deny\n";
    PIniFile ini;
    ini.loadFromBuffer(text, strlen(text));
    table.dynamicInit(ini);
    PString server("lobby1"), object("o"), channel("c");
    EXPECT_FALSE(table.checkConnectionRestrictions(server, object, channel, {PString("cli://1")}, "cli"));
    EXPECT_EQ(Access::connectionsDenied(table), 1u);
    EXPECT_EQ(Access::subscriptionsDenied(table), 0u);
    server = "pubA";
    EXPECT_FALSE(table.checkSubscriptionRestrictions(server, object, channel, {}));
    server = "other";
    EXPECT_TRUE(table.checkSubscriptionRestrictions(server, object, channel, {}));
    EXPECT_EQ(Access::subscriptionsDenied(table), 1u);
    EXPECT_EQ(Access::connectionsDenied(table), 1u);
}

// Encrypted subscription names as their producer makes them: a check byte (the sum of the plain
// bytes) followed by the RC4 text, keyed from the password and the salt's first 8 bytes.
class CommRoutingTableEncryption : public CommRoutingTableOptions
{
protected:
    static constexpr const char* salt = "Xy12Ab34Q";

    void SetUp() override
    {
        table.setSubscrSalt(salt);
        PIniFile ini;
        const char text[] = "[SubscrEncryption]\ntbl=first password\nt=second\n";
        ini.loadFromBuffer(text, strlen(text));
        table.dynamicInit(ini);
    }

    std::string encrypt(const std::string& password, const std::string& plain, int checkDelta = 0)
    {
        tool.write("plain", plain);
        std::string out = tool.output({"enc", "-rc4", "-provider", "legacy", "-provider", "default", "-md", "md5",
                                       "-S", toHex(std::string(salt, 8)), "-pass", "pass:" + password, "-in",
                                       tool.path("plain")});
        if (out.compare(0, 8, "Salted__") == 0)
            out.erase(0, 16);
        uint8_t sum = 0;
        for (char c : plain)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
        std::string raw(1, static_cast<char>(sum + checkDelta));
        raw += out;
        char b64[512];
        CommSSLBase64::encodeToBuffer(b64, sizeof b64, bytes(raw), raw.size());
        return b64;
    }

    // Runs the step over a name whose first wildcard matched `first` and second `second`.
    bool run(const std::string& first, const std::string& second, PString& out, int wildcards = 2)
    {
        whole = first + "/" + second;
        const char* begins[2] = {whole.c_str(), whole.c_str() + first.size() + 1};
        const char* ends[2] = {whole.c_str() + first.size(), whole.c_str() + whole.size()};
        return table._internalEncryption(out, begins, ends, wildcards);
    }

    OpenSSLTool tool;
    std::string whole;
};

TEST_F(CommRoutingTableEncryption, DecryptsWithTheFirstMatchingPrefixOnly)
{
    EXPECT_TRUE(log.has("Encryption for subscription:"));
    EXPECT_FALSE(log.contains("first password"));

    PString out("kept?");
    ASSERT_TRUE(run("tblA", encrypt("first password", "Holdem 5/10"), out));
    EXPECT_STREQ(out.c_str(), "table.Holdem 5/10");

    struct Row
    {
        const char* name;
        std::string first;
        std::string second;
        int wildcards;
    };
    const Row failing[] = {
        {"wrong check byte, second entry not tried", "tblA", encrypt("first password", "abc", 1), 2},
        {"first entry chosen, second's password fails", "tblA", encrypt("second", "abc"), 2},
        {"decodes to one byte", "tblA", "QQ==", 2},
        {"one wildcard", "tblA", encrypt("first password", "abc"), 1},
        {"three wildcards", "tblA", encrypt("first password", "abc"), 3},
        {"no prefix matches", "xyz", encrypt("first password", "abc"), 2},
    };
    for (const Row& row : failing) {
        PString untouched("before");
        EXPECT_FALSE(run(row.first, row.second, untouched, row.wildcards)) << row.name;
        EXPECT_STREQ(untouched.c_str(), "before") << row.name;
    }
    PString second;
    EXPECT_TRUE(run("tz", encrypt("second", "Omaha"), second));
    EXPECT_STREQ(second.c_str(), "table.Omaha");
    EXPECT_FALSE(log.contains("_internalEncryption: error"));
}

TEST_F(CommRoutingTableEncryption, NeitherSaltNorPasswordIsEverLogged)
{
    PString out;
    run("tblA", encrypt("first password", "Holdem 5/10"), out);
    run("tblA", encrypt("first password", "abc", 1), out);
    // A salt too short for a key raises inside the step, which logs its error.
    const char* shortSalt = "Qz5";
    table.setSubscrSalt(shortSalt);
    EXPECT_FALSE(run("tblA", encrypt("first password", "abc"), out));
    EXPECT_TRUE(log.contains("_internalEncryption: error "));
    for (const char* secret : {salt, shortSalt, "first password", "second"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(CommRoutingTableEncryption, ErrorsAreLoggedAndFail)
{
    PString out;
    std::string withZero("A\0B", 3);
    whole = "tblA/" + withZero;
    const char* begins[2] = {whole.c_str(), whole.c_str() + 5};
    const char* ends[2] = {whole.c_str() + 4, whole.c_str() + whole.size()};
    EXPECT_FALSE(table._internalEncryption(out, begins, ends, 2));
    EXPECT_TRUE(log.contains("_internalEncryption: error "));
}
} // namespace
