#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablesubscrtest.h"

namespace
{
class CommRoutingTableDump : public SubscrFixture
{
protected:
    void SetUp() override
    {
        SubscrFixture::SetUp();
        sub.phys = client;
        synchronised(sub);
        CommMsgBody light;
        light.composeUINT32(0x77).composeString("srv").composeString("obj").composeString("ch");
        send(client, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, 5, light);
        lightLeafId = cli.ofType(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED).at(0).u32(4);
    }
    // The log lines a dump request wrote (the "Dump===" lines only).
    std::vector<std::string> dumpLines(CommMsgBody& request)
    {
        const size_t before = log.text().size();
        CommMsgParser parser(request);
        table.dumpRequest(parser);
        std::vector<std::string> lines;
        const std::string text = log.text().substr(before);
        for (size_t at = text.find("Dump==="); at != std::string::npos; at = text.find("Dump===", at + 1)) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }
    std::string leafLine() const
    {
        return "Dump=== Leaf: Subscription: 'srv'/'obj'/'ch', cliThisId=" + lowerHex(sub.cliThisId) +
               ", cliId=101, physSrv='cli://10.0.0.9', muxCli=0, muxCliChannelId=0, sync=yes, frozen=no,version=0";
    }
    std::string subscrLine() const
    {
        return "Dump=== Subscription: 'srv'/'obj'/'ch', state=3, priority=6, srvThisId=" + lowerHex(srvThisId) +
               ", srvId=5e1, physSrv='tcp://s1', muxSrv=0, muxSrvChannelId=0, leafSize=1, frozen=no, "
               "frozenCounter=0, timerPost=no, version=0";
    }
    static std::string lowerHex(uint32_t v)
    {
        char text[16];
        snprintf(text, sizeof(text), "%x", v);
        return text;
    }

