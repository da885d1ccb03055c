#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtablerecorder.h"

namespace
{
std::vector<uint8_t> bytesOfIds(uint32_t a, uint32_t b, uint32_t session, const char* rest)
{
    CommMsgBody body;
    body.composeUINT32(a).composeUINT32(b).composeUINT32(session).composeString(rest);
    return bytesOf(body);
}

std::vector<uint8_t> types(const RecordingManager& m)
{
    std::vector<uint8_t> out;
    for (const RecordedMsg& msg : m.posts)
        out.push_back(msg.type);
    return out;
}

template <typename... Args>
std::string formatLine(const char* format, Args... args)
{
    char text[256];
    snprintf(text, sizeof text, format, args...);
    return text;
}

class CommRoutingTableLogConn : public RoutingFixture
{
protected:
    static constexpr uint32_t cliId = 0x111;
    static constexpr uint32_t srvId = 0x222;
    static constexpr uint32_t session = 0x5E55;

    // A connection through "tcp://s1" carried to the given state (1 requested ... 5 connected).
    void connectTo(int state)
    {
        if (!server)
            addRoute("srv", {{"tcp://s1", 1, ""}});
        send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(cliId, "srv", "obj", "ch"));
        cliThisId = cli.posts.at(0).u32(4);
        if (!server)
            server = linkUp("tcp://s1");
        srvThisId = srv.posts.at(0).u32(0);
        if (state >= 2)
            send(server, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
        if (state >= 3)
            send(server, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, srvId).composeBYTE(5));
        if (state >= 4)
            send(client, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, 5, ids(cliThisId, cliId).composeUINT32(session));
        if (state >= 5)
            send(server, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5,
                 ids(srvThisId, srvId).composeUINT32(session).composeBYTE(5));
        cli.posts.clear();
        srv.posts.clear();
    }
    Table::_Conn* conn() { return Access::cliConn(table, cliThisId); }
    void userMsgFromClient()
    {
        send(client, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1,
             ids(cliThisId, cliId).composeUINT32(session).composeString("hello"));
    }

    Table::_PhysConn* server = nullptr;
    uint32_t cliThisId = 0;
    uint32_t srvThisId = 0;
};

