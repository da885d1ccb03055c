#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablerecorder.h"

namespace
{
class CommRoutingTablePhysConn : public RoutingFixture
{
protected:
    // A connected connection from the client link through the outbound link of the address.
    Table::_Conn* connectThrough(const char* address, uint32_t cliId = 0x111)
    {
        if (!Access::outbound(table, address))
            addRoute("srv", {{address, 1, ""}});
        send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(cliId, "srv", "obj", "ch"));
        const uint32_t cliThisId = cli.ofType(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED).back().u32(4);
        Table::_PhysConn* phys = Access::outbound(table, address);
        if (phys->state != Table::_StatePhysConnOk)
            linkUp(address);
        const uint32_t srvThisId = srv.ofType(_COMM_MSGTYPE_CONNECT_REQUEST).back().u32(0);
        send(phys, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, 0x222).composeBYTE(5));
        send(client, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, 5, ids(cliThisId, cliId).composeUINT32(1));
        send(phys, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5, ids(srvThisId, 0x222).composeUINT32(1).composeBYTE(5));
        cli.posts.clear();
        srv.posts.clear();
        Table::_Conn* conn = Access::cliConn(table, cliThisId);
        EXPECT_EQ(conn->state, 5);
        return conn;
    }
    std::vector<uint8_t> timerTypes() const
    {
        std::vector<uint8_t> out;
        for (const RecordingTable::Timer& t : table.timers)
            out.push_back(t.type);
        return out;
    }
};

