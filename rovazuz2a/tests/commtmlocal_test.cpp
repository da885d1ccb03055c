#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

namespace
{
std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof(text), "%08X", v);
    return text;
}

class CommLocalThreadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { table.start(); }
    void TearDown() override { stop(); }

    void stop()
    {
        if (stopped)
            return;
        stopped = true;
        table.shutdown();
        manager.joinAll();
        EXPECT_TRUE(table.waitUntilTerminated(20));
    }

    // Creates the object and waits until it is registered and connected; returns its channel id.
    uint32_t createConnected(const char* type, const char* name, const char* tag, const char* mode = "")
    {
        const CommMsgBody init = ScriptedObject::initBody(tag, mode);
        EXPECT_TRUE(manager.createObject(type, name, &init));
        events.waitFor(std::string("connect ") + tag);
        return manager.lastChannel();
    }
    // Gives the object a command and waits until it has run it.
    void command(int thread, int slot, uint32_t channelId, const char* what, const char* tag, int32_t a = 0,
                 int32_t b = 0)
    {
        const std::string done = std::string("cmd ") + what + " " + tag;
        const int before = events.count(done);
        manager.deliver(thread, slot, channelId, ScriptedObject::command(what, a, b));
        events.waitFor(done, before + 1);
    }
    void waitThreadEnd(int thread, int n = 1)
    {
        events.waitFor("thread ended " + std::to_string(thread), n);
        manager.joinAll();
    }

    CommLogCapture log;
    PFakeClock clock;
    LocalEvents events;
    CommRoutingTable table;
    TestLocalManager manager{table, events};
    ClientLink link{table}; // the application's side of in-process links
    ScriptedFactory factory{events};
    bool stopped = false;
};

TEST_F(CommLocalThreadManagerTest, CreatedObjectRegistersItsNameAndIsConnected)
{
    manager.registerFactory("t", factory, 2);
    createConnected("t", "obj1", "a");
    EXPECT_TRUE(table.isServerObjectRegistered("obj1"));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"init a", "connect a"}));
    for (const char* line : {"Started Local thread #0 - type 't'", "Sending CREATESERVER msg to local thread #0",
                             "LocalThread[ 0 ]: Creating Server 'obj1'",
                             "LocalThread[ 0 ]: ServerObject 'obj1' created in slot 0",
                             "LocalThread[ 0 ]: ServerObject( 0 ) registered"})
        EXPECT_EQ(log.count(line), 1) << line;
    EXPECT_EQ(std::string(manager.getName()), "CommLocalThreadManager");
}

TEST_F(CommLocalThreadManagerTest, UnknownTypeStartsNothingAndTheFirstRegistrationStays)
{
    EXPECT_FALSE(manager.createObject("t", "obj", nullptr));
    EXPECT_FALSE(log.contains("Started Local thread"));

    ScriptedFactory second{events};
    manager.registerFactory("t", factory, 1);
    manager.registerFactory("t", second, 3);
    createConnected("t", "o1", "a");
    createConnected("t", "o2", "b");
    EXPECT_EQ(factory.created, 2);
    EXPECT_EQ(second.created, 0);
    EXPECT_TRUE(log.has("Started Local thread #1 - type 't'")); // capacity 1 kept
}

TEST_F(CommLocalThreadManagerTest, ThreadsFillUpToTheCapacityOfTheirType)
{
    struct Row
    {
        const char* type;
        int capacity;
        int objects;
        int firstThreadObjects; // objects sent to the type's first thread
    };
    const Row rows[] = {
        {"one", 1, 2, 1},
        {"three", 3, 4, 3},
        {"many", 40, 33, 32}, // a thread has 32 object slots
    };
    // Threads are shared by the types of one factory, so each type has its own.
    std::vector<std::unique_ptr<ScriptedFactory>> factories;
    int nextThread = 0;
    for (const Row& row : rows) {
        factories.push_back(std::make_unique<ScriptedFactory>(events));
        manager.registerFactory(row.type, *factories.back(), row.capacity);
        for (int i = 0; i < row.objects; ++i) {
            const std::string name = std::string(row.type) + std::to_string(i);
            const CommMsgBody init = ScriptedObject::initBody(name.c_str());
            ASSERT_TRUE(manager.createObject(row.type, name.c_str(), &init));
        }
        const std::string first = "Sending CREATESERVER msg to local thread #" + std::to_string(nextThread);
        const std::string second = "Sending CREATESERVER msg to local thread #" + std::to_string(nextThread + 1);
        EXPECT_EQ(log.count(first), row.firstThreadObjects) << row.type;
        EXPECT_EQ(log.count(second), row.objects - row.firstThreadObjects) << row.type;
        EXPECT_EQ(log.count("Started Local thread #" + std::to_string(nextThread + 1) + " - type '" + row.type + "'"),
                  1)
            << row.type;
        nextThread += 2;
    }
    for (const Row& row : rows) {
        for (int i = 0; i < row.objects; ++i)
            events.waitFor("connect " + std::string(row.type) + std::to_string(i));
    }
}

