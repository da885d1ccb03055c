#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsrvconntest.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

namespace
{
// Answers every user message with "echo:<text>" under the same message id.
class EchoConnection : public CommServerConnection
{
public:
    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        CommMsgBody reply;
        reply.composeString((std::string("echo:") + text).c_str());
        post(msgId, reply);
    }
};

class EchoFactory : public CommServerConnectionFactory
{
public:
    EchoFactory() : CommServerConnectionFactory(CommServerNullGuardFactory::instance()) {}
    std::unique_ptr<CommServerConnection> createConnection() override { return std::make_unique<EchoConnection>(); }
};

// A server object as the application builds them: its factory, then its pool on the interface.
class EchoObject : public CommServerObject
{
public:
    EchoObject(_CommInterface& inter, LocalEvents& events_) : CommServerObject(inter), pool(inter), events(events_) {}

    void init(CommMsgBody&) override { pool.registerFactory("", factory); }
    void processMessage(_CommMsg& msg) override
    {
        if (msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT)
            events.add("connect echo");
        pool._processMessage(msg);
    }

private:
    EchoFactory factory;
    CommServerConnectionPool pool;
    LocalEvents& events;
};

class CommServerConnectionLocalTest : public ::testing::Test
{
protected:
    void SetUp() override { table.start(); }
    void TearDown() override
    {
        table.shutdown();
        manager.joinAll();
        EXPECT_TRUE(table.waitUntilTerminated(20));
    }

    void send(uint8_t type, CommMsgBody& body)
    {
        _CommMsg msg(type, 6, body);
        table.routeIncomingMessage(app, 0, 0, msg);
    }
    // The next message of that type for the client; others in between are skipped.
    _CommMsg expect(uint8_t type)
    {
        for (;;) {
            _CommMsg msg = link.take();
            if (msg.type == type || msg.type == 0)
                return msg;
        }
    }

    CommLogCapture log;
    PFakeClock clock;
    LocalEvents events;
    CommRoutingTable table;
    TestLocalManager manager{table, events};
    ClientLink link{table};
    TestObjectFactory<EchoObject, LocalEvents> factory{events};
    _CommPhysicalConnection* app = nullptr;
};

// A client reaches the in-process object by name, negotiates the NULL guard with its pool and
// exchanges user messages through the routing table.
TEST_F(CommServerConnectionLocalTest, ClientConnectsThroughTheRoutingTableAndGetsEchoes)
{
    app = table.createIncomingPhysConn("cli://app", &link);
    table.physicalConnConnected(app, 0, 0, 1, 0);
    CommRoutingTableTest::rules(table).addAlias("localsvc", nullptr, "echoObject");
    manager.registerFactory("echo", factory, 1);
    const CommMsgBody init;
    ASSERT_TRUE(manager.createObject("echo", "echoObject", &init));
    events.waitFor("connect echo");

    const uint32_t cliId = 0x1234, session = 77;
    CommMsgBody request;
    request.composeUINT32(cliId).composeString("localsvc").composeString("echoObject").composeString("");
    request.composeString("NULL").composeString("").composeString("");
    send(_COMM_MSGTYPE_CONNECT_REQUEST, request);
    _CommMsg granted = expect(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
    uint32_t to, peer;
    uint8_t priority;
    const char* guard;
    CommMsgParser(granted.body).parseUINT32(to).parseUINT32(peer).parseBYTE(priority).parseString(guard);
    EXPECT_EQ(to, cliId);
    EXPECT_STREQ(guard, "NULL");

    CommMsgBody guardRequest;
    guardRequest.composeUINT32(peer).composeUINT32(cliId).composeUINT32(session);
    send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, guardRequest);
    EXPECT_EQ(leadingIds(expect(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED), 3),
              (std::vector<uint32_t>{cliId, peer, session}));

    for (const char* text : {"ping", "again"}) {
        CommMsgBody user;
        user.composeUINT32(9).composeBYTE(0xFF).composeString(text);
        CommMsgBody msg;
        msg.composeUINT32(peer).composeUINT32(cliId).composeUINT32(session);
        msg.composeUINT32(static_cast<uint32_t>(user._size())).appendContent(user);
        send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, msg);
        _CommMsg reply = expect(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
        uint32_t ids, length, msgId;
        uint8_t mark;
        const char* answer;
        CommMsgParser(reply.body).parseUINT32(ids).parseUINT32(ids).parseUINT32(ids).parseUINT32(length).parseUINT32(
            msgId).parseBYTE(mark).parseString(answer);
        EXPECT_EQ(leadingIds(reply, 3), (std::vector<uint32_t>{cliId, peer, session}));
        EXPECT_EQ(msgId, 9u);
        EXPECT_EQ(std::string(answer), std::string("echo:") + text);
    }
}
} // namespace