TEST_F(CommRoutingTablePhysConn, PostingNeedsALinkThatIsUp)
{
    Table::_PhysConn* phys = table.createIncomingPhysConn("cli://2", &cli);
    phys->state = Table::_StatePhysConnConnecting;
    Access::postShort(table, phys, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    Access::postShort(table, nullptr, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    EXPECT_TRUE(log.has("CommRoutingTable: message to PhysConn with state=2 != _StatePhysConnOk - ignored"));
    EXPECT_TRUE(log.has("CommRoutingTable: message to null PhysConn - ignored"));
    EXPECT_TRUE(cli.posts.empty());
}

TEST_F(CommRoutingTablePhysConn, RouteSearch)
{
    struct Link
    {
        int failures;
        int failureState;
        int lastErrCode;
        int state;
    };
    struct Row
    {
        const char* what;
        int maxfailures;
        int weightA, weightB;
        Link a, b;
        const char* chosen; // null: refused with code and text
        uint16_t code;
        const char* text;
    };
    const Link idle{0, 0, 0, 0};
    const char* multiple = "Multiple failures trying to establish physical connection";
    const Row rows[] = {
        {"fewer failures win whatever the weights", 0, 0, 100, idle, {1, 0, 0, 0}, "tcp://a", 0, nullptr},
        {"equal failures, weights 0 and 0: the first", 0, 0, 0, {1, 0, 0, 0}, {1, 0, 0, 0}, "tcp://a", 0, nullptr},
        {"a link being connected is taken", 0, 1, 1, idle, {0, 0, 0, 2}, "tcp://b", 0, nullptr},
        {"maxfailures reached on both", 3, 1, 1, {3, 0, 0, 0}, {4, 0, 0, 0}, nullptr, 12, multiple},
        {"refused links give 20", 3, 1, 1, {3, 0, 0, 0}, {3, 0, 0xF004, 0}, nullptr, 20, multiple},
        {"ignored link skipped", 0, 1, 1, {0, -1, 0, 0}, idle, "tcp://b", 0, nullptr},
        {"both ignored", 0, 1, 1, {0, -1, 0, 0}, {0, -1, 7, 0}, nullptr, 12, multiple},
    };
    addRoute("srv", {{"tcp://a", 1, ""}, {"tcp://b", 1, ""}});
    uint16_t code;
    PString text;
    ASSERT_TRUE(Access::findRoute(table, "srv", code, text)); // makes both records
    for (const Row& row : rows) {
        Access::rules(table).routeRules[0].targets[0].weight = row.weightA;
        Access::rules(table).routeRules[0].targets[1].weight = row.weightB;
        table.setOption("maxfailures", std::to_string(row.maxfailures).c_str());
        const Link* links[] = {&row.a, &row.b};
        const char* addresses[] = {"tcp://a", "tcp://b"};
        for (int i = 0; i < 2; ++i) {
            Table::_PhysConn* phys = Access::outbound(table, addresses[i]);
            phys->failures = links[i]->failures;
            phys->failureState = links[i]->failureState;
            phys->lastErrCode = links[i]->lastErrCode;
            phys->state = links[i]->state;
        }
        code = 0;
        text = "";
        Table::_PhysConn* found = Access::findRoute(table, "srv", code, text);
        if (row.chosen) {
            ASSERT_TRUE(found) << row.what;
            EXPECT_STREQ(found->address.c_str(), row.chosen) << row.what;
        }
        else {
            EXPECT_FALSE(found) << row.what;
            EXPECT_EQ(code, row.code) << row.what;
            EXPECT_STREQ(text.c_str(), row.text) << row.what;
        }
    }
    EXPECT_FALSE(Access::findRoute(table, "other", code, text));
    EXPECT_EQ(code, 4);
    EXPECT_STREQ(text.c_str(), "No route to host");
}

TEST_F(CommRoutingTablePhysConn, AddressWithoutManagerIsSkipped)
{
    addRoute("srv", {{"udp://x", 1, ""}, {"tcp://b", 1, ""}});
    uint16_t code;
    PString text;
    Table::_PhysConn* found = Access::findRoute(table, "srv", code, text);
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->address.c_str(), "tcp://b");
    EXPECT_EQ(found->manager, &srv);
    EXPECT_TRUE(log.has("Unable to find ThreadManager to handle 'udp://x' address"));
    EXPECT_EQ(Access::outboundCount(table), 1u);
}

TEST_F(CommRoutingTablePhysConn, WeightedChoiceFollowsTheWeights)
{
    addRoute("srv", {{"tcp://a", 1, ""}, {"tcp://b", 3, ""}});
    uint16_t code;
    PString text;
    Access::randomState(table) = 12345;
    int first = 0;
    const int picks = 4000;
    for (int i = 0; i < picks; ++i) {
        Table::_PhysConn* found = Access::findRoute(table, "srv", code, text);
        ASSERT_TRUE(found);
        first += found->address == "tcp://a";
    }
    EXPECT_GT(first, picks / 4 - 150);
    EXPECT_LT(first, picks / 4 + 150);

    // The same random state gives the same choices.
    std::vector<PString> runs[2];
    for (std::vector<PString>& run : runs) {
        Access::randomState(table) = 777;
        for (int i = 0; i < 20; ++i)
            run.push_back(Access::findRoute(table, "srv", code, text)->address);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(CommRoutingTablePhysConn, FailureAccounting)
{
    PFakeClock clock;
    addRoute("srv", {{"tcp://a", 1, ""}, {"tcp://b", 1, ""}});
    uint16_t code;
    PString text;
    Access::findRoute(table, "srv", code, text);
    Table::_PhysConn* a = Access::outbound(table, "tcp://a");
    Table::_PhysConn* b = Access::outbound(table, "tcp://b");

    table.physicalConnFailure(a, 1, 5);
    EXPECT_EQ(a->failures, 1); // b still has none
    EXPECT_EQ(a->lastErrCode, 5);
    table.physicalConnFailure(b, 2, 5);
    EXPECT_EQ(a->failures, 0); // all lowered by the smallest
    EXPECT_EQ(b->failures, 1);

    table.setOption("failurestimeout", "120");
    table.physicalConnFailure(a, 1, 5);
    EXPECT_EQ(a->failureState, 1);
    clock.advanceSec(120);
    table.physicalConnFailure(a, 1, 5);
    EXPECT_EQ(a->failureState, 1);
    clock.advanceSec(1);
    table.physicalConnFailure(a, 1, 5);
    EXPECT_EQ(a->failureState, -1);
    EXPECT_TRUE(log.has("CommRoutingTable: remotePhysConn exceeded failures timeout - will be ignored"));
    a->state = Table::_StatePhysConnConnecting;
    table.physicalConnConnected(a, 0, 1, 1, 0);
    EXPECT_EQ(a->failureState, 0);
    EXPECT_EQ(a->failures, 0);

    table.physicalConnFailure(b, -1, 0xF004);
    EXPECT_EQ(b->failureState, -1);
    EXPECT_EQ(b->lastErrCode, 0xF004);
    EXPECT_TRUE(log.has("CommRoutingTable: remotePhysConn unrecoverable failure - will be ignored"));
}

TEST_F(CommRoutingTablePhysConn, FailedLinkReconnectsItsConnectionsAndForcesClientsOff)
{
    srv.forceClientDisconnect = true;
    cli.allowClientDisconnect = true;
    addRoute("srv", {{"tcp://a", 1, ""}});
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x111, "srv", "obj", "ch"));
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x112, "srv", "obj", "ch"));
    std::vector<uint32_t> waiting;
    for (const RecordedMsg& m : cli.posts)
        waiting.push_back(m.u32(4));
    Table::_PhysConn* a = Access::outbound(table, "tcp://a");
    ASSERT_EQ(a->state, Table::_StatePhysConnConnecting);

    table.physicalConnFailure(a, 1, 5);
    EXPECT_EQ(a->state, Table::_StatePhysConnIdle);
    EXPECT_TRUE(a->cliConns.empty());
    EXPECT_TRUE(log.has("CommRoutingTable::_forceClientsDisconnect: tcp://a"));
    EXPECT_EQ(cli.cancels, 1);
    EXPECT_EQ(srv.cancels, 0);
    EXPECT_EQ(cli.disconnects, std::vector<_CommPhysicalConnection*>{client});
    ASSERT_EQ(timerTypes(), (std::vector<uint8_t>{_TIMER_RECONN, _TIMER_PHYSRECONNECT}));
    EXPECT_EQ(table.timers[0].delay, 1000);
    std::sort(waiting.begin(), waiting.end());
    std::vector<uint32_t> listed;
    for (size_t at = 0; at + 4 < table.timers[0].body.size(); at += 4)
        listed.push_back(u32At(table.timers[0].body, at));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, waiting);
    EXPECT_EQ(table.timers[0].body.size(), 12u); // two ids and the closing 0
    EXPECT_EQ(table.timers[1].body,
              bytesOf(CommMsgBody().composeString("srv").composeString("obj").composeString("ch")));

    // The reconnection timer finds the link again and asks for it; the link's return reinstates accepting.
    table.fire(0);
    EXPECT_EQ(a->state, Table::_StatePhysConnConnecting);
    EXPECT_EQ(a->cliConns.size(), 2u);
    table.physicalConnConnected(a, 0, 1, 1, 0);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_CONNECT_REQUEST).size(), 2u);
    EXPECT_EQ(cli.reinstates, 1);
}

