#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/commclientprocessor.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/pclock.h"
#include "rovazuz2a/commgrdrsacli.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commcliconntest.h"

namespace
{
// Runs the test's hook from inside the pool's dispatch.
class HookedConnection : public TestConnection
{
public:
    using TestConnection::TestConnection;
    void connected(const CommMsgBody* info) override
    {
        TestConnection::connected(info);
        if (onConnected)
            onConnected();
    }
    std::function<void()> onConnected;
};

class DeletionRecordingSubscriber : public CommClientSubscriber
{
public:
    explicit DeletionRecordingSubscriber(std::vector<std::string>& record_) : record(record_) {}
    ~DeletionRecordingSubscriber() override
    {
        record.push_back(isSubscribed() ? "deleted while subscribed" : "deleted unsubscribed");
    }

private:
    std::vector<std::string>& record;
};

class CommClientProcessorTest : public AppModuleTest
{
protected:
    static constexpr uint32_t serverPeer = 0x5000;

    void SetUp() override
    {
        AppModuleTest::SetUp();
        processor = std::make_unique<_CommClientProcessor>(inter);
    }
    void TearDown() override
    {
        processor.reset();
        AppModuleTest::TearDown();
    }

    bool feed(_CommMsg msg) { return processor->processMessage(msg); }
    _CommClientConnectionPool& pool() { return processor->getConnectionPool(); }
    _CommClientSubscriberPool& subscribers() { return processor->getSubscriberPool(); }

    // Registers the connection (outside a dispatch) and plays the server up to the guard's grant,
    // which calls connected() inside the dispatch.
    void open(CommClientConnection& conn)
    {
        feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, {}));
        pool().connect(conn, "srv", "obj", "kind");
        CommMsgBody rest;
        rest.composeBYTE(6).composeString("NULL");
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED, {conn.getThisId(), serverPeer}));
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, {conn.getThisId(), serverPeer}, std::move(rest)));
        CommMsgBody granted;
        granted.composeBYTE(6);
        inter.posted.clear();
        feed(serverMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED,
                       {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(granted)));
    }
    std::vector<int> postedTypes()
    {
        std::vector<int> types;
        for (const _CommMsg& msg : inter.posted)
            types.push_back(msg.type);
        inter.posted.clear();
        return types;
    }

    PFakeClock clock;
    CliConnTestInterface inter;
    CommClientNullGuardFactory guards;
    std::unique_ptr<_CommClientProcessor> processor;
};
}

TEST_F(CommClientProcessorTest, OutsideADispatchOperationsActAtOnce)
{
    EXPECT_EQ(module->getConnectionPools().size(), 1u);
    TestConnection conn(guards);
    pool().connect(conn, "srv", "obj", "kind");
    EXPECT_TRUE(conn.isRegistered());
    // A connect of a registered connection disconnects it first.
    pool().connect(conn, "srv2", "obj", "kind");
    EXPECT_TRUE(conn.isRegistered());
    EXPECT_STREQ(conn.getServer(), "srv2");
    pool().disconnect(conn);
    EXPECT_FALSE(conn.isRegistered());
    pool().disconnect(conn);
    processor.reset();
    EXPECT_TRUE(module->getConnectionPools().empty());
}

TEST_F(CommClientProcessorTest, ADisconnectOfItsOwnConnectionDuringTheDispatchWaitsForItsEnd)
{
    HookedConnection conn(guards);
    bool registeredInside = false;
    conn.onConnected = [&] {
        pool().disconnect(conn);
        registeredInside = conn.isRegistered();
        EXPECT_TRUE(processor->isInDispatch());
    };
    open(conn);
    EXPECT_TRUE(registeredInside);
    EXPECT_FALSE(conn.isRegistered());
    EXPECT_FALSE(processor->isInDispatch());
    EXPECT_EQ(postedTypes(), std::vector<int>{_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT});
}

TEST_F(CommClientProcessorTest, AConnectAndADisconnectDuringOneMessageRunInThatOrder)
{
    HookedConnection conn(guards);
    TestConnection other(guards);
    conn.onConnected = [&] {
        pool().connect(other, "srv", "obj2", "kind");
        pool().disconnect(other);
        EXPECT_FALSE(other.isRegistered());
    };
    open(conn);
    EXPECT_FALSE(other.isRegistered());
    EXPECT_TRUE(conn.isRegistered());
    const std::vector<int> types = postedTypes();
    EXPECT_EQ(types.front(), _COMM_MSGTYPE_CONNECT_REQUEST);
}

TEST_F(CommClientProcessorTest, SubscriberOperationsRunFirstAndAnUnsubscribeBeforeADelete)
{
    std::vector<std::string> record;
    HookedConnection conn(guards);
    auto* subscriber = new DeletionRecordingSubscriber(record);
    feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, {}));
    subscribers().subscribe(*subscriber, "srv", "obj", "pub");
    EXPECT_TRUE(subscriber->isSubscribed());
    conn.onConnected = [&] {
        pool().disconnect(conn);
        subscribers().unsubscribe(*subscriber);
        subscribers().deleteSubscriber(subscriber);
        EXPECT_TRUE(record.empty());
    };
    open(conn);
    EXPECT_EQ(record, std::vector<std::string>{"deleted unsubscribed"});
    const std::vector<int> types = postedTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_NE(types.front(), _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT);
    EXPECT_EQ(types.back(), _COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT);
}

TEST_F(CommClientProcessorTest, AQueuedOperationNeverReachesAConnectionThatWent)
{
    HookedConnection conn(guards);
    auto other = std::make_unique<TestConnection>(guards);
    conn.onConnected = [&] {
        pool().connect(*other, "srv", "obj2", "kind");
        pool().cancelQueued(other.get());
        other.reset();
    };
    open(conn);
    EXPECT_TRUE(conn.isRegistered());
}

TEST_F(CommClientProcessorTest, HttpMessagesNeverReachThePools)
{
    _CommMsg msg(CommExtHttpInstance::clientMsgType, 6);
    msg.recvId = 0x1234;
    msg.sendId = 0;
    EXPECT_TRUE(processor->processMessage(msg));
    EXPECT_TRUE(log.has("CommExtHttpInstance::_processMessage: message 0 to connId 00001234: connection not found"));
    _CommMsg unknown(0x7E, 6);
    EXPECT_FALSE(processor->processMessage(unknown));
}

TEST_F(CommClientProcessorTest, AFailingQueuedOperationEndsItsPassAndTheRestIsDropped)
{
    HookedConnection conn(guards);
    CommClientRsaGuardFactory withoutCredentials;
    TestConnection failing(withoutCredentials);
    TestConnection after(guards);
    conn.onConnected = [&] {
        pool().connect(failing, "srv", "obj2", "kind");
        pool().connect(after, "srv", "obj3", "kind");
    };
    open(conn);
    EXPECT_EQ(log.count("in _CommClientConnectionPool::processMessageComplete"), 1u);
    EXPECT_FALSE(after.isRegistered());
    // Nothing is left for the next message.
    feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, {}));
    EXPECT_FALSE(after.isRegistered());
    EXPECT_EQ(log.count("in _CommClientConnectionPool::processMessageComplete"), 1u);
}
