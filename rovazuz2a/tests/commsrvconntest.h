#ifndef rovazuz2a_tests_commsrvconntest_h_included
#define rovazuz2a_tests_commsrvconntest_h_included

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/tests/commconntest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

// The server object's interface as a test sees it: posts and pool timers are kept in order and
// the test fires the timers itself, so time never has to pass.
class SrvConnTestInterface : public PostRecordingInterface<_CommInterface>
{
public:
    uint32_t _postTimer(_CommMsg& msg, int msec) override
    {
        timerDelays.push_back(msec);
        timers.push_back(std::move(msg));
        return static_cast<uint32_t>(timers.size());
    }
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override { return 0; }
    bool _delServerTimer(uint32_t) override { return false; }
    const char* name() const override { return "srvconntest"; }

    _CommMsg takeTimer()
    {
        _CommMsg msg;
        EXPECT_FALSE(timers.empty()) << "no timer";
        if (!timers.empty()) {
            msg = std::move(timers.front());
            timers.pop_front();
            timerDelays.erase(timerDelays.begin());
        }
        return msg;
    }

    std::deque<_CommMsg> timers;
    std::vector<int> timerDelays;
};

// A message as a client (through the routing table) sends it: the UINT32 values, then more.
inline _CommMsg clientMsg(uint8_t type, std::initializer_list<uint32_t> ids, const CommMsgBody& more = CommMsgBody(),
                          uint16_t flags = 0, uint8_t priority = 6)
{
    return routedMsg(type, ids, more, flags, priority);
}

// The connect request of a client: its id, the three names, the guard names and no via names.
inline _CommMsg connectRequest(uint32_t peerId, const char* connType, std::initializer_list<const char*> guards,
                               uint16_t flags = 0, uint8_t priority = 6)
{
    CommMsgBody more;
    more.composeString("server").composeString("object").composeString(connType);
    for (const char* g : guards)
        more.composeString(g);
    more.composeString("").composeString("");
    if (flags & 1)
        more.composeUINT32(peerId).composeUINT32(0);
    return clientMsg(_COMM_MSGTYPE_CONNECT_REQUEST, {peerId}, more, flags, priority);
}

// A plain user message 30: ids, block length, the USERMSG prefix and one STRING.
inline _CommMsg clientUserMsg(uint32_t thisId, uint32_t peerId, uint32_t sessionId, uint32_t msgId, const char* text)
{
    CommMsgBody user;
    user.composeUINT32(msgId).composeBYTE(0xFF).composeString(text);
    CommMsgBody more;
    more.composeUINT32(static_cast<uint32_t>(user._size())).appendContent(user);
    return clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, {thisId, peerId, sessionId}, more);
}

inline std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof(text), "%08X", v);
    return text;
}

inline std::string bodyBytes(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

// A connection that records its callbacks as lines: "connected", "closed <code> <text>",
// "msg <id> <first string>", "quality <q>", "alive", "auth <guard> <user>".
template <class Base>
class RecordingSrvConnection : public Base
{
public:
    explicit RecordingSrvConnection(std::vector<std::string>& events_) : events(events_) {}
    ~RecordingSrvConnection() override { events.push_back("deleted"); }

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        const char* text = "";
        if (body._size() > 0)
            CommMsgParser(body).parseString(text);
        events.push_back("msg " + std::to_string(msgId) + " " + text);
        if (std::string(text) == "throw")
            throw PError("app failure");
    }
    void connected() override { events.push_back("connected"); }
    void qualityUpdated(int quality) override { events.push_back("quality " + std::to_string(quality)); }
    void isAlive() override { events.push_back("alive"); }
    void closedOrDisconnected(int errCode, const char* errMsg) override
    {
        events.push_back("closed " + std::to_string(errCode) + " " + errMsg);
    }
    // The user "later" is left waiting in the guard exchange.
    void getUserAuth(const char* guardType, const char* user, const CommMsgBody& extra, CommMsgBody& request) override
    {
        events.push_back(std::string("auth ") + guardType + " " + user);
        if (std::string(user) != "later")
            Base::getUserAuth(guardType, user, extra, request);
    }

    std::vector<std::string>& events;
};

template <class Conn>
class RecordingSrvFactory : public CommServerConnectionFactory
{
public:
    RecordingSrvFactory(CommServerGuardFactory& guards, std::vector<std::string>& events_)
        : CommServerConnectionFactory(guards), events(events_)
    {
    }
    std::unique_ptr<CommServerConnection> createConnection() override
    {
        return std::make_unique<RecordingSrvConnection<Conn>>(events);
    }
    std::vector<std::string>& events;
};

// The server side of "PPWDSID": STRING user, STRING password, STRING session id, BODY extra. The
// password is checked here; a known user then goes to the connection's authorisation hook.
class SrvConnTestSidGuard : public CommServerGuard
{
public:
    static constexpr uint16_t wrongPasswordCode = 4;

