#include "rovazuz2a/commtmmac.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/messageport.h"
#include "platform/core/runloop.h"
#include "platform/core/tests/manualclock.h"
#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
using Access = CommRoutingTableTest;
using Manager = CommMac10XThreadManager;

// A message as it came out of the port.
struct PortMsg
{
    int32_t messageId;
    uint32_t sequence;
    uint8_t type;
    uint8_t priority;
    uint16_t slot;
    uint32_t channelId;
    std::vector<uint8_t> body;
};

std::string obsoleteLine(uint32_t channelId)
{
    char line[100];
    snprintf(line, sizeof line, "CommMac10XThreadManager: message for obsolete channelId=%08X - ignored", channelId);
    return line;
}

// The receiving side of one transport as the application shell runs it, served on the test's
// thread: a local port under the transport's name on a run loop, and the interface that the
// client objects of that side post through.
class Receiver
{
public:
    Receiver(Manager& manager_, const std::string& name_, uint32_t messageId_,
             size_t queueLimit = platform::LocalMessagePort::defaultQueueLimit)
        : manager(manager_), name(name_), messageId(messageId_)
    {
        port = platform::LocalMessagePort::create(
            name, [this](int32_t id, const uint8_t* data, size_t size) { received(id, data, size); },
            [this](int32_t id, const uint8_t* data, size_t size) {
                // Undelivered messages still own their bodies.
                _CommMsg dropped;
                if (static_cast<uint32_t>(id) == messageId)
                    Manager::readPortMessage(dropped, data, size);
            },
            queueLimit);
        EXPECT_TRUE(port);
        loop.addSource(port->runLoopSource(), platform::commonRunLoopModes);
    }
    ~Receiver()
    {
        if (inter.isBound())
            manager.destroyTransport(inter);
        port->invalidate();
    }

    void connect() { manager.createTransport(inter, name.c_str(), messageId); }
    _CommPhysicalConnection* phys() const { return inter.getPhysConn(); }
    // Serves the port until count messages have come, waiting at most 10 s for each.
    const std::vector<PortMsg>& await(size_t count)
    {
        while (messages.size() < count) {
            if (loop.runInMode(platform::defaultRunLoopMode, 10.0, true) != platform::RunLoop::RunResult::handledSource)
                break;
        }
        EXPECT_EQ(messages.size(), count);
        return messages;
    }
    // What has come so far, without waiting.
    const std::vector<PortMsg>& serve()
    {
        loop.runInMode(platform::defaultRunLoopMode, 0, false);
        return messages;
    }

    CommMac10XInterface inter;

private:
    void received(int32_t id, const uint8_t* data, size_t size)
    {
        // Requests with another id are not for this side.
        if (static_cast<uint32_t>(id) != messageId)
            return;
        _CommMsg msg;
        const uint32_t sequence = Manager::readPortMessage(msg, data, size);
        messages.push_back({id, sequence, msg.type, msg.priority, msg.slot, msg.channelId,
                            std::vector<uint8_t>(msg.body._readPtr(), msg.body._readPtr() + msg.body._size())});
    }

    Manager& manager;
    const std::string name;
    const uint32_t messageId;
    platform::RunLoop loop;
    std::shared_ptr<platform::LocalMessagePort> port;
    std::vector<PortMsg> messages;
};

class CommMac10XThreadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { table.start(); }
    void TearDown() override
    {
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(5));
    }

    size_t incomingLinks()
    {
        PLock lock(table.getTableLock());
        return Access::incomingCount(table);
    }
    // The routing table closes a dropped transport from the manager's timer thread.
    bool awaitIncomingLinks(size_t count)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (incomingLinks() != count) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    CommLogCapture log;
    PFakeClock timerClock;            // due times of delayed messages
    platform::ManualClock portClock;  // the sends' waits and the pauses between them
    CommRoutingTable table;
    Manager manager{table, portClock};
};

struct TransportRow
{
    const char* name;
    std::function<std::string()> portName;
    uint32_t messageId;
};

const TransportRow transportRows[] = {
    {"Main", [] { return std::string(Manager::mainTransportName); }, Manager::mainMessageId},
    {"Table", [] { return std::string(Manager::nextTableTransportName().c_str()); }, Manager::tableMessageId},
};