TEST_F(CommLocalThreadManagerTest, FreedPlaceInAThreadIsUsedAgain)
{
    manager.registerFactory("t", factory, 3);
    const uint32_t first = createConnected("t", "o0", "a");
    createConnected("t", "o1", "b");
    createConnected("t", "o2", "c");
    createConnected("t", "o3", "d"); // thread #1
    command(0, 0, first, "exit", "a");
    events.waitFor("destroyed a");
    events.waitFor("released 0");
    createConnected("t", "o4", "e");
    EXPECT_EQ(log.count("Sending CREATESERVER msg to local thread #0"), 4);
    EXPECT_EQ(log.count("LocalThread[ 0 ]: ServerObject 'o4' created in slot 0"), 1);
    EXPECT_FALSE(table.isServerObjectRegistered("o0"));
}

TEST_F(CommLocalThreadManagerTest, ThreadEndsWithItsLastObjectAndTheNextObjectStartsANewOne)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o1", "a");
    command(0, 0, channel, "exit", "a");
    waitThreadEnd(0);
    EXPECT_TRUE(log.has("Exiting LocalThread #0"));
    EXPECT_FALSE(table.isServerObjectRegistered("o1"));
    EXPECT_EQ(CommRoutingTableTest::incomingCount(table), 0u);
    manager.forceDisconnectOf(0, 0, channel); // the thread is gone: nothing to tell
    manager.forceDisconnectOf(7, 0, channel);
    EXPECT_FALSE(log.contains("forceDisconnect received"));

    createConnected("t", "o2", "b");
    EXPECT_EQ(log.count("Started Local thread #0 - type 't'"), 2);
}

TEST_F(CommLocalThreadManagerTest, ObjectRefusedAtInitIsDestroyedUnregisteredAndEndsItsThread)
{
    struct Row
    {
        const char* mode;
        const char* line; // null: nothing logged for the object
    };
    const Row rows[] = {
        {"exit", nullptr},
        {"throw", "PError caught/object will be destroyed in ServerObject::init(): init failed"},
    };
    manager.registerFactory("t", factory, 1);
    int ends = 0;
    for (const Row& row : rows) {
        const std::string name = std::string("o-") + row.mode;
        const CommMsgBody init = ScriptedObject::initBody(row.mode, row.mode);
        ASSERT_TRUE(manager.createObject("t", name.c_str(), &init));
        waitThreadEnd(0, ++ends);
        EXPECT_EQ(events.count(std::string("destroyed ") + row.mode), 1) << row.mode;
        EXPECT_EQ(events.count(std::string("connect ") + row.mode), 0) << row.mode;
        EXPECT_FALSE(log.contains("ServerObject '" + name + "' created")) << row.mode;
        if (row.line) {
            EXPECT_TRUE(log.has(row.line)) << row.mode;
        }
        EXPECT_FALSE(table.isServerObjectRegistered(name.c_str())) << row.mode;
        EXPECT_EQ(CommRoutingTableTest::incomingCount(table), 0u) << row.mode;
    }
    EXPECT_EQ(log.count("Exiting LocalThread #0"), 2);
    EXPECT_FALSE(log.contains("_COMM_MSGTYPE_REGISTER_SERVEROBJECT"));
}

TEST_F(CommLocalThreadManagerTest, ExitAskedInsideProcessMessageDestroysTheObjectEvenWhenTheCallThrows)
{
    struct Row
    {
        const char* command;
        bool destroyed;
        const char* line;
    };
    const Row rows[] = {
        {"exit", true, nullptr},
        {"exitthrow", true, "PError caught/ignored in ServerObject::processMessage( 70 ): after exit"},
        {"throw", false, "... caught/ignored in ServerObject::processMessage( 70 )"},
    };
    manager.registerFactory("t", factory, 1);
    int ends = 0;
    for (const Row& row : rows) {
        const uint32_t channel = createConnected("t", row.command, row.command);
        command(0, 0, channel, row.command, row.command);
        if (row.destroyed)
            waitThreadEnd(0, ++ends);
        else
            command(0, 0, channel, "noop", row.command); // still there
        EXPECT_EQ(events.count(std::string("destroyed ") + row.command), row.destroyed ? 1 : 0) << row.command;
        if (row.line) {
            EXPECT_TRUE(log.has(row.line)) << row.command;
        }
    }
}