TEST_F(CommRoutingTableLogConn, WholeLifeOfAConnection)
{
    addRoute("srv", {{"tcp://s1", 1, ""}});
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(cliId, "srv", "obj", "ch"));

    // Accepted at once toward the client; the idle link is asked to connect, nothing goes to it yet.
    ASSERT_EQ(cli.posts.size(), 1u);
    const RecordedMsg accepted = cli.posts[0];
    EXPECT_EQ(accepted.type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
    EXPECT_EQ(accepted.priority, 5);
    EXPECT_EQ(accepted.u32(0), cliId);
    cliThisId = accepted.u32(4);
    EXPECT_NE(cliThisId, 0u);
    ASSERT_EQ(srv.connects.size(), 1u);
    EXPECT_EQ(srv.connects[0]->state, Table::_StatePhysConnConnecting);
    EXPECT_TRUE(srv.posts.empty());

    // Link up: the request goes out with the server-side id and this link added to the hops.
    server = linkUp("tcp://s1");
    ASSERT_EQ(srv.posts.size(), 1u);
    const RecordedMsg forwarded = srv.posts[0];
    srvThisId = forwarded.u32(0);
    EXPECT_NE(srvThisId, 0u);
    EXPECT_EQ(forwarded.type, _COMM_MSGTYPE_CONNECT_REQUEST);
    EXPECT_EQ(forwarded.priority, 5);
    EXPECT_EQ(forwarded.extFlags, 0);
    EXPECT_EQ(forwarded.body, bytesOf(connectRequest(srvThisId, "srv", "obj", "ch", {"cli://10.0.0.9"})));

    // The server's accept is never passed on; its grant raises the priority, so the remote client
    // hears a renewed acceptance first.
    send(server, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
    send(server, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, srvId).composeBYTE(7).composeString("g"));
    ASSERT_EQ(types(cli), (std::vector<uint8_t>{0x11, 0x11, 0x13}));
    EXPECT_EQ(cli.posts[1].priority, 7);
    CommMsgBody grant;
    grant.composeUINT32(cliId).composeUINT32(cliThisId).composeBYTE(7).composeString("g");
    EXPECT_EQ(cli.posts[2].body, bytesOf(grant));
    EXPECT_EQ(cli.posts[2].priority, 7);

    // The guard exchange, each message re-addressed for the other side.
    struct Step
    {
        Table::_PhysConn* from;
        uint8_t type;
        bool toServer;
    };
    const Step steps[] = {
        {client, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, true},
        {server, _COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE, false},
        {client, _COMM_MSGTYPE_CONNECT_GUARD_ADD_REQUEST, true},
        {server, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, false},
        {client, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, true},
        {server, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG, false},
        {client, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, true},
    };
    for (const Step& step : steps) {
        cli.posts.clear();
        srv.posts.clear();
        const bool fromClient = step.from == client;
        CommMsgBody body;
        body.composeUINT32(fromClient ? cliThisId : srvThisId).composeUINT32(fromClient ? cliId : srvId);
        body.composeUINT32(session);
        if (step.type == _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED)
            body.composeBYTE(7);
        body.composeString("data");
        send(step.from, step.type, 1, body);
        RecordingManager& to = step.toServer ? srv : cli;
        ASSERT_EQ(to.posts.size(), 1u) << int(step.type);
        EXPECT_TRUE((step.toServer ? cli : srv).posts.empty()) << int(step.type);
        const RecordedMsg& got = to.posts[0];
        EXPECT_EQ(got.type, step.type);
        EXPECT_EQ(got.priority, 7) << int(step.type);
        EXPECT_EQ(got.u32(0), step.toServer ? srvId : cliId) << int(step.type);
        EXPECT_EQ(got.u32(4), step.toServer ? srvThisId : cliThisId) << int(step.type);
        EXPECT_EQ(got.u32(8), session);
        const bool userMsg = step.type == _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG ||
                             step.type == _COMM_MSGTYPE_CONNECT_SERVER_USERMSG;
        EXPECT_EQ(got.direct, userMsg) << int(step.type);
        if (userMsg) {
            EXPECT_EQ(got.body, bytesOfIds(got.u32(0), got.u32(4), session, "data"));
        }
    }
    EXPECT_EQ(Access::cliConnCount(table), 0);
    EXPECT_EQ(Access::srvConnCount(table), 0);
    EXPECT_TRUE(client->srvConns.empty());
    EXPECT_TRUE(client->cliPreConns.empty());
    EXPECT_TRUE(server->cliConns.empty());
}

TEST_F(CommRoutingTableLogConn, RefusedRequestsLeaveNoRecord)
{
    addRoute("srv", {{"tcp://s1", 1, ""}});
    Access::rules(table).addAlias("localsvc", nullptr, "lsobj");
    CommRoutingTableRules::_addRestriction(Access::rules(table).connRules, Access::rules(table).connDefaults,
                                           "denied", "routedeny");
    CommRoutingTableRules::_addRestriction(Access::rules(table).connRules, Access::rules(table).connDefaults, "loop",
                                           "routedeny");
    std::vector<std::string> tooMany;
    for (int i = 1; i <= 32; ++i)
        tooMany.push_back("h" + std::to_string(i));
    struct Row
    {
        const char* server;
        std::vector<std::string> hops;
        uint16_t code;
        const char* text;
        uint32_t denied; // restriction denials counted so far
    };
    const Row rows[] = {
        {"loop", {"cli://10.0.0.9"}, 10, "Loop found", 0},
        {"srv", tooMany, 10, "Maximum hops exceeded", 0},
        {"denied", {}, 4, "No allowed route to host", 1},
        {"nowhere", {}, 4, "No route to host", 1},
        {"localsvc", {}, 3, "No local object", 1},
    };
    for (const Row& row : rows) {
        cli.posts.clear();
        send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 9, connectRequest(cliId, row.server, "obj", "ch", row.hops));
        ASSERT_EQ(cli.posts.size(), 1u) << row.text;
        const RecordedMsg& answer = cli.posts[0];
        EXPECT_EQ(answer.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) << row.text;
        EXPECT_EQ(answer.priority, 6) << row.text;
        CommMsgBody expected;
        expected.composeUINT32(cliId).composeUINT32(0).composeUINT16(row.code).composeString(row.text);
        EXPECT_EQ(answer.body, bytesOf(expected)) << row.text;
        EXPECT_TRUE(log.has(std::string("CommRoutingTable: _COMM_MSGTYPE_CONNECT_REQUEST ('") + row.server +
                            "'/'obj'/'ch') failed: '" + row.text + "'"))
            << row.text;
        EXPECT_EQ(Access::connectionsDenied(table), row.denied) << row.text;
        EXPECT_EQ(Access::cliConnCount(table), 0) << row.text;
        EXPECT_TRUE(client->srvConns.empty() && client->cliPreConns.empty()) << row.text;
    }
    EXPECT_TRUE(srv.posts.empty());
    EXPECT_TRUE(srv.connects.empty());
}

