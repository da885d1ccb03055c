#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commcliconnroutedtest.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

namespace
{
// The server end of logical connections as a test object: init body STRING guard name, STRING
// password (for "PPWDSID"). Connection type "echo" is served, every other type is refused; user
// messages are answered with id + 1 and "echo:<text>".
class EchoServer : public CommServerObject
{
public:
    EchoServer(_CommInterface& inter, LocalEvents& events_) : CommServerObject(inter), events(events_) {}

    void init(CommMsgBody& initMsg) override
    {
        const char* g;
        const char* p;
        CommMsgParser(initMsg).parseString(g).parseString(p);
        guard = g;
        password = p;
    }

    void processMessage(_CommMsg& msg) override
    {
        switch (msg.type) {
        case _COMM_MSGTYPE_PHYSICAL_CONNECT:
            events.add("up");
            break;
        case _COMM_MSGTYPE_CONNECT_REQUEST:
            request(msg);
            break;
        case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST:
            guardRequest(msg);
            break;
        case _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG:
            echo(msg);
            break;
        case _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT:
            events.add("client disconnect");
            break;
        case _COMM_MSGTYPE_CONNECT_CLIENT_ERROR: {
            uint32_t ids[2];
            uint16_t code;
            CommMsgParser(msg.body).parseUINT32(ids[0]).parseUINT32(ids[1]).parseUINT16(code);
            events.add("client error " + std::to_string(code));
            break;
        }
        default:
            break;
        }
    }

private:
    struct Conn
    {
        uint32_t peer;
        uint32_t session = 0;
    };

    void send(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 6, body);
        inter->_post(msg);
    }
    void refuse(uint32_t peer, uint16_t code, const char* text)
    {
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(0).composeUINT16(code).composeString(text);
        send(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, body);
    }

    void request(_CommMsg& msg)
    {
        CommMsgParser parser(msg.body);
        const ConnectRequestHead head = parseConnectRequestHead(parser);
        const uint32_t peer = head.id;
        const bool offered = std::find(head.guards.begin(), head.guards.end(), guard) != head.guards.end();
        if (head.type != "echo")
            return refuse(peer, 5, "Unknown connection type");
        if (!offered)
            return refuse(peer, 6, "No acceptable guard");
        const uint32_t id = nextId++;
        conns[id] = Conn{peer};
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(id).composeBYTE(6).composeString(guard.c_str());
        send(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, body);
    }

    void guardRequest(_CommMsg& msg)
    {
        uint32_t id;
        uint32_t peer;
        uint32_t session;
        CommMsgParser parser(msg.body);
        parser.parseUINT32(id).parseUINT32(peer).parseUINT32(session);
        conns[id].session = session;
        if (guard == "PPWDSID") {
            const char* user;
            const char* pwd;
            const char* sid;
            parser.parseString(user).parseString(pwd).parseString(sid);
            events.add(std::string("login ") + user + " " + sid);
            if (password != pwd)
                return refuse(peer, 8, "Invalid password");
        }
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(id).composeUINT32(session).composeBYTE(6);
        send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, body);
    }

    void echo(_CommMsg& msg)
    {
        uint32_t id;
        uint32_t peer;
        uint32_t session;
        CommMsgParser(msg.body).parseUINT32(id).parseUINT32(peer).parseUINT32(session);
        msg.body._skipPrefix(16);
        const uint32_t msgId = parseUserMsgPrefix(msg.body);
        const char* text;
        CommMsgParser(msg.body).parseString(text);
        CommMsgBody user;
        user.composeString((std::string("echo:") + text).c_str());
        composeUserMsgPrefix(user, msgId + 1);
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(id).composeUINT32(session).composePBlock(user._readPtr(), user._size());
        send(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, body);
    }

    LocalEvents& events;
    std::string guard;
    std::string password;
    std::map<uint32_t, Conn> conns;
    uint32_t nextId = 0x100;
};

class CommClientConnectionLocalTest : public RoutedClientPoolTest
{
protected:
    void SetUp() override
    {
        openPool("cli://app", 0);
        manager.registerFactory("echo", factory, 1);
    }