    explicit SrvConnTestSidGuard(std::string password_) : CommServerGuard("PPWDSID"), password(std::move(password_)) {}

    void processFirstRequest(CommMsgParser& p) override
    {
        const char *user, *sentPassword, *sid;
        CommMsgBody extra;
        p.parseString(user).parseString(sentPassword).parseString(sid).parseMsgBody(extra);
        if (password != sentPassword) {
            postRefusal(wrongPasswordCode, "Invalid password", nullptr);
            return;
        }
        CommMsgBody reply;
        getConnection()->authorizeUser(getName(), user, extra, reply);
    }
    void processAddRequest(CommMsgParser&) override { ADD_FAILURE() << "one round trip only"; }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& p) override { commGuardUnwrapPlain(out, p); }
    bool processAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body) override
    {
        if (errCode)
            postRefusal(errCode, errText, body);
        else
            postGranted(CommMsgBody(), body);
        return errCode == 0;
    }
    // Accepts a body holding the password as its one STRING.
    bool checkUserAuth(const CommMsgBody& authData) override
    {
        const char* sent;
        CommMsgParser(authData).parseString(sent);
        return password == sent;
    }

private:
    std::string password;
};

class SrvConnTestSidGuardFactory : public CommServerGuardFactory
{
public:
    explicit SrvConnTestSidGuardFactory(std::string password_) : password(std::move(password_)) {}
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                 CommServerConnectionFactory*) override
    {
        for (const char* name : names)
            if (strcmp(name, "PPWDSID") == 0)
                return std::make_unique<SrvConnTestSidGuard>(password);
        return nullptr;
    }

private:
    std::string password;
};

// Sets an extended connection's sequence numbers, as a long-lived connection would have them.
class CommServerConnectionExTestAccess
{
public:
    static void setNumbers(CommServerConnectionEx& conn, uint32_t current, uint32_t received)
    {
        conn.numbering.currentNumber_ = current;
        conn.numbering.receivedNumber_ = conn.numbering.reportedNumber_ = received;
    }
};

// A connected pool with three connection types: "t" plain and "x" extended under the NULL guard,
// "pwd" plain under the password guard with the password "s3cret".
class SrvConnPoolFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t peer = 0xC1;
    static constexpr uint32_t session = 0x5E55;

    void SetUp() override
    {
        pool.registerFactory("t", plain);
        pool.registerFactory("x", extended);
        pool.registerFactory("pwd", password);
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 255);
        EXPECT_FALSE(pool._processMessage(up));
    }

    bool deliver(_CommMsg msg) { return pool._processMessage(msg); }

    // Sends a connect request; answers the server's id from its grant, 0 when refused.
    uint32_t requestConnection(const char* type = "t", uint32_t from = peer, uint8_t priority = 6)
    {
        deliver(connectRequest(from, type, {"NULL"}, 0, priority));
        _CommMsg first = inter.take();
        if (first.type != _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED)
            return 0;
        const uint32_t thisId = leadingIds(first, 2)[1];
        _CommMsg granted = inter.take();
        EXPECT_EQ(granted.type, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
        return thisId;
    }
    // Runs the NULL guard's request; answers the grant message.
    _CommMsg guardRequest(uint32_t thisId, uint32_t from = peer)
    {
        deliver(clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {thisId, from, session}));
        return inter.take();
    }
    uint32_t connect(const char* type = "t")
    {
        const uint32_t thisId = requestConnection(type);
        EXPECT_EQ(guardRequest(thisId).type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
        return thisId;
    }
    // A "pwd" connection whose guard request for user went in with the right password; the user
    // "later" leaves it in the guard exchange.
    uint32_t passwordConnection(const char* user, uint32_t from = peer)
    {
        deliver(connectRequest(from, "pwd", {"PPWDSID"}));
        const uint32_t thisId = leadingIds(inter.take(), 2)[1];
        inter.take();
        CommMsgBody creds;
        creds.composeString(user).composeString("s3cret").composeString("SID").composeMsgBody(CommMsgBody());
        deliver(clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {thisId, from, session}, creds));
        return thisId;
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }

    CommLogCapture log;
    PFakeClock clock;
    std::vector<std::string> events;
    SrvConnTestInterface inter;
    SrvConnTestSidGuardFactory sidGuards{"s3cret"};
    RecordingSrvFactory<CommServerConnection> plain{CommServerNullGuardFactory::instance(), events};
    RecordingSrvFactory<CommServerConnectionEx> extended{CommServerNullGuardFactory::instance(), events};
    RecordingSrvFactory<CommServerConnection> password{sidGuards, events};
    CommServerConnectionPool pool{inter};
};

#endif