TEST_F(CommRoutingTableLogConn, ThirtyOneHopsAreRoutedWithThisLinkAdded)
{
    addRoute("srv", {{"tcp://s1", 1, ""}});
    linkUp("tcp://s1"); // no link yet: nothing to bring up
    std::vector<std::string> hops;
    for (int i = 1; i <= 31; ++i)
        hops.push_back("h" + std::to_string(i));
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(cliId, "srv", "obj", "ch", hops));
    linkUp("tcp://s1");
    ASSERT_EQ(srv.posts.size(), 1u);
    std::vector<std::string> sent = hops;
    sent.push_back("cli://10.0.0.9");
    EXPECT_EQ(srv.posts[0].body, bytesOf(connectRequest(srv.posts[0].u32(0), "srv", "obj", "ch", sent)));
}

TEST_F(CommRoutingTableLogConn, RequestOverAnUpLinkGoesOutInTheSameCall)
{
    connectTo(1);
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 3, connectRequest(0x333, "srv", "obj", "ch"));
    EXPECT_EQ(types(cli), (std::vector<uint8_t>{_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED}));
    EXPECT_EQ(types(srv), (std::vector<uint8_t>{_COMM_MSGTYPE_CONNECT_REQUEST}));
    EXPECT_EQ(srv.connects.size(), 1u);
}

TEST_F(CommRoutingTableLogConn, VersionOneRequestCarriesClientIdAndGrantValue)
{
    addRoute("srv", {{"tcp://s1", 1, ""}});
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5,
         connectRequest(cliId, "srv", "obj", "ch").composeUINT32(cliId).composeINT32(0x777), 0x03);
    linkUp("tcp://s1");
    ASSERT_EQ(srv.posts.size(), 1u);
    EXPECT_EQ(srv.posts[0].extFlags, 0x03);
    const uint32_t id = srv.posts[0].u32(0);
    EXPECT_EQ(srv.posts[0].body, bytesOf(connectRequest(id, "srv", "obj", "ch", {"cli://10.0.0.9"})
                                             .composeUINT32(cliId)
                                             .composeINT32(0x777)));
}

// A request from a client is peer data: a malformed one closes the client's link as a parse error
// does, without an assertion.
TEST_F(CommRoutingTableLogConn, VersionOneRequestWithoutAGrantValueIsAParseError)
{
    addRoute("srv", {{"tcp://s1", 1, ""}});
    const auto asserts = PError::assertCount.load();
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5,
         connectRequest(cliId, "srv", "obj", "ch").composeUINT32(cliId).composeINT32(0), 0x03);
    EXPECT_EQ(PError::assertCount.load(), asserts);
    EXPECT_TRUE(log.contains("physical connection will be closed: 'CommRoutingTable: extended connect request "
                             "without a grant value'"));
    EXPECT_TRUE(srv.connects.empty());
}