TEST_F(CommMac10XThreadManagerTest, ATransportDeliversTheRoutingTablesMessagesInOrderWithoutGaps)
{
    for (const TransportRow& row : transportRows) {
        SCOPED_TRACE(row.name);
        Receiver receiver(manager, row.portName(), row.messageId);
        receiver.connect();
        _CommPhysicalConnection* phys = receiver.phys();
        ASSERT_TRUE(phys);
        EXPECT_STREQ(phys->address.c_str(), "wyxmac://");
        EXPECT_EQ(phys->state, CommRoutingTable::_StatePhysConnOk);
        EXPECT_EQ(phys->isLocal, 3);
        for (uint8_t type = 0x30; type < 0x34; ++type)
            Access::postShort(table, phys, type);
        _CommMsg own(0x50, 4);
        receiver.inter.postToApplication(own);

        const std::vector<PortMsg>& got = receiver.await(6);
        const uint8_t types[] = {_COMM_MSGTYPE_PHYSICAL_CONNECT, 0x30, 0x31, 0x32, 0x33, 0x50};
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].messageId, static_cast<int32_t>(row.messageId));
            EXPECT_EQ(got[i].sequence, i);
            EXPECT_EQ(got[i].type, types[i]);
            EXPECT_EQ(got[i].channelId, phys->channelId);
            EXPECT_EQ(got[i].slot, 0);
        }
        EXPECT_EQ(got[0].priority, 6);
        EXPECT_TRUE(got[0].body.empty());
        // The routing table's short message: its two ids, big-endian.
        EXPECT_EQ(got[1].body, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2}));
        EXPECT_EQ(got[5].priority, 4);
    }
    EXPECT_EQ(log.count("_createTransport: "), 2);
}

// A body the routing table fans out stays shared with its other receivers: the port carries a
// private copy with this receiver's ids in front.
TEST_F(CommMac10XThreadManagerTest, ASharedBodyCrossesAsAPrivateCopy)
{
    Receiver receiver(manager, Manager::mainTransportName, Manager::mainMessageId);
    receiver.connect();
    CommMsgBody body;
    body.composeUINT32(0).composeUINT32(0).composeBYTE(0xAB);
    body.makeShared();
    _CommMsg shared(0x40, 5);
    shared.body.shareFrom(body);
    shared.flags = _CommMsg::flagIdPatch;
    shared.recvId = 0x01020304;
    shared.sendId = 0xA0B0C0D0;
    manager.postMessage(*receiver.phys(), shared);
    EXPECT_EQ(shared.body._size(), 9u);
    EXPECT_EQ(receiver.await(2)[1].body,
              (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0, 0xAB}));
}

TEST_F(CommMac10XThreadManagerTest, TableTransportNamesCountUp)
{
    unsigned long first = 0, second = 0;
    ASSERT_EQ(sscanf(Manager::nextTableTransportName().c_str(), "CommTransport-Table-%lu", &first), 1);
    ASSERT_EQ(sscanf(Manager::nextTableTransportName().c_str(), "CommTransport-Table-%lu", &second), 1);
    EXPECT_EQ(second, first + 1);
}

TEST_F(CommMac10XThreadManagerTest, TheInterfacePostsToTheRoutingTableOverItsConnection)
{
    Receiver receiver(manager, Manager::mainTransportName, Manager::mainMessageId);
    receiver.connect();
    _CommMsg msg(0x7F, 0);
    receiver.inter._post(msg);
    EXPECT_EQ(log.count("CommRoutingTable: unknown 7F msg.type from 'wyxmac://' - ignored"), 1);
}

struct ObsoleteRow
{
    const char* name;
    bool recreate; // a new transport takes the same thread number
};

const ObsoleteRow obsoleteRows[] = {
    {"DestroyedTransport", false},
    {"RecreatedTransport", true},
};