TEST_F(CommLocalThreadManagerTest, TimersFireWhenDueAndACancelledOneNever)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o", "a");
    command(0, 0, channel, "timer", "a", 1, 50);
    command(0, 0, channel, "timer", "a", 2, 50);
    EXPECT_EQ(events.count("handle 1"), 1);
    EXPECT_EQ(events.count("handle 2"), 1);
    command(0, 0, channel, "cancel", "a", 1);
    command(0, 0, channel, "cancel", "a", 1);
    EXPECT_EQ(events.count("cancel true"), 1);
    EXPECT_EQ(events.count("cancel false"), 1);

    clock.advanceMs(49);
    command(0, 0, channel, "noop", "a");
    EXPECT_EQ(events.count("timer 2 handle 2"), 0);
    clock.advanceMs(1);
    events.waitFor("timer 2 handle 2");
    command(0, 0, channel, "noop", "a");
    EXPECT_EQ(events.count("timer 1 handle 1"), 0);
}

TEST_F(CommLocalThreadManagerTest, PoolDelayedMessagesReachProcessMessageAndOtherTypesAreRefused)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o", "a");
    command(0, 0, channel, "pooltimer", "a", 0, 10);
    command(0, 0, channel, "othertimer", "a", 0, 10);
    command(0, 0, channel, "noop", "a");
    EXPECT_TRUE(log.contains("PError caught/ignored in ServerObject::processMessage( 70 ): Assertion failed"));
    clock.advanceMs(10);
    events.waitFor("msg 82 9,8");
    command(0, 0, channel, "noop", "a");
    EXPECT_EQ(events.count("msg 96 9,8"), 0);

    // A type 0 delayed message is the object's own timer.
    command(0, 0, channel, "servertimer", "a", 5, 10);
    EXPECT_EQ(events.count("handle 2"), 1);
    clock.advanceMs(10);
    events.waitFor("timer 5 handle 2");
}

TEST_F(CommLocalThreadManagerTest, ObjectPostsToItselfAndSeesItsQueue)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o", "a");
    command(0, 0, channel, "self", "a");
    events.waitFor("cmd noop a");
    command(0, 0, channel, "queries", "a");
    EXPECT_EQ(events.count("queries 0 -1"), 1);
}

TEST_F(CommLocalThreadManagerTest, ForcedDisconnectReconnectsAndRegistersTheNameAgain)
{
    manager.registerFactory("t", factory, 2);
    const uint32_t old = createConnected("t", "o", "a");
    manager.forceDisconnectOf(0, 0, old);
    events.waitFor("connect a", 2);
    const uint32_t now = manager.lastChannel();
    EXPECT_NE(now, old);
    EXPECT_EQ(events.all(), (std::vector<std::string>{"init a", "connect a", "disconnect a", "connect a"}));
    EXPECT_TRUE(table.isServerObjectRegistered("o"));
    for (const char* line : {"LocalThread[ 0 ]: ServerObject( 0 ) - forceDisconnect received",
                             "LocalThread[ 0 ]: ServerObject( 0 ) - forceDisconnect: disconnecting...",
                             "LocalThread[ 0 ]: ServerObject( 0 ) - forceDisconnect: reconnecting..."})
        EXPECT_EQ(log.count(line), 1) << line;
    EXPECT_EQ(log.count("LocalThread[ 0 ]: ServerObject( 0 ) registered"), 2);
    EXPECT_EQ(CommRoutingTableTest::incomingCount(table), 0u); // the old link is gone

    manager.deliver(0, 0, old, ScriptedObject::command("noop"));
    manager.forceDisconnectOf(0, 0, old);
    command(0, 0, now, "noop", "a");
    EXPECT_EQ(events.count("cmd noop a"), 1);
    EXPECT_TRUE(log.has("LocalThread[ 0 ]: message to obsolete channelId=" + hex8(old) + " - ignored"));
    EXPECT_TRUE(log.has("LocalThread[ 0 ]: forceDisconnect for obsolete channelId=" + hex8(old) + " - ignored"));
    EXPECT_EQ(events.count("disconnect a"), 1);
}