TEST_F(CommRoutingTableLogConn, HandshakeEdgeCases)
{
    const std::string accepted = "CommRoutingTable: unexpected _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED msg for connId=";
    {
        SCOPED_TRACE("a grant before the accept is taken");
        connectTo(1);
        send(server, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, srvId).composeBYTE(16));
        EXPECT_EQ(conn()->state, 3);
        EXPECT_EQ(conn()->srvId, srvId);
        EXPECT_EQ(conn()->priority, 5);
        ASSERT_EQ(types(cli), (std::vector<uint8_t>{_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED}));
        EXPECT_EQ(cli.posts[0].priority, 5);
        char line[128];
        snprintf(line, sizeof line,
                 "CommRoutingTable: invalid priority=16 in _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED for connId=%08X - "
                 "ignored",
                 srvThisId);
        EXPECT_TRUE(log.has(line));
        send(server, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, 5, ids(srvThisId, srvId));
        EXPECT_TRUE(log.contains(accepted));
        EXPECT_EQ(cli.posts.size(), 1u);
    }
}

// Each refused message names its reason once; nothing goes out and the connection stays as it was.
TEST_F(CommRoutingTableLogConn, RefusedMessagesLeaveTheConnectionAsItIs)
{
    auto withSession = [](uint32_t thisId, uint32_t peerId, uint32_t sessionId) {
        CommMsgBody body = ids(thisId, peerId);
        body.composeUINT32(sessionId);
        return body;
    };
    struct Row
    {
        const char* what;
        int state;
        std::function<void()> send;
        std::function<std::string()> expected;
    };
    const Row rows[] = {
        {"user message during the guard exchange", 4, [&] { userMsgFromClient(); },
         [&] {
             return formatLine("CommRoutingTable: unexpected _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG msg for connId=%08X in "
                         "state=4 - ignored",
                         cliThisId);
         }},
        {"disconnect before the connection is up", 4,
         [&] { send(client, _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, 5, withSession(cliThisId, cliId, session)); },
         [&] {
             return formatLine("CommRoutingTable: unexpected _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT msg for connId=%08X "
                         "in state=4 - ignored",
                         cliThisId);
         }},
        {"quality subscription before the connection is up", 4,
         [&] { send(client, _COMM_MSGTYPE_CONNQUALITY_CLISUBSCR, 5, ids(cliThisId, cliId)); },
         [&] {
             return formatLine("CommRoutingTable: unexpected _COMM_MSGTYPE_CONNQUALITY_CLISUBSCR msg for connId=%08X in "
                         "state=4 - ignored",
                         cliThisId);
         }},
        {"is-alive request before the connection is up", 4,
         [&] { send(server, _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, 5, ids(srvThisId, srvId)); },
         [&] {
             return formatLine("CommRoutingTable: unexpected _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE msg for connId=%08X "
                         "in state=4 - ignored",
                         srvThisId);
         }},
        {"extended grant for a connection of version 0", 4,
         [&] {
             send(server, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5,
                  withSession(srvThisId, srvId, session).composeBYTE(5).composeINT32(9).composeUINT32(cliId), 0x01);
         },
         [&] {
             return formatLine("CommRoutingTable: _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED msg for connId=%08X , "
                         "incorrect version of connection - ignored",
                         srvThisId);
         }},
        {"grant from another server peer", 2,
         [&] { send(server, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 5, ids(srvThisId, srvId + 1).composeBYTE(5)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=13 for srvConnId=%08X with msg.peerId=%08X != conn.srvId=%08X - "
                         "ignored",
                         srvThisId, srvId + 1, srvId);
         }},
        {"server error from another server peer", 5,
         [&] { send(server, _COMM_MSGTYPE_CONNECT_SERVER_ERROR, 5, ids(srvThisId, srvId + 1)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=23 for srvConnId=%08X with msg.peerId=%08X != conn.srvId=%08X - "
                         "ignored",
                         srvThisId, srvId + 1, srvId);
         }},
        {"guard request from another client peer", 3,
         [&] { send(client, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, 5, withSession(cliThisId, cliId + 1, session)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=14 for cliConnId=%08X with msg.peerId=%08X != conn.cliId=%08X - "
                         "ignored",
                         cliThisId, cliId + 1, cliId);
         }},
        {"server answer with another session", 5,
         [&] { send(server, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 1, withSession(srvThisId, srvId, session + 1)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=1F for srvConnId=%08X with msg.sessionId=%08X != "
                         "conn.sessionId=%08X - ignored",
                         srvThisId, session + 1, session);
         }},
        {"server message over the client's link", 5,
         [&] { send(client, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 1, withSession(srvThisId, srvId, session)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=1F for srvConnId=%08X from invalid source 'cli://10.0.0.9'/0 - "
                         "ignored",
                         srvThisId);
         }},
        {"client message over the server's link", 5,
         [&] { send(server, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, withSession(cliThisId, cliId, session)); },
         [&] {
             return formatLine("CommRoutingTable: msg type=1E for connId=%08X from invalid source 'tcp://s1'/0 - ignored",
                         cliThisId);
         }},
        {"client message naming no connection", 5,
         [&] { send(client, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, withSession(0, cliId, session)); },
         [&] { return std::string("CommRoutingTable: msg type=1E for unknown cliConnId=00000000 - ignored"); }},
    };
    for (const Row& row : rows) {
        connectTo(row.state);
        Table::_Conn* c = conn();
        row.send();
        EXPECT_TRUE(log.has(row.expected())) << row.what << "\n" << log.text();
        EXPECT_TRUE(cli.posts.empty()) << row.what;
        EXPECT_TRUE(srv.posts.empty()) << row.what;
        ASSERT_EQ(conn(), c) << row.what;
        EXPECT_EQ(c->state, row.state) << row.what;
    }
}