TEST_F(CommMac10XThreadManagerTest, AMessageForAnEndedTransportIsDropped)
{
    for (const ObsoleteRow& row : obsoleteRows) {
        SCOPED_TRACE(row.name);
        _CommPhysicalConnection stale;
        {
            Receiver first(manager, Manager::mainTransportName, Manager::mainMessageId);
            first.connect();
            stale.manager = &manager;
            stale.thread = first.phys()->thread;
            stale.slot = 0;
            stale.channelId = first.phys()->channelId;
        }
        EXPECT_TRUE(awaitIncomingLinks(0));
        Receiver second(manager, Manager::mainTransportName, Manager::mainMessageId);
        if (row.recreate) {
            second.connect();
            ASSERT_EQ(second.phys()->thread, stale.thread);
            ASSERT_NE(second.phys()->channelId, stale.channelId);
        }
        CommMsgBody body;
        body.composeUINT32(7);
        _CommMsg msg(0x30, 0, body);
        manager.postMessage(stale, msg);
        EXPECT_EQ(log.count(obsoleteLine(stale.channelId)), 1);
        EXPECT_EQ(second.serve().size(), row.recreate ? 1u : 0u);
    }
}

TEST_F(CommMac10XThreadManagerTest, DelayedMessagesArriveWhenDueAndOnlyOnALiveTransport)
{
    Receiver gone(manager, "CommTransport-Table-gone", Manager::tableMessageId);
    gone.connect();
    const uint32_t goneChannel = gone.phys()->channelId;
    _CommMsg late(0x41, 0);
    gone.inter._postTimer(late, 50);
    manager.destroyTransport(gone.inter);

    Receiver receiver(manager, Manager::mainTransportName, Manager::mainMessageId);
    receiver.connect();
    _CommMsg delayed(0x40, 0);
    receiver.inter._postTimer(delayed, 50);
    // Delivered at once: the timer thread has filed the earlier ones.
    _CommMsg sync(0x3F, 0);
    receiver.inter._postTimer(sync, 0);
    EXPECT_EQ(receiver.await(2)[1].type, 0x3F);
    timerClock.advanceMs(51);
    const std::vector<PortMsg>& got = receiver.await(3);
    EXPECT_EQ(got[2].type, 0x40);
    EXPECT_EQ(got[2].sequence, 2u);
    EXPECT_EQ(got[2].slot, 0);
    EXPECT_EQ(got[2].channelId, receiver.phys()->channelId);
    // Equal due times are handled in push order: the ended transport's message came first.
    EXPECT_EQ(log.count(obsoleteLine(goneChannel)), 1);
}