TEST_F(CommRoutingTablePhysConn, ClosedOutboundLinkSendsTransitDisconnectsAndReconnects)
{
    Table::_Conn* conn = connectThrough("tcp://a");
    const uint32_t oldSrvThisId = conn->srvThisId;
    Table::_PhysConn* a = Access::outbound(table, "tcp://a");
    table.physicalConnDisconnected(a, 0);

    ASSERT_EQ(cli.posts.size(), 2u);
    EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT);
    EXPECT_EQ(cli.posts[0].priority, 15);
    EXPECT_EQ(cli.posts[1].type, _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT);
    EXPECT_EQ(cli.posts[1].priority, 5);
    for (const RecordedMsg& m : cli.posts)
        EXPECT_EQ(m.body, bytesOf(ids(conn->cliId, conn->cliThisId)));
    EXPECT_EQ(conn->state, 0);
    EXPECT_EQ(conn->srvThisId, 0u);
    ASSERT_EQ(timerTypes(), (std::vector<uint8_t>{_TIMER_RECONN}));

    table.fire(0);
    EXPECT_EQ(srv.connects.size(), 2u);
    table.physicalConnConnected(a, 0, 1, 1, 0);
    ASSERT_EQ(srv.ofType(_COMM_MSGTYPE_CONNECT_REQUEST).size(), 1u);
    EXPECT_NE(conn->srvThisId, oldSrvThisId);
    // An answer from the old server side no longer matches.
    send(a, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, 5, ids(oldSrvThisId, 0x222));
    EXPECT_EQ(conn->state, 1);
}