TEST_F(CommRoutingTableLogConn, ServerErrorsNeedNoPeerId)
{
    struct Row
    {
        uint8_t type;
        uint32_t peerId;
        int stateAfter; // -1: the connection is gone
    };
    const Row rows[] = {
        {_COMM_MSGTYPE_CONNECT_SERVER_ERROR, 0, -1},
        {_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, 0, -1},
        {_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, srvId, -1},
        {_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, 0, 2},
    };
    for (const Row& row : rows) {
        connectTo(5);
        send(server, row.type, 9, ids(srvThisId, row.peerId).composeString("why"));
        ASSERT_EQ(types(cli), std::vector<uint8_t>{row.type}) << int(row.type);
        EXPECT_EQ(cli.posts[0].body, bytesOf(ids(cliId, cliThisId).composeString("why"))) << int(row.type);
        EXPECT_EQ(cli.posts[0].priority, 5) << int(row.type);
        if (row.stateAfter < 0) {
            EXPECT_EQ(conn(), nullptr) << int(row.type);
        }
        else {
            ASSERT_NE(conn(), nullptr);
            EXPECT_EQ(conn()->state, row.stateAfter);
        }
        cli.posts.clear();
    }
}

// Over a remote link the table answers from the transport's reports; a local peer measures by itself.
TEST_F(CommRoutingTableLogConn, QualityAndIsAliveRequests)
{
    struct Row
    {
        const char* what;
        bool fromServer;
        uint8_t type;
        bool localPeer; // the link measured is local
        std::vector<uint8_t> toServer;
        std::vector<uint8_t> toClient;
        uint32_t serviceKind; // asked of the measured link's manager, 0: nothing
    };

    // The is-alive answer goes to the server when the transport reports the client's link alive.
    connectTo(5);
    send(server, _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, 5, ids(srvThisId, srvId));
    srv.posts.clear();
    table.physicalConnIsAlive(client);
    ASSERT_EQ(types(srv), std::vector<uint8_t>{_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE});
    EXPECT_EQ(srv.posts[0].body, bytesOf(ids(srvId, srvThisId)));
    EXPECT_TRUE(log.has(
        formatLine("CommRoutingTable: _COMM_MSGTYPE_CONNQUALITY_SRVISALIVE sent for conn->srvThisId=%08X", srvThisId)));
    cli.posts.clear();
    srv.posts.clear();
    const Row rows[] = {
        {"server asks the quality of a remote client link", true, _COMM_MSGTYPE_CONNQUALITY_SRVSUBSCR, false,
         {_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE}, {_COMM_MSGTYPE_SERVICEREQUEST}, 3},
        {"server asks whether a remote client is alive", true, _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, false, {},
         {_COMM_MSGTYPE_SERVICEREQUEST}, 1},
        {"client asks the quality of a local server link", false, _COMM_MSGTYPE_CONNQUALITY_CLISUBSCR, true,
         {_COMM_MSGTYPE_CONNQUALITY_CLISUBSCR}, {}, 0},
        {"server asks the quality of a local client link", true, _COMM_MSGTYPE_CONNQUALITY_SRVSUBSCR, true, {},
         {_COMM_MSGTYPE_CONNQUALITY_SRVSUBSCR}, 0},
        {"server asks whether a local client is alive", true, _COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, true, {},
         {_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE}, 0},
    };
    for (const Row& row : rows) {
        connectTo(5);
        Table::_PhysConn* measured = row.fromServer ? client : server;
        measured->isLocal = row.localPeer ? 3 : 0;
        measured->qualityRequired = false;
        if (row.fromServer)
            send(server, row.type, 5, ids(srvThisId, srvId));
        else
            send(client, row.type, 5, ids(cliThisId, cliId));
        measured->isLocal = 0;
        EXPECT_EQ(types(srv), row.toServer) << row.what;
        EXPECT_EQ(types(cli), row.toClient) << row.what;
        const RecordingManager& measuredManager = row.fromServer ? cli : srv;
        if (row.serviceKind != 0) {
            ASSERT_FALSE(measuredManager.posts.empty()) << row.what;
            const RecordedMsg& request = measuredManager.posts.back();
            EXPECT_EQ(request.u32(0), row.serviceKind) << row.what;
            EXPECT_EQ(request.priority, 15) << row.what;
            EXPECT_EQ(request.mux, 0) << row.what;
        }
        if (row.localPeer) {
            // Passed on, re-addressed for the other side.
            const RecordedMsg& passed = (row.fromServer ? cli : srv).posts.at(0);
            EXPECT_EQ(passed.u32(0), row.fromServer ? cliId : srvId) << row.what;
            EXPECT_EQ(passed.u32(4), row.fromServer ? cliThisId : srvThisId) << row.what;
        }
        if (row.type == _COMM_MSGTYPE_CONNQUALITY_SRVSUBSCR && !row.localPeer) {
            EXPECT_EQ(srv.posts.at(0).body, bytesOf(ids(srvId, srvThisId).composeBYTE(112)));
        }
        cli.posts.clear();
        srv.posts.clear();
    }
}

