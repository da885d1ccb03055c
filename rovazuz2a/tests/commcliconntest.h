#ifndef rovazuz2a_tests_commcliconntest_h_included
#define rovazuz2a_tests_commcliconntest_h_included

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commusermsgprefix.h"
#include "rovazuz2a/tests/commconntest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "plib/pclock.h"

// The pool's interface as a test sees it: posts and timers are kept in order; the test plays the
// server side and fires the timers itself, so time never has to pass.
class CliConnTestInterface : public PostRecordingInterface<_CommClientOnlyInterface>
{
public:
    struct Timer
    {
        _CommMsg msg;
        int msec;
    };

    uint32_t _postTimer(_CommMsg& msg, int msec) override
    {
        timers.push_back(Timer{std::move(msg), msec});
        return static_cast<uint32_t>(timers.size());
    }

    // The oldest pending timer of that type, taken out; fails the test when there is none.
    _CommMsg takeTimer(uint8_t type, int expectedMsec)
    {
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->msg.type == type) {
                EXPECT_EQ(it->msec, expectedMsec);
                _CommMsg msg = std::move(it->msg);
                timers.erase(it);
                return msg;
            }
        }
        ADD_FAILURE() << "no timer of type " << int(type);
        return _CommMsg();
    }
    int timerCount(uint8_t type) const
    {
        int n = 0;
        for (const Timer& t : timers)
            n += t.msg.type == type;
        return n;
    }

    std::deque<Timer> timers;
};

// A log line as the code formats it.
inline std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string formatLine(const char* format, ...)
{
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A message as the server (through the routing table) sends it: the UINT32 values, then more.
inline _CommMsg serverMsg(uint8_t type, std::initializer_list<uint32_t> ids, CommMsgBody more = CommMsgBody(),
                          uint16_t flags = 0)
{
    return routedMsg(type, ids, more, flags, 6);
}

// The head of a connect request: the client's id, the three names and the guard names up to the
// empty one that ends them.
struct ConnectRequestHead
{
    uint32_t id;
    std::string server;
    std::string object;
    std::string type;
    std::vector<std::string> guards;
};
// Leaves the parser at the via names.
inline ConnectRequestHead parseConnectRequestHead(CommMsgParser& parser)
{
    ConnectRequestHead head;
    const char* server;
    const char* object;
    const char* type;
    const char* guard;
    parser.parseUINT32(head.id).parseString(server).parseString(object).parseString(type);
    head.server = server;
    head.object = object;
    head.type = type;
    for (parser.parseString(guard); *guard; parser.parseString(guard))
        head.guards.push_back(guard);
    return head;
}

// A connection that records its callbacks as lines: "connected", "connected info",
// "closed <code> <text>", "msg <id> <first string of the body>", "quality <q>".
template <class Base>
class RecordingConnection : public Base
{
public:
    using Base::Base;

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        if (throwIn == "processMessage")
            throw PError("app failure");
        const char* text = "";
        if (body._size() > 0)
            CommMsgParser(body).parseString(text);
        events.push_back("msg " + std::to_string(msgId) + " " + text);
    }
    void connected(const CommMsgBody* info) override
    {
        events.push_back(info ? "connected info" : "connected");
        if (throwIn == "connected")
            throw std::runtime_error("std failure");
    }
    bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override
    {
        events.push_back("closed " + std::to_string(errCode) + " " + errMsg + (errBody ? " body" : ""));
        if (throwIn == "closed")
            throw 5;
        return stayClosed >= 0 ? stayClosed != 0 : Base::closed(errCode, errMsg, errBody);
    }
    void qualityUpdated(uint8_t quality) override { events.push_back("quality " + std::to_string(quality)); }

    // The events since the last call.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    int stayClosed = -1; // -1: the default decision
    std::string throwIn;
};

using TestConnection = RecordingConnection<CommClientConnection>;
using TestConnectionEx = RecordingConnection<CommClientConnectionEx>;

// The pool on a recording interface, with the server's side of the exchange played by the test.
class CliConnPoolFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t serverPeer = 0x5000;

    // Hands the pool one message; true when it belonged to the pool.
    bool feed(_CommMsg msg) { return pool.processMessage(msg); }
    void physicalConnect() { EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, {}))); }

    // Takes the connect request and checks its fields.
    void expectConnectRequest(const CommClientConnection& conn)
    {
        _CommMsg request = inter.take();
        ASSERT_EQ(request.type, _COMM_MSGTYPE_CONNECT_REQUEST);
        EXPECT_EQ(request.flags, conn.getVersion() == 1 ? 1 : 0);
        CommMsgParser parser(request.body);
        const ConnectRequestHead head = parseConnectRequestHead(parser);
        EXPECT_EQ(head.id, conn.getThisId());
        EXPECT_EQ(head.server, "srv");
        EXPECT_EQ(head.object, "obj");
        EXPECT_EQ(head.type, "kind");
        EXPECT_FALSE(head.guards.empty());
        const char* via;
        parser.parseString(via);
        EXPECT_STREQ(via, "");
        if (conn.getVersion() == 1) {
            uint32_t clientId;
            uint32_t serverId;
            parser.parseUINT32(clientId).parseUINT32(serverId);
            EXPECT_EQ(clientId, conn.getThisId());
            EXPECT_EQ(serverId, 0u);
        }
        EXPECT_TRUE(parser.parseEnded());
    }

    // Runs the exchange up to the guard request (what was posted before is dropped); returns its
    // session id, 0 when no guard request was sent.
    uint32_t grant(CommClientConnection& conn, const char* name = nullptr, uint8_t priority = 6)
    {
        inter.posted.clear();
        CommMsgBody rest;
        rest.composeBYTE(priority).composeString(name ? name : guardName);
        EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, {conn.getThisId(), serverPeer})));
        EXPECT_TRUE(
            feed(serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, {conn.getThisId(), serverPeer}, std::move(rest))));
        if (conn.getState() != CommClientConnection::_StateConnGuardNegotiation)
            return 0;
        _CommMsg request = inter.take();
        EXPECT_EQ(request.type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST);
        const std::vector<uint32_t> ids = leadingIds(request, 3);
        EXPECT_EQ(ids[0], serverPeer);
        EXPECT_EQ(ids[1], conn.getThisId());
        return ids[2];
    }
    void guardGranted(CommClientConnection& conn, CommMsgBody more = CommMsgBody(), uint16_t flags = 0,
                      uint8_t priority = 6)
    {
        CommMsgBody rest;
        rest.composeBYTE(priority).appendContent(more);
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED,
                                      {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(rest), flags));
    }
    // Connects through the whole exchange.
    void open(CommClientConnection& conn)
    {
        if (!pool.isConnected())
            physicalConnect();
        pool.connect(conn, "srv", "obj", "kind");
        expectConnectRequest(conn);
        grant(conn);
        guardGranted(conn);
        ASSERT_EQ(conn.getState(), CommClientConnection::_StateConnOk);
    }
    // A user message from the server in the plain form.
    _CommMsg userMsg(const CommClientConnection& conn, uint32_t msgId, const char* text)
    {
        CommMsgBody user;
        user.composeString(text);
        composeUserMsgPrefix(user, msgId);
        CommMsgBody more;
        more.composePBlock(user._readPtr(), user._size());
        return serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, {conn.getThisId(), serverPeer, conn.getSessionId()},
                         std::move(more));
    }

    CommLogCapture log;
    PFakeClock clock;
    CliConnTestInterface inter;
    CommClientConnectionPool pool{inter};
    const char* guardName = "NULL"; // the guard the server picks
};

#endif