// A connection whose link went away and that finds no usable link again is ended with the search's error.
TEST_F(CommRoutingTablePhysConn, ReconnectionThatFindsNoLinkEndsTheConnection)
{
    const char* multiple = "Multiple failures trying to establish physical connection";
    struct Row
    {
        const char* what;
        std::function<void(Table::_PhysConn*)> spoil;
        std::function<void(Table::_PhysConn*)> mend;
        uint16_t code;
        const char* text;
    };
    const Row rows[] = {
        {"the link failed too often",
         [&](Table::_PhysConn* a) {
             table.setOption("maxfailures", "2");
             a->failures = 2;
         },
         [&](Table::_PhysConn* a) {
             table.setOption("maxfailures", "0");
             a->failures = 0;
         },
         12, multiple},
        {"the link was refused and is ignored",
         [](Table::_PhysConn* a) {
             a->failureState = -1;
             a->lastErrCode = 0xF004;
         },
         [](Table::_PhysConn* a) {
             a->failureState = 0;
             a->lastErrCode = 0;
         },
         20, multiple},
        {"no route rule any more", [&](Table::_PhysConn*) { Access::rules(table).routeRules.clear(); },
         [](Table::_PhysConn*) {}, 4, "No route to host"},
    };
    for (const Row& row : rows) {
        Table::_Conn* conn = connectThrough("tcp://a");
        const uint32_t cliId = conn->cliId;
        const uint32_t cliThisId = conn->cliThisId;
        Table::_PhysConn* a = Access::outbound(table, "tcp://a");
        table.physicalConnDisconnected(a, 0);
        row.spoil(a);
        cli.posts.clear();
        table.fire(table.timers.size() - 1);
        ASSERT_EQ(cli.posts.size(), 1u) << row.what;
        EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) << row.what;
        EXPECT_EQ(cli.posts[0].priority, 5) << row.what;
        EXPECT_EQ(cli.posts[0].body,
                  bytesOf(ids(cliId, cliThisId).composeUINT16(row.code).composeString(row.text)))
            << row.what;
        EXPECT_EQ(Access::cliConnCount(table), 0) << row.what;
        EXPECT_TRUE(a->cliConns.empty() && client->srvConns.empty()) << row.what;
        row.mend(a);
        cli.posts.clear();
    }
}

TEST_F(CommRoutingTablePhysConn, ClosedIncomingLinkOfALocalObjectEndsItsClients)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("inproc", &cli);
    table.physicalConnConnected(local, 0, 3, 1, 3);
    send(local, _COMM_MSGTYPE_REGISTER_SERVEROBJECT, 4, CommMsgBody().composeUINT32(1).composeString("lsobj"));
    Access::rules(table).addAlias("localsvc", nullptr, "lsobj");
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x111, "localsvc", "obj", "ch"));
    EXPECT_EQ(Access::cliConnCount(table), 1);
    cli.posts.clear();

    table.physicalConnDisconnected(local, 0);
    ASSERT_EQ(cli.posts.size(), 1u);
    const RecordedMsg& fatal = cli.posts[0];
    EXPECT_EQ(fatal.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR);
    EXPECT_EQ(fatal.phys, client);
    CommMsgBody expected;
    expected.composeUINT32(0x111).composeUINT32(fatal.u32(4)).composeUINT16(9).composeString(
        "Inbound connection disconnected - no way to restore connection");
    EXPECT_EQ(fatal.body, bytesOf(expected));
    EXPECT_EQ(Access::cliConnCount(table), 0);
    EXPECT_FALSE(table.isServerObjectRegistered("lsobj"));
    EXPECT_TRUE(table.timers.empty());
}

TEST_F(CommRoutingTablePhysConn, ClosedClientLinkTellsTheServers)
{
    Table::_Conn* conn = connectThrough("tcp://a");
    const uint32_t srvThisId = conn->srvThisId;
    table.physicalConnDisconnected(client, 0xF001);
    ASSERT_EQ(srv.posts.size(), 2u);
    EXPECT_EQ(srv.posts[0].type, _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT);
    EXPECT_EQ(srv.posts[0].priority, 15);
    EXPECT_EQ(srv.posts[1].type, _COMM_MSGTYPE_CONNECT_CLIENT_TRANSITDISCONNECT);
    EXPECT_EQ(srv.posts[1].body, bytesOf(ids(0x222, srvThisId)));
    EXPECT_EQ(Access::cliConnCount(table), 0);
    EXPECT_EQ(Access::incomingCount(table), 0u);
}

TEST_F(CommRoutingTablePhysConn, ThreadEndClosesItsIncomingLinks)
{
    Table::_PhysConn* other = table.createIncomingPhysConn("cli://other", &cli);
    table.physicalConnConnected(other, 1, 1, 1, 0);
    table.dropThreadConnections(cli, 0);
    EXPECT_EQ(Access::incomingCount(table), 1u); // only the link of thread 1 is left
    client = nullptr;
}

