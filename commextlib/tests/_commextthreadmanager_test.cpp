#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/_commextconnidqueue.h"
#include "commextlib/tests/commexthttptest.h"
#include "plib/perror.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
// A client instance whose channel counter a test may set.
class CountedInstance : public CommExtHttpClientInstance
{
public:
    using CommExtHttpClientInstance::CommExtHttpClientInstance;
    void setChannelCounter(uint32_t value) { channelCounter = value; }
    bool threadExists(int index)
    {
        PLock guard(threadLock);
        return index < static_cast<int>(threads.size()) && threads[index].thread != nullptr;
    }
};

// Waits (without sleeping) until the condition holds or five seconds passed.
template <class Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ConnIdQueue, HandsOutIdsInOrderAndEndsWhenClosed)
{
    _CommExtConnIdQueue queue;
    int id = 0;
    EXPECT_EQ(queue.waitPop(id, 0), 2);
    queue.push(5);
    queue.push(6);
    EXPECT_EQ(queue.waitPop(id, -1), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(queue.waitPop(id, -1), 0);
    EXPECT_EQ(id, 6);
    EXPECT_EQ(queue.waitPop(id, 0), 2);
    std::thread closer([&] { queue.close(); });
    EXPECT_EQ(queue.waitPop(id, -1), 1);
    closer.join();
    queue.push(7);
    EXPECT_EQ(queue.waitPop(id, 0), 1);
}

TEST(ThreadManager, ChannelCounterWrapsToOne)
{
    TestDispatcher dispatcher;
    CountedInstance instance(dispatcher);
    instance.setChannelCounter(0xFFFFFFFE);
    EXPECT_EQ(instance._nextChannelId(), 0xFFFFFFFFu);
    EXPECT_EQ(instance._nextChannelId(), 1u);
    EXPECT_EQ(instance._nextChannelId(), 2u);
}

TEST(ThreadManager, ChannelCounterStartsWithinASecondOfMicroseconds)
{
    TestDispatcher dispatcher;
    CountedInstance instance(dispatcher);
    EXPECT_LE(instance._nextChannelId(), 1000000u);
}

TEST(ThreadManager, MisuseIsAnAssertion)
{
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client(dispatcher);
    RecordingConnection conn(dispatcher);
    EXPECT_THROW(client.listen(0), PAssert);
    EXPECT_THROW(client.createConnection(), PAssert);
    EXPECT_THROW(client.postToThread(conn), PAssert); // no thread index
    client.forceDisconnect(conn); // without a thread index: nothing
    client.addConnection(conn);
    EXPECT_THROW(client.addConnection(conn), PAssert);
    EXPECT_THROW(client._registerConnection(conn), PAssert);
    EXPECT_THROW(client._slotReleased(3), PAssert);
}

TEST(ThreadManager, UnknownConnectionIdIsOnlyLogged)
{
    CommLogCapture log;
    TestDispatcher dispatcher;
    CommExtHttpClientInstance client(dispatcher);
    RecordingConnection conn(dispatcher);
    const uint32_t id = client.addConnection(conn);
    client._removeConnection(id);
    conn.connId = id; // still names the removed id
    conn.mgr = &client;
    client.connect(conn, "127.0.0.1:1");
    char line[64];
    std::snprintf(line, sizeof line, "_CommExtConnectThread: connId %x not found", id);
    ASSERT_TRUE(eventually([&] { return log.has(line); })) << log.text();
    EXPECT_EQ(dispatcher.queue.size(), 0u);
    conn.connId = 0;
    conn.mgr = nullptr;
}

class ThreadPlacement : public testing::Test
{
protected:
    TestDispatcher dispatcher;
    LoopbackListener listener{200}; // completes connections without accepting them
    CountedInstance client{dispatcher};
    std::vector<std::unique_ptr<RecordingConnection>> conns;

    RecordingConnection& open()
    {
        conns.push_back(std::make_unique<RecordingConnection>(dispatcher));
        client.addConnection(*conns.back());
        client.connect(*conns.back(), listener.address().c_str());
        return *conns.back();
    }
    bool allConnected()
    {
        return dispatcher.pump({&client}, [&] {
            for (auto& c : conns)
                if (c->events.empty())
                    return false;
            return true;
        });
    }
    bool closedAll(const std::vector<RecordingConnection*>& which)
    {
        for (RecordingConnection* c : which)
            client.forceDisconnect(*c);
        return dispatcher.pump({&client}, [&] {
            for (RecordingConnection* c : which)
                if (c->closings == 0)
                    return false;
            return true;
        });
    }
};

TEST_F(ThreadPlacement, ThirtySecondConnectionGetsANewThreadThatEndsWhenIdle)
{
    for (int i = 0; i < 32; ++i)
        open();
    ASSERT_TRUE(allConnected());
    std::vector<RecordingConnection*> first;
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(conns[i]->thread, 0);
        first.push_back(conns[i].get());
    }
    EXPECT_EQ(conns[31]->thread, 1);
    EXPECT_EQ(conns[31]->slot, 1);
    EXPECT_EQ(client._runningThreads(), 2);

    // Thread 1 ends once its only connection closed; its index goes to the next new thread.
    ASSERT_TRUE(closedAll({conns[31].get()}));
    EXPECT_EQ(conns[31]->thread, -1);
    ASSERT_TRUE(eventually([&] { return client._runningThreads() == 1; }));
    RecordingConnection& again = open();
    ASSERT_TRUE(allConnected());
    EXPECT_EQ(again.thread, 1);
    EXPECT_TRUE(client.threadExists(1));

    // Thread 0 stays when all its connections closed, and takes the next connection.
    ASSERT_TRUE(closedAll(first));
    ASSERT_TRUE(closedAll({&again}));
    ASSERT_TRUE(eventually([&] { return client._runningThreads() == 1; }));
    RecordingConnection& last = open();
    ASSERT_TRUE(allConnected());
    EXPECT_EQ(last.thread, 0);
}

TEST_F(ThreadPlacement, ObsoleteChannelIdsAreIgnored)
{
    CommLogCapture log;
    RecordingConnection& conn = open();
    ASSERT_TRUE(allConnected());
    const uint32_t channel = conn.channelId;
    conn.channelId = channel + 1000;
    client.postToThread(conn);
    client.forceDisconnect(conn);
    char line[128];
    std::snprintf(line, sizeof line, "_CommExtThreadComm[ 0 ][ %d ]: forceDisconnect obsolete channelId=%08X - ignored",
                  conn.slot, channel + 1000);
    ASSERT_TRUE(eventually([&] { return log.has(line); })) << log.text();
    std::snprintf(line, sizeof line, "_CommExtThreadComm[ 0 ][ %d ]: message to obsolete channelId=%08X - ignored",
                  conn.slot, channel + 1000);
    EXPECT_TRUE(eventually([&] { return log.has(line); })) << log.text();
    conn.channelId = channel;
    ASSERT_TRUE(closedAll({&conn}));
}

TEST_F(ThreadPlacement, AddConnectionOnAStoppedInstanceStartsAFreshConnectThread)
{
    RecordingConnection& conn = open();
    ASSERT_TRUE(allConnected());
    client._endThreads();
    EXPECT_TRUE(client._allFinished());
    conn.thread = -1;
    client._removeConnection(conn.connId);
    RecordingConnection& next = open();
    ASSERT_TRUE(dispatcher.pump({&client}, [&] { return !next.events.empty(); }));
    EXPECT_EQ(next.events[0], "connected");
}
}