    Subscriber sub{nullptr, 0x101};
    uint32_t lightLeafId = 0;
};

TEST_F(CommRoutingTableDump, RequestsByCode)
{
    const std::string lightLine = "Dump=== Subscription light: 'srv'/'obj'/'ch', state=2, priority=6, srvThisId=";
    struct Row
    {
        const char* name;
        std::function<void(CommMsgBody&)> compose;
        std::vector<std::string> lines; // each a prefix of the line written
    };
    const Row rows[] = {
        {"unknown code 14", [](CommMsgBody& b) { b.composeINT32(14); }, {"Dump=== Dump: unknown request code 14"}},
        {"negative code", [](CommMsgBody& b) { b.composeINT32(-1); }, {"Dump=== Dump: unknown request code -1"}},
        {"link of an unknown kind",
         [](CommMsgBody& b) { b.composeINT32(0).composeString("tcp://s1").composeINT32(3); },
         {"Dump=== Physical connection 'tcp://s1'", "Dump=== Connection tcp://s1 - incorrect request code 3"}},
        {"no such link", [](CommMsgBody& b) { b.composeINT32(0).composeString("tcp://none").composeINT32(0); },
         {"Dump=== Physical connection 'tcp://none'", "Dump=== Connection tcp://none not found"}},
        {"client connection id 0", [](CommMsgBody& b) { b.composeINT32(1).composeUINT32(0); },
         {"Dump=== client connection by ID=0", "Dump=== Connection 0 not found"}},
        {"connections of another server",
         [](CommMsgBody& b) { b.composeINT32(2).composeString("other").composeString("").composeString(""); },
         {"Dump=== client connection by address 'other'/''/''"}},
        {"subscription by id without its leaves",
         [this](CommMsgBody& b) { b.composeINT32(5).composeUINT32(srvThisId); },
         {"Dump=== subscription by ID=" + lowerHex(srvThisId), subscrLine()}},
        {"subscription by id with its leaves",
         [this](CommMsgBody& b) { b.composeINT32(5).composeUINT32(srvThisId).composeBOOL(true); },
         {"Dump=== subscription by ID=" + lowerHex(srvThisId), subscrLine(), leafLine()}},
        {"subscription by name",
         [](CommMsgBody& b) { b.composeINT32(6).composeString("srv").composeString("obj").composeString("ch"); },
         {"Dump=== subscription by address 'srv'/'obj'/'ch'", subscrLine()}},
        {"no subscription of that name",
         [](CommMsgBody& b) { b.composeINT32(6).composeString("srv").composeString("obj").composeString("x"); },
         {"Dump=== subscription by address 'srv'/'obj'/'x'", "Dump=== Subscription 'srv'/'obj'/'x' not found"}},
        {"leaf by id", [this](CommMsgBody& b) { b.composeINT32(7).composeUINT32(sub.cliThisId); },
         {"Dump=== subscription leaf by ID=" + lowerHex(sub.cliThisId), leafLine()}},
        {"all subscriptions of a server, any object",
         [](CommMsgBody& b) { b.composeINT32(8).composeString("srv").composeString("").composeString(""); },
         {"Dump=== all subscriptions by address 'srv'/''/''", subscrLine()}},
        {"light subscription by name",
         [](CommMsgBody& b) { b.composeINT32(9).composeString("srv").composeString("obj").composeString("ch"); },
         {"Dump=== light subscription by address 'srv'/'obj'/'ch'", lightLine}},
        {"light leaf not found", [](CommMsgBody& b) { b.composeINT32(10).composeUINT32(0); },
         {"Dump=== light subscription leaf by ID=0", "Dump=== Light subscription 0 not found"}},
        {"light leaf by id", [this](CommMsgBody& b) { b.composeINT32(10).composeUINT32(lightLeafId); },
         {"Dump=== light subscription leaf by ID=" + lowerHex(lightLeafId),
          "Dump=== Leaf: Subscription light: 'srv'/'obj'/'ch', cliThisId=" + lowerHex(lightLeafId) +
              ", cliId=77, physSrv='cli://10.0.0.9', muxCli=0, muxCliChannelId=0"}},
        {"all light subscriptions",
         [](CommMsgBody& b) { b.composeINT32(11).composeString("srv").composeString("").composeString(""); },
         {"Dump=== all light subscriptions by address 'srv'/''/''", lightLine}},
        {"links with many subscriptions",
         [](CommMsgBody& b) { b.composeINT32(12).composeINT32(1).composeString("ob"); },
         {"Dump=== all phys connections with number of subscriptions 'ob'*/'' exceeds 1",
          "Dump=== number of subscriptions exceeds 1", "Dump=== Inbound phys connection", "Dump=== Client connections:",
          "Dump=== Server connections:", "Dump=== Subscriptions:", "Dump=== Subscription leaves:", leafLine(),
          "Dump=== Subscriptions light:", "Dump=== Subscription light leaves:",
          "Dump=== Leaf: Subscription light: 'srv'/'obj'/'ch'"}},
        {"no link has that many",
         [](CommMsgBody& b) { b.composeINT32(12).composeINT32(2).composeString("ob").composeString("c"); },
         {"Dump=== all phys connections with number of subscriptions 'ob'*/'c' exceeds 2"}},
        {"a rate with no period matches nothing",
         [](CommMsgBody& b) { b.composeINT32(13).composeUINT32(0).composeUINT32(1).composeUINT32(0).composeUINT32(0); },
         {"Dump=== all phys connections with number of table subscriptions exceeds 0, rate exceeds 1 and last "
          "subscription less than 0, norma 0 "}},
    };
    for (const Row& row : rows) {
        CommMsgBody request;
        row.compose(request);
        const std::vector<std::string> lines = dumpLines(request);
        ASSERT_EQ(lines.size(), row.lines.size()) << row.name;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, row.lines[i].size()), row.lines[i]) << row.name << " line " << i;
    }
}