TEST_F(CommRoutingTablePhysConn, QualityAndLiveness)
{
    Table::_Conn* conn = connectThrough("tcp://a");
    conn->wantQualityUpdates = true;
    Table::_PhysConn* a = Access::outbound(table, "tcp://a");
    a->qualityRequired = true;
    struct Row
    {
        int reported;
        int forwarded; // -1: nothing sent
        int stored;
    };
    const Row rows[] = {{70, 70, 70}, {70, -1, 70}, {110, 110, 70}, {-5, 0, 0}, {0, -1, 0}};
    for (const Row& row : rows) {
        cli.posts.clear();
        table.serviceRequest(a, 3, &CommMsgBody().composeINT32(row.reported));
        if (row.forwarded < 0) {
            EXPECT_TRUE(cli.posts.empty()) << row.reported;
        }
        else {
            ASSERT_EQ(cli.posts.size(), 1u) << row.reported;
            EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_CONNQUALITY_CLIUPDATE);
            EXPECT_EQ(cli.posts[0].body.back(), row.forwarded);
        }
        EXPECT_EQ(a->quality, row.stored) << row.reported;
    }

    conn->wantIsAlive = true;
    table.serviceRequest(client, 2, nullptr);
    table.serviceRequest(client, 2, nullptr);
    EXPECT_EQ(srv.ofType(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE).size(), 1u);
    EXPECT_THROW(table.serviceRequest(client, 9, nullptr), PAssert);
    EXPECT_TRUE(log.has("Service request 9"));
}

TEST_F(CommRoutingTablePhysConn, ManagerMayNotReportFromInsideACallOfTheTable)
{
    addRoute("srv", {{"tcp://a", 1, ""}});
    bool refused = false;
    srv.onConnect = [&](_CommPhysicalConnection& phys) {
        try {
            table.physicalConnFailure(&phys, 1, 5);
        } catch (const PAssert&) {
            refused = true;
        }
    };
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x111, "srv", "obj", "ch"));
    EXPECT_TRUE(refused);
    Table::_PhysConn* a = Access::outbound(table, "tcp://a");
    EXPECT_EQ(a->failures, 0);
    EXPECT_EQ(a->state, Table::_StatePhysConnConnecting);
    EXPECT_EQ(a->cliConns.size(), 1u);
}
TEST_F(CommRoutingTablePhysConn, ThreadEndReportedInsideConnectIsHandledAfterIt)
{
    addRoute("srv", {{"tcp://a", 1, ""}});
    int linksDuringConnect = -1;
    srv.onConnect = [&](_CommPhysicalConnection&) {
        // A manager reaping the client's ended thread while it places the new link.
        table.dropThreadConnections(cli, 0);
        linksDuringConnect = static_cast<int>(Access::incomingCount(table));
    };
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(0x111, "srv", "obj", "ch"));
    EXPECT_EQ(linksDuringConnect, 1);
    EXPECT_EQ(Access::incomingCount(table), 0u);
    EXPECT_EQ(Access::cliConnCount(table), 0);
    EXPECT_TRUE(Access::outbound(table, "tcp://a")->cliConns.empty());
    client = nullptr;
}
TEST_F(CommRoutingTablePhysConn, BestLocationRestrictsTheCandidates)
{
    PFakeClock clock;
    table.setLocationPriority("east", 0);
    table.setLocationPriority("west", 1);
    table.setOption("locationattempts", "2");
    addRoute("srv", {{"tcp://w", 1, "west"}, {"tcp://e", 1, "east"}});
    uint16_t code;
    PString text;
    EXPECT_STREQ(Access::findRoute(table, "srv", code, text)->address.c_str(), "tcp://e");

    // Failures of the east link fill its location's list: once it holds locationattempts
    // entries, west is the best eligible location, until the entries expire.
    Table::_PhysConn* east = Access::outbound(table, "tcp://e");
    Access::locationAttempts(table, "east");
    table.physicalConnFailure(east, 1, 5);
    east->failures = 0;
    EXPECT_STREQ(Access::findRoute(table, "srv", code, text)->address.c_str(), "tcp://e");
    clock.advanceSec(1);
    table.physicalConnFailure(east, 1, 5);
    east->failures = 0;
    EXPECT_EQ(Access::locationAttempts(table, "east").size(), 2u);
    EXPECT_STREQ(Access::findRoute(table, "srv", code, text)->address.c_str(), "tcp://w");
    clock.advanceSec(1799);
    EXPECT_STREQ(Access::findRoute(table, "srv", code, text)->address.c_str(), "tcp://w");
    clock.advanceSec(1);
    EXPECT_STREQ(Access::findRoute(table, "srv", code, text)->address.c_str(), "tcp://e");
}
} // namespace