TEST_F(CommRoutingTableLogConn, ServerTransitDisconnectWaitsForAReinstatingGrant)
{
    connectTo(5);
    Table::_Conn* c = conn();
    c->version = 1;
    send(server, _COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT, 5, ids(srvThisId, srvId));
    EXPECT_EQ(c->state, 2);
    userMsgFromClient();
    char line[128];
    snprintf(line, sizeof line,
             "CommRoutingTable: unexpected _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG msg for connId=%08X in state=2 - "
             "ignored",
             cliThisId);
    EXPECT_TRUE(log.has(line));
    EXPECT_TRUE(srv.posts.empty());

    // A plain guard grant is refused in state 2; a reinstating one sets the connection up again.
    send(server, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5,
         ids(srvThisId, srvId).composeUINT32(session).composeBYTE(5));
    EXPECT_EQ(c->state, 2);
    send(server, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 5,
         ids(srvThisId, srvId).composeUINT32(0x6E55).composeBYTE(5).composeINT32(0x99).composeUINT32(cliId), 0x03);
    EXPECT_EQ(c->state, 5);
    EXPECT_EQ(c->grantValue, 0x99);
    EXPECT_EQ(c->sessionId, 0x6E55u);
}

TEST_F(CommRoutingTableLogConn, UserMessageWithAnotherSessionIsDropped)
{
    connectTo(5);
    send(client, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, ids(cliThisId, cliId).composeUINT32(session + 1));
    char line[160];
    snprintf(line, sizeof line,
             "CommRoutingTable: msg type=1E for cliConnId=%08X with msg.sessionId=%08X != conn.sessionId=%08X - "
             "ignored",
             cliThisId, session + 1, session);
    EXPECT_TRUE(log.has(line));
    EXPECT_TRUE(srv.posts.empty());
}