TEST_F(CommRoutingTableDump, ALinkMadeThisTickShowsNoRate)
{
    PFakeClock clock;
    Table::_PhysConn* fresh = table.createIncomingPhysConn("cli://fresh", &cli);
    fresh->tableSubscrs = 4;
    CommMsgBody request;
    request.composeINT32(13).composeUINT32(0).composeUINT32(0).composeUINT32(0).composeUINT32(0);
    bool seen = false;
    int rateLines = 0;
    for (const std::string& line : dumpLines(request)) {
        rateLines += line == "Dump=== subscription rate exceeds treshold" ? 1 : 0;
        if (line.find("address=cli://fresh,") != std::string::npos) {
            seen = true;
            EXPECT_NE(line.find("exists=0, tableSubscrs=4, lastSubscr=0, rateSubscr=0"), std::string::npos) << line;
            EXPECT_NE(line.find(", state=1, isLocal=0, quality=-1, cliConns.size=0"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(rateLines, 2) << "all four values 0: every incoming link";
}

// Code 2: the client connections of one server, an empty object or channel matching any.
TEST_F(CommRoutingTableDump, ClientConnectionsByName)
{
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x31, "srv", "conn", "a"));
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x32, "srv", "conn", "b"));
    struct Row
    {
        const char* name;
        const char* server;
        const char* object;
        const char* channel;
        std::set<std::string> channels; // of the connections listed
    };
    const Row rows[] = {
        {"an empty object and channel match any", "srv", "", "", {"a", "b"}},
        {"one channel", "srv", "conn", "b", {"b"}},
        {"another object", "srv", "other", "", {}},
        {"another server lists none", "other", "", "", {}},
    };
    const std::string prefix = "Dump=== Connection: 'srv'/'conn'/'";
    for (const Row& row : rows) {
        CommMsgBody request;
        request.composeINT32(2).composeString(row.server).composeString(row.object).composeString(row.channel);
        const std::vector<std::string> lines = dumpLines(request);
        ASSERT_FALSE(lines.empty()) << row.name;
        EXPECT_EQ(lines[0], std::string("Dump=== client connection by address '") + row.server + "'/'" + row.object +
                                "'/'" + row.channel + "'")
            << row.name;
        std::set<std::string> channels;
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].compare(0, prefix.size(), prefix), 0) << row.name << ": " << lines[i];
            channels.insert(lines[i].substr(prefix.size(), lines[i].find('\'', prefix.size()) - prefix.size()));
        }
        EXPECT_EQ(lines.size(), 1 + row.channels.size()) << row.name;
        EXPECT_EQ(channels, row.channels) << row.name;
    }
}

TEST_F(CommRoutingTableDump, FullDumpListsEveryLinkAndManager)
{
    table.dump();
    const std::string text = log.text();
    const size_t head = text.find("Dump===  Routing table dump:");
    const size_t outbound = text.find("Dump=== Outbound phys connection", head);
    const size_t inbound = text.find("Dump=== Inbound phys connection", head);
    const size_t managers = text.find("Dump===  Managers:", head);
    ASSERT_NE(head, std::string::npos);
    EXPECT_LT(head, outbound);
    EXPECT_LT(outbound, inbound);
    EXPECT_LT(inbound, managers);
    EXPECT_NE(text.find("address=tcp://s1, thread=0, slot=2, channelId=9, state=3"), std::string::npos);
    EXPECT_EQ(text.find("Dump=== Subscriptions:", head), std::string::npos) << "only the link lines";
}

TEST_F(CommRoutingTableDump, StatisticsAndLinkStates)
{
    struct Row
    {
        const char* name;
        bool performance;
        int32_t timer;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"counting off: the managers only", false, 60000, {}},
        {"a short period leaves out the rates", true, 999,
         {"Delays", "Timeouts", "Disconnects", "Connections denied", "Subscriptions denied"}},
        {"counting on", true, 60000,
         {"avgProcessingTime", "numberOfMessages", "maxThreadCPU", "Number of exceptions", "Number of Asserts",
          "Number of Memory failurs", "Delays", "Timeouts", "Disconnects", "Connections denied",
          "Subscriptions denied"}},
    };
    for (const Row& row : rows) {
        table.*Access::switchOption("performance") = row.performance;
        table.*Access::intOption("performancetimer") = row.timer;
        Access::subscriptionsDenied(table) = 3;
        Access::totalTicksAfterLock(table) = 20;
        CommMsgBody body;
        table.composeStatistics(body);
        CommMsgParser parser(body);
        std::vector<std::string> names;
        while (!parser.parseEnded()) {
            uint8_t kind;
            const char* name;
            uint32_t value;
            parser.parseBYTE(kind).parseString(name).parseUINT32(value);
            EXPECT_EQ(kind, 4) << row.name;
            names.emplace_back(name);
            if (names.back() == "Subscriptions denied") {
                EXPECT_EQ(value, 3u) << row.name;
            }
            if (names.back() == "avgProcessingTime") {
                EXPECT_EQ(value, 20u) << row.name;
            }
        }
        EXPECT_EQ(names, row.names) << row.name;
        EXPECT_EQ(Access::subscriptionsDenied(table), row.performance ? 0u : 3u) << row.name;
    }

    CommMsgBody states;
    table.composePhysConnStates(states);
    CommMsgBody expected;
    expected.composeUINT32(1).composeString("tcp://s1").composeINT32(3).composeINT32(0).composeINT32(0).composeUINT32(0);
    EXPECT_EQ(bytesOf(states), bytesOf(expected));
}
} // namespace