TEST_F(CommMac10XThreadManagerTest, AReceiverThatStopsReadingNeverHoldsTheTableLock)
{
    Receiver stuck(manager, Manager::mainTransportName, Manager::mainMessageId, 1);
    stuck.connect(); // the connect message fills the queue
    Receiver other(manager, "CommTransport-Table-other", Manager::tableMessageId);
    other.connect();
    // Routing returns at once although the receiver has no room; the manager waits elsewhere.
    std::future<void> routed = std::async(std::launch::async, [&] { Access::postShort(table, stuck.phys(), 0x30); });
    EXPECT_EQ(routed.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "routing waited for room";
    while (routed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        portClock.advanceMs(1000);
    Access::postShort(table, stuck.phys(), 0x31);
    Access::postShort(table, other.phys(), 0x40);
    EXPECT_EQ(other.await(2)[1].type, 0x40);
    // Once the receiver reads again, what waited arrives in order without gaps.
    const std::vector<PortMsg>& got = stuck.await(3);
    ASSERT_EQ(got.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(got[i].sequence, i);
    EXPECT_EQ(got[1].type, 0x30);
    EXPECT_EQ(got[2].type, 0x31);
    EXPECT_EQ(log.count("MessagePortSendRequest failed, msg=4d61696e, err=-1"), 0);
}

TEST_F(CommMac10XThreadManagerTest, ASendTakenAtTheSecondAttemptArrivesAfterTheRetryInterval)
{
    Receiver receiver(manager, Manager::mainTransportName, Manager::mainMessageId, 1);
    receiver.connect(); // the connect message fills the queue
    Access::postShort(table, receiver.phys(), 0x30);
    portClock.awaitReads(2);
    portClock.advanceMs(10000); // the first attempt's send time-out
    portClock.awaitReads(2);
    EXPECT_EQ(receiver.serve().size(), 1u);
    portClock.advanceMs(99);
    portClock.awaitReads(2);
    EXPECT_EQ(receiver.serve().size(), 1u) << "sent before the retry interval";
    portClock.advanceMs(1);
    const std::vector<PortMsg>& got = receiver.await(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].type, 0x30);
    EXPECT_EQ(got[1].sequence, 1u);
    EXPECT_EQ(log.count("MessagePortSendRequest failed, msg=4d61696e, err=-1"), 1);
}

TEST_F(CommMac10XThreadManagerTest, AReceiverThatStopsReadingIsDroppedAfterBoundedRetries)
{
    Receiver stuck(manager, Manager::mainTransportName, Manager::mainMessageId, 1);
    stuck.connect();
    Receiver other(manager, "CommTransport-Table-other", Manager::tableMessageId);
    other.connect();
    ASSERT_EQ(incomingLinks(), 2u);
    const uint32_t channel = stuck.phys()->channelId;
    Access::postShort(table, stuck.phys(), 0x30);
    Access::postShort(table, stuck.phys(), 0x31); // waits behind the first, dropped with it
    portClock.awaitReads(2);
    portClock.advanceMs(10000);
    portClock.awaitReads(2);
    portClock.advanceMs(100);
    portClock.awaitReads(2);
    portClock.advanceMs(10000);
    EXPECT_TRUE(awaitIncomingLinks(1)) << "the routing table was not told";
    EXPECT_EQ(log.count("MessagePortSendRequest failed, msg=4d61696e, err=-1"), 2);
    char dropped[120];
    snprintf(dropped, sizeof dropped,
             "CommMac10XThreadManager: transport 'CommTransport-Main' channelId=%08X dropped after 2 failed sends",
             channel);
    EXPECT_EQ(log.count(dropped), 1);
    EXPECT_EQ(stuck.serve().size(), 1u) << "nothing more is sent on a dropped transport";
    _CommMsg msg(0x31, 0);
    stuck.inter._post(msg);
    EXPECT_EQ(log.count(obsoleteLine(channel)), 1);
    Access::postShort(table, other.phys(), 0x30);
    EXPECT_EQ(other.await(2)[1].type, 0x30);
}

TEST_F(CommMac10XThreadManagerTest, SendSettingsBoundTheAttempts)
{
    manager.setSendSettings({1000, 100, 1});
    Receiver stuck(manager, Manager::mainTransportName, Manager::mainMessageId, 1);
    stuck.connect();
    Access::postShort(table, stuck.phys(), 0x30);
    portClock.awaitReads(2);
    portClock.advanceMs(1000);
    EXPECT_TRUE(awaitIncomingLinks(0));
    EXPECT_EQ(log.count("MessagePortSendRequest failed, msg=4d61696e, err=-1"), 1);
}

TEST_F(CommMac10XThreadManagerTest, Misuse)
{
    struct Row
    {
        const char* name;
        std::function<void(Receiver&)> call;
        bool assertion; // else PInternalError
    };
    const Row rows[] = {
        {"CreateOnABoundInterface", [&](Receiver& r) { r.connect(); }, true},
        {"CreateWithoutAPort",
         [&](Receiver&) {
             CommMac10XInterface unbound;
             manager.createTransport(unbound, "CommTransport-nobody", Manager::mainMessageId);
         },
         false},
        {"DestroyAnUnboundInterface",
         [&](Receiver&) {
             CommMac10XInterface unbound;
             manager.destroyTransport(unbound);
         },
         true},
        {"DeliverForAnotherManager",
         [&](Receiver&) {
             _CommPhysicalConnection foreign;
             _CommMsg msg(0x30, 0);
             manager.deliverMessage(foreign, msg);
         },
         true},
        {"ForceDisconnect", [&](Receiver& r) { manager.forceDisconnect(*r.phys()); }, true},
        {"Connect", [&](Receiver& r) { manager.connect(*r.phys()); }, true},
        {"ServerTimer",
         [&](Receiver& r) {
             CommMsgBody body;
             r.inter._addServerTimer(1, body, 10);
         },
         true},
    };
    Receiver receiver(manager, Manager::mainTransportName, Manager::mainMessageId);
    receiver.connect();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call(receiver);
            ADD_FAILURE() << "no error";
        } catch (const PAssert&) {
            EXPECT_TRUE(row.assertion);
        } catch (const PInternalError& err) {
            EXPECT_FALSE(row.assertion) << err.message();
        }
    }
    EXPECT_EQ(log.count("FATAL: CommMac10XThreadManager::forceDisconnect() called"), 1);
    EXPECT_EQ(incomingLinks(), 1u);
    EXPECT_EQ(receiver.await(1).size(), 1u);
}
}