TEST_F(CommRoutingTableLogConn, ClientErrorBeforeTheClientKnowsTheId)
{
    connectTo(2);
    send(client, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR, 5, ids(0, cliId).composeString("bye"));
    EXPECT_EQ(Access::cliConnCount(table), 0);
    ASSERT_EQ(types(srv), (std::vector<uint8_t>{_COMM_MSGTYPE_CONNECT_CLIENT_ERROR}));
    EXPECT_EQ(srv.posts[0].u32(0), srvId);

    // Once the client has named the table's id, the pre-connection entry is gone.
    connectTo(3);
    send(client, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST, 5, ids(cliThisId, cliId).composeUINT32(session));
    send(client, _COMM_MSGTYPE_CONNECT_CLIENT_ERROR, 5, ids(0, cliId));
    char line[128];
    snprintf(line, sizeof line, "Unable to find conn for %d type with cliId=%08X and physConn='cli://10.0.0.9'", 0x22,
             cliId);
    EXPECT_TRUE(log.has(line));
    EXPECT_EQ(Access::cliConnCount(table), 1);
}

TEST_F(CommRoutingTableLogConn, HighPriorityTransitDisconnectsKeepTheConnection)
{
    connectTo(5);
    send(server, _COMM_MSGTYPE_CONNECT_SERVER_HIGHPRIORITY_TRANSITDISCONNECT, 5, ids(srvThisId, 0));
    send(client, _COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, 5, ids(cliThisId, cliId));
    ASSERT_EQ(cli.posts.size(), 1u);
    ASSERT_EQ(srv.posts.size(), 1u);
    EXPECT_EQ(cli.posts[0].priority, 15);
    EXPECT_TRUE(cli.posts[0].direct);
    EXPECT_EQ(srv.posts[0].priority, 15);
    EXPECT_EQ(conn()->state, 5);
}

TEST_F(CommRoutingTableLogConn, QualitySubscriptionOverARemoteLink)
{
    connectTo(5);
    send(client, _COMM_MSGTYPE_CONNQUALITY_CLISUBSCR, 5, ids(cliThisId, cliId));
    ASSERT_EQ(types(cli), (std::vector<uint8_t>{_COMM_MSGTYPE_CONNQUALITY_CLIUPDATE}));
    EXPECT_EQ(cli.posts[0].body.back(), 112);
    ASSERT_EQ(types(srv), (std::vector<uint8_t>{_COMM_MSGTYPE_SERVICEREQUEST}));
    EXPECT_EQ(srv.posts[0].u32(0), 3u);
    EXPECT_EQ(srv.posts[0].priority, 15);

    table.setPhysicalConnectionQuality(server, 80);
    cli.posts.clear();
    srv.posts.clear();
    send(client, _COMM_MSGTYPE_CONNQUALITY_CLISUBSCR, 5, ids(cliThisId, cliId));
    ASSERT_EQ(types(cli), (std::vector<uint8_t>{0x41, 0x41}));
    EXPECT_EQ(cli.posts[1].body.back(), 80);
    EXPECT_TRUE(srv.posts.empty()); // asked once per link
}

TEST_F(CommRoutingTableLogConn, ServerObjectRegistration)
{
    Table::_PhysConn* local = table.createIncomingPhysConn("inproc", &cli);
    table.physicalConnConnected(local, 0, 3, 1, 3);
    auto registerName = [&](Table::_PhysConn* phys, uint32_t requestId) {
        cli.posts.clear();
        send(phys, _COMM_MSGTYPE_REGISTER_SERVEROBJECT, 4, CommMsgBody().composeUINT32(requestId).composeString("lsobj"));
    };
    registerName(local, 1);
    ASSERT_EQ(cli.posts.size(), 1u);
    EXPECT_EQ(cli.posts[0].type, _COMM_MSGTYPE_REGISTER_SERVEROBJECT_REPLY);
    EXPECT_EQ(cli.posts[0].body, bytesOf(CommMsgBody().composeUINT32(1).composeBYTE(0)));
    EXPECT_TRUE(log.has("CommRoutingTable: server object 'lsobj' registered"));
    EXPECT_TRUE(table.isServerObjectRegistered("lsobj"));

    registerName(local, 2);
    EXPECT_EQ(cli.posts.at(0).body, bytesOf(CommMsgBody().composeUINT32(2).composeBYTE(1)));
    EXPECT_TRUE(log.has("CommRoutingTable: _COMM_MSGTYPE_REGISTER_SERVEROBJECT: duplicate name='lsobj'"));

    registerName(client, 3); // a remote link gets no answer at all
    EXPECT_TRUE(cli.posts.empty());
    EXPECT_TRUE(log.has(
        "CommRoutingTable: _COMM_MSGTYPE_REGISTER_SERVEROBJECT from non-local physical connection 'cli://10.0.0.9'"));

    send(local, _COMM_MSGTYPE_UNREGISTER_SERVEROBJECT, 4, CommMsgBody());
    EXPECT_FALSE(table.isServerObjectRegistered("lsobj"));
}