    // Creates the object; connections reach it with its name as their server address.
    void startServer(const char* name, const char* guard, const char* password = "")
    {
        CommRoutingTableTest::rules(table).addAlias(name, nullptr, name);
        CommMsgBody init;
        init.composeString(guard).composeString(password);
        ASSERT_TRUE(manager.createObject("echo", name, &init));
        events.waitFor("up", ++servers);
    }
    void ask(TestConnection& conn, uint32_t msgId, const char* text, const std::string& expected)
    {
        CommMsgBody body;
        body.composeString(text);
        conn.post(msgId, body);
        EXPECT_EQ(body._size(), 0u);
        pumpUntil([&] { return !conn.events.empty(); });
        EXPECT_EQ(conn.take(), (std::vector<std::string>{expected}));
    }

    TestObjectFactory<EchoServer, LocalEvents> factory{events};
    int servers = 0;
};

TEST_F(CommClientConnectionLocalTest, NullGuardConnectionExchangesAndComesBackAfterAForcedDisconnect)
{
    startServer("echoNull", "NULL");
    CommClientNullGuardFactory guards;
    TestConnection conn{guards};
    pool->connect(conn, "echoNull", "echoNull", "echo");
    pumpUntil([&] { return conn.isConnected(); });
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected"}));
    ask(conn, 10, "ping", "msg 11 echo:ping");
    ask(conn, 20, "again", "msg 21 echo:again");

    manager.forceDisconnectOf(0, 0, manager.lastChannel());
    pumpUntil([&] { return !conn.events.empty(); });
    EXPECT_EQ(conn.take(),
              (std::vector<std::string>{"closed 9 Inbound connection disconnected - no way to restore connection"}));
    events.waitFor("up", 2); // the object is back under its name

    _CommMsg reconnect = inter->takeTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER, 1000);
    pool->processMessage(reconnect);
    pumpUntil([&] { return conn.isConnected(); });
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected"}));
    ask(conn, 30, "back", "msg 31 echo:back");
    pool->disconnect(conn);
    events.waitFor("client disconnect");
}

TEST_F(CommClientConnectionLocalTest, PasswordGuardWithSessionIdPasses)
{
    startServer("echoPwd", "PPWDSID", "secret");
    CommClientPlainTextPasswordSidGuardFactory guards("alice", "secret", "sid42");
    guards.setLinkEncrypted(true); // an in-process link never leaves the process
    TestConnection conn{guards};
    pool->connect(conn, "echoPwd", "echoPwd", "echo");
    pumpUntil([&] { return conn.isConnected(); });
    EXPECT_EQ(events.count("login alice sid42"), 1);
    EXPECT_EQ(conn.take(), (std::vector<std::string>{"connected"}));
    ask(conn, 1, "hello", "msg 2 echo:hello");
    pool->disconnect(conn);
}

TEST_F(CommClientConnectionLocalTest, RefusalsGiveTheirCodesTextsAndReconnectDecisions)
{
    struct Row
    {
        const char* name;
        const char* object;
        const char* connType;
        const char* closed;
        bool reconnect;
    };
    const Row rows[] = {
        {"unknown connection type", "echoSrv", "chat", "closed 5 Unknown connection type", true},
        {"no acceptable guard", "pwdSrv", "echo", "closed 6 No acceptable guard", false},
        {"no local object", "missing", "echo", "closed 3 No local object", true},
    };
    startServer("echoSrv", "NULL");
    startServer("pwdSrv", "PPWDSID", "x");
    CommRoutingTableTest::rules(table).addAlias("missing", nullptr, "missing");
    CommClientNullGuardFactory guards;
    for (const Row& row : rows) {
        TestConnection conn{guards};
        inter->timers.clear();
        pool->connect(conn, row.object, row.object, row.connType);
        pumpUntil([&] { return !conn.events.empty(); });
        EXPECT_EQ(conn.take(), (std::vector<std::string>{row.closed})) << row.name;
        EXPECT_EQ(conn.getState(), CommClientConnection::_StateConnServerFatalError) << row.name;
        EXPECT_EQ(inter->timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), row.reconnect ? 1 : 0) << row.name;
        pool->disconnect(conn);
    }
}

TEST_F(CommClientConnectionLocalTest, DisconnectDuringNegotiationTellsTheServer)
{
    startServer("echoPwd", "PPWDSID", "secret");
    CommClientPlainTextPasswordSidGuardFactory guards("bob", "secret", "s");
    guards.setLinkEncrypted(true);
    TestConnection conn{guards};
    pool->connect(conn, "echoPwd", "echoPwd", "echo");
    pumpUntil([&] { return conn.getState() == CommClientConnection::_StateConnGuardNegotiation; });
    pool->disconnect(conn);
    events.waitFor("client error 1");
}
} // namespace