TEST_F(CommLocalThreadManagerTest, ForcedDisconnectDestroysAnObjectThatAsksForIt)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o", "a", "exitondisconnect");
    manager.forceDisconnectOf(0, 0, channel);
    waitThreadEnd(0);
    EXPECT_EQ(events.all(), (std::vector<std::string>{"init a", "connect a", "disconnect a", "destroyed a", "released 0",
                                                    "thread ended 0"}));
    EXPECT_FALSE(log.contains("forceDisconnect: reconnecting..."));
    EXPECT_FALSE(table.isServerObjectRegistered("o"));
}

TEST_F(CommLocalThreadManagerTest, ForcedDisconnectBeforeRegistrationDestroysTheObject)
{
    manager.registerFactory("t", factory, 1);
    // The object's malformed message makes the routing table force its link closed at once.
    const CommMsgBody init = ScriptedObject::initBody("a", "badpost");
    ASSERT_TRUE(manager.createObject("t", "o", &init));
    waitThreadEnd(0);
    EXPECT_TRUE(log.has("LocalThread[ 0 ]: ServerObject( 0 ) has no registered name yet and forceDisconnect called "
                        "- will be destroyed"));
    EXPECT_EQ(events.count("connect a"), 0);
    EXPECT_FALSE(table.isServerObjectRegistered("o"));
}

TEST_F(CommLocalThreadManagerTest, RefusedNameDestroysTheObjectWithItsTimers)
{
    manager.registerFactory("t", factory, 2);
    const uint32_t channel = createConnected("t", "dup", "a");
    const CommMsgBody init = ScriptedObject::initBody("b", "timer"); // files timer 1 in init
    ASSERT_TRUE(manager.createObject("t", "dup", &init));
    events.waitFor("destroyed b");
    EXPECT_EQ(events.count("handle 1"), 1);
    EXPECT_TRUE(log.has("LocalThread[ 0 ]: ServerObject( 1 ): Unable to register name with CommRoutingTable (err=01) "
                        "- object destroyed"));
    clock.advanceMs(10);
    command(0, 0, channel, "noop", "a");
    EXPECT_EQ(events.count("timer 1 handle 1"), 0);
    EXPECT_EQ(events.count("connect b"), 0);
    EXPECT_EQ(events.count("thread ended 0"), 0);
}

TEST_F(CommLocalThreadManagerTest, ShutdownWaitsUntilEveryObjectHasTerminated)
{
    manager.registerFactory("t", factory, 2);
    const CommMsgBody slow = ScriptedObject::initBody("a", "", 2); // refuses twice
    ASSERT_TRUE(manager.createObject("t", "o1", &slow));
    createConnected("t", "o2", "b");
    events.waitFor("connect a");
    stop();
    EXPECT_EQ(manager.pauses, (std::vector<int>{100, 100}));
    EXPECT_EQ(events.count("shutdown a"), 1);
    EXPECT_EQ(events.count("shutdown b"), 1);
    EXPECT_EQ(events.count("terminated? a"), 3);
    EXPECT_EQ(events.count("destroyed a"), 1);
    EXPECT_EQ(events.count("destroyed b"), 1);
    const std::string text = log.text();
    const size_t begin = text.find("LocalThread #0 shutdown - exiting");
    const size_t end = text.find("LocalThread: objects terminated");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(begin, end);
    EXPECT_TRUE(manager.isTerminated());
}

TEST_F(CommLocalThreadManagerTest, DumpsOnRequest)
{
    manager.registerFactory("t", factory, 2);
    const uint32_t channel = createConnected("t", "o", "a");
    CommMsgBody body;
    body.composeUINT32(_CommManageableThread::serviceRequestDump);
    manager.deliver(0, 0, channel, _CommMsg(_COMM_MSGTYPE_SERVICEREQUEST, 15, body));
    command(0, 0, channel, "noop", "a");
    EXPECT_TRUE(log.contains("Dump=== size of queue = "));
    manager.dump();
    EXPECT_TRUE(log.has("Dump=== 'CommLocalThreadManager' Number of threads = 1"));
    EXPECT_TRUE(log.contains("Dump=== Thread 0, maxSlots=2,slotLeft=1, thread=0x"));
}