TEST_F(CommRoutingTableLogConn, HandlerFailuresCloseTheLinkTheMessageCameFrom)
{
    connectTo(5);
    struct Row
    {
        const char* what;
        std::function<void()> raise; // null: a truncated body
        const char* line;
    };
    const Row rows[] = {
        {"truncated body", nullptr, "Exception in CommRoutingTable::routeIncomingMessage() while processing msg with "
                                    "type 1E from 'cli://10.0.0.9' - physical connection will be closed: '"},
        {"fatal error", [] { throw PFatalError("boom"); },
         "Fatal error exception in CommRoutingTable::routeIncomingMessage() while processing msg with type 1E from "
         "'cli://10.0.0.9' - physical connection will be closed: 'boom'"},
        {"system error", [] { throw PSystemError("Unable to lock mutex", 22); },
         "System Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type 1E from "
         "'cli://10.0.0.9' - physical connection will be closed: 'Unable to lock mutex"},
        {"out of memory", [] { throw std::bad_alloc(); },
         "Exception in CommRoutingTable::routeIncomingMessage() while processing msg with type 1E from "
         "'cli://10.0.0.9' - physical connection will be closed: 'std::bad_alloc'"},
    };
    for (const Row& row : rows) {
        cli.disconnects.clear();
        if (row.raise) {
            srv.onPost = [&](const RecordedMsg&) { row.raise(); };
            userMsgFromClient();
        }
        else {
            send(client, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, CommMsgBody().composeUINT32(cliThisId));
        }
        EXPECT_TRUE(log.contains(row.line)) << row.what << "\n" << log.text();
        EXPECT_EQ(cli.disconnects, std::vector<_CommPhysicalConnection*>{client}) << row.what;
        srv.onPost = nullptr;
    }
    // The table goes on serving.
    srv.posts.clear();
    userMsgFromClient();
    EXPECT_EQ(srv.posts.size(), 1u);
}

TEST_F(CommRoutingTableLogConn, UnknownTypesAndShutDownTable)
{
    send(client, 0x03, 1, CommMsgBody());
    EXPECT_TRUE(log.has("CommRoutingTable: unknown 03 msg.type from 'cli://10.0.0.9' - ignored"));
    table.shutdown();
    addRoute("srv", {{"tcp://s1", 1, ""}});
    send(client, _COMM_MSGTYPE_CONNECT_REQUEST, 5, connectRequest(cliId, "srv", "obj", "ch"));
    EXPECT_TRUE(cli.posts.empty());
    EXPECT_EQ(Access::cliConnCount(table), 0);
}
TEST_F(CommRoutingTableLogConn, LongProcessingAndCounters)
{
    PFakeClock clock;
    connectTo(5);
    table.setOption("performance", "1");
    struct Row
    {
        uint64_t handlerMs;
        bool logged;
    };
    const Row rows[] = {{1000, false}, {1010, true}};
    for (const Row& row : rows) {
        srv.onPost = [&](const RecordedMsg&) { clock.advanceMs(row.handlerMs); };
        userMsgFromClient();
        char line[96];
        snprintf(line, sizeof line, "CommRoutingTable::routeIncomingMessage(1E): long processing (%u ticks)",
                 static_cast<unsigned>(row.handlerMs));
        EXPECT_EQ(log.has(line), row.logged) << row.handlerMs;
    }
    EXPECT_EQ(Access::typeNumber(table)[_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG], 2u);
    EXPECT_EQ(Access::typeTicks(table)[_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG], 2010u);
}
} // namespace