TEST_F(CommLocalThreadManagerTest, SharedBodyReachesTheObjectAsAPrivateCopyWithItsIds)
{
    manager.registerFactory("t", factory, 1);
    const uint32_t channel = createConnected("t", "o", "a");
    CommMsgBody body;
    body.composeUINT32(0).composeUINT32(0).composeString("data");
    body.makeShared();
    _CommMsg msg;
    msg.initShared(0x60, 5, body);
    msg.flags |= _CommMsg::flagIdPatch;
    msg.recvId = 11;
    msg.sendId = 22;
    manager.deliver(0, 0, channel, std::move(msg));
    events.waitFor("msg 96 11,22");
}

TEST_F(CommLocalThreadManagerTest, MisuseOfTheRegistrationIsRefused)
{
    EXPECT_THROW(manager.registerFactory("t", factory, 0), PAssert);
    EXPECT_FALSE(manager.createObject("t", "o", nullptr));
}

// A client object of the application reaches the in-process object by name through the routing
// table, over the logical-connection exchange, and gets its replies.
TEST_F(CommLocalThreadManagerTest, ClientReachesTheLocalObjectByNameAndGetsReplies)
{
    _CommPhysicalConnection* app = table.createIncomingPhysConn("cli://app", &link);
    table.physicalConnConnected(app, 0, 0, 1, 0);
    CommRoutingTableTest::rules(table).addAlias("localsvc", nullptr, "echoObject");
    manager.registerFactory("echo", factory, 1);
    const uint32_t channel = createConnected("echo", "echoObject", "echo");

    const uint32_t cliId = 0x1234;
    auto send = [&](uint8_t type, CommMsgBody& body) {
        _CommMsg msg(type, 6, body);
        table.routeIncomingMessage(app, 0, 0, msg);
    };
    // Connects and returns the routing table's id of the connection.
    auto connect = [&] {
        CommMsgBody request;
        request.composeUINT32(cliId).composeString("localsvc").composeString("obj").composeString("");
        request.composeString("NULL").composeString("").composeString("");
        send(_COMM_MSGTYPE_CONNECT_REQUEST, request);
        _CommMsg accepted = link.take();
        EXPECT_EQ(accepted.type, _COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED);
        _CommMsg granted = link.take();
        EXPECT_EQ(granted.type, _COMM_MSGTYPE_CONNECT_REQUEST_GRANTED);
        uint32_t to;
        uint32_t peer;
        uint8_t priority;
        const char* guard;
        CommMsgParser(granted.body).parseUINT32(to).parseUINT32(peer).parseBYTE(priority).parseString(guard);
        EXPECT_EQ(to, cliId);
        EXPECT_STREQ(guard, "NULL");
        CommMsgBody guardRequest;
        guardRequest.composeUINT32(peer).composeUINT32(cliId).composeUINT32(5);
        send(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, guardRequest);
        EXPECT_EQ(link.take().type, _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED);
        return peer;
    };
    auto ask = [&](uint32_t peer, const char* text) {
        CommMsgBody user;
        user.composeUINT32(peer).composeUINT32(cliId).composeUINT32(5).composeString(text);
        send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, user);
        _CommMsg reply = link.take();
        EXPECT_EQ(reply.type, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
        uint32_t to;
        uint32_t from;
        uint32_t session;
        const char* answer;
        CommMsgParser(reply.body).parseUINT32(to).parseUINT32(from).parseUINT32(session).parseString(answer);
        EXPECT_EQ(to, cliId);
        EXPECT_EQ(from, peer);
        EXPECT_EQ(session, 5u);
        return std::string(answer);
    };

    const uint32_t peer = connect();
    EXPECT_EQ(ask(peer, "ping"), "echo:ping");
    EXPECT_EQ(ask(peer, "again"), "echo:again");

    // A forced disconnect closes the client's connection; the object comes back under its name.
    manager.forceDisconnectOf(0, 0, channel);
    _CommMsg lost = link.take();
    EXPECT_EQ(lost.type, _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR);
    uint32_t to;
    uint32_t from;
    uint16_t code;
    const char* text;
    CommMsgParser(lost.body).parseUINT32(to).parseUINT32(from).parseUINT16(code).parseString(text);
    EXPECT_EQ(code, 9);
    EXPECT_STREQ(text, "Inbound connection disconnected - no way to restore connection");
    events.waitFor("connect echo", 2);
    EXPECT_EQ(ask(connect(), "back"), "echo:back");
}
} // namespace
