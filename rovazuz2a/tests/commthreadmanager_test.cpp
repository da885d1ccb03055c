#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
// A worker that takes messages from its queue until the queue is shut down.
class BaseTestThread : public _CommManageableThread
{
public:
    void run() override
    {
        _CommMsg msg;
        while (queue.waitPop(msg, -1) == 0) {
        }
    }
};

// Runs a loop body under the last-hope catches on the caller's thread.
class LastHopeThread : public _CommManageableThread
{
public:
    void runLoop(bool exitOnFatalError, const std::function<void()>& loop)
    {
        runWithLastHope("TestThread: ", exitOnFatalError, loop);
    }
    void runStream(bool dropConnections_, const std::function<void()>& work, const std::function<void()>& reportEnd)
    {
        const bool exitOnFatalError = false;
        runStreamWithLastHope("TestManager", exitOnFatalError, dropConnections_, work, reportEnd);
    }
    using _CommManageableThread::queueNewLink;
    using _CommManageableThread::queueSlotDisconnect;
};

// The smallest family: threads are placed by hand; deliveries of the own-delivery flag recorded.
class BaseTestManager : public CommThreadManager
{
public:
    using CommThreadManager::_freeSlot;
    using CommThreadManager::baseThreadPriority;
    using CommThreadManager::exitOnFatalError;
    using CommThreadManager::gatherStatistic;
    using CommThreadManager::lastChannelId;
    using CommThreadManager::maxConnectionsPerThread;
    using CommThreadManager::threads;

    BaseTestManager(CommRoutingTable& table, int flags = 0) : CommThreadManager(table, flags) {}

    void forceDisconnect(_CommPhysicalConnection&) override {}
    void deliverMessage(_CommPhysicalConnection&, _CommMsg& msg) override { delivered.push_back({false, msg.slot}); }
    void deliverMessageLocked(_CommPhysicalConnection&, _CommMsg& msg) override
    {
        delivered.push_back({true, msg.slot});
    }

    // A thread object at the lowest free number; started only when asked.
    int addThread(uint32_t maxSlots, uint32_t slotsLeft, bool start = false)
    {
        const int n = allocThreadIndex();
        threads[n] = {std::make_unique<BaseTestThread>(), maxSlots, slotsLeft};
        if (start)
            threads[n].thread->start();
        return n;
    }
    // Places one connection the way the multi-slot families do.
    int place()
    {
        int n = findThreadWithFreeSlot();
        if (n < 0)
            n = addThread(31, 31);
        --threads[n].slotsLeft;
        return n;
    }
    _CommManageableThread& thread(int n) { return *threads[n].thread; }

    struct Delivery
    {
        bool locked;
        uint16_t slot;
        bool operator==(const Delivery&) const = default;
    };
    std::vector<Delivery> delivered;
};

std::string pointerText(const void* p)
{
    char text[32];
    snprintf(text, sizeof text, "%p", p);
    return text;
}

class CommThreadManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        manager.shutdown();
        for (auto& entry : manager.threads) {
            if (entry.thread)
                entry.thread->join();
        }
    }

    _CommPhysicalConnection connection(int thread, int slot = 3, uint32_t channelId = 77)
    {
        _CommPhysicalConnection conn;
        conn.thread = thread;
        conn.slot = slot;
        conn.channelId = channelId;
        return conn;
    }
    static _CommMsg userMessage(uint32_t value)
    {
        CommMsgBody body;
        body.composeUINT32(value);
        return _CommMsg(0x40, 5, body);
    }

    CommLogCapture log;
    PFakeClock clock;
    CommRoutingTable table;
    BaseTestManager manager{table};
};

TEST_F(CommThreadManagerTest, NameBeforeAndAfterSetName)
{
    EXPECT_STREQ(manager.getName(), "CommThreadManager");
    manager.setName("tcp");
    EXPECT_STREQ(manager.getName(), "CommThreadManager:tcp");
}

TEST_F(CommThreadManagerTest, NextChannelIdWrapsPastZero)
{
    const struct
    {
        uint32_t last;
        uint32_t next;
    } rows[] = {{5, 6}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 1}, {0, 1}};
    for (const auto& row : rows) {
        manager.lastChannelId = row.last;
        EXPECT_EQ(manager.nextChannelId(), row.next) << row.last;
    }
}

TEST_F(CommThreadManagerTest, Options)
{
    manager.setOption("exitonfatalerror", "2");
    manager.setOption("maxconnectionsperthread", "4");
    manager.setOption("gatherstatistic", "3");
    EXPECT_TRUE(manager.exitOnFatalError);
    EXPECT_EQ(manager.maxConnectionsPerThread, 4);
    EXPECT_EQ(manager.gatherStatistic, 3);
    manager.setOption("exitonfatalerror", "0");
    EXPECT_FALSE(manager.exitOnFatalError);

    manager.setOption("GATHERSTATISTIC", "1");
    EXPECT_EQ(manager.gatherStatistic, 3);
    EXPECT_EQ(log.count("CommThreadManager: Unknown option 'GATHERSTATISTIC' - ignored"), 1);
}

TEST_F(CommThreadManagerTest, ReadOptionsFromTheSectionOfTheShortName)
{
    manager.setName("tm");
    manager.setOption("gatherstatistic", "2");
    const struct
    {
        const char* name;
        const char* ini;
        int gather;
        const char* priority;
    } rows[] = {
        {"NoSection", "[other]\ngatherstatistic=5\n", 2, ""},
        {"SectionNameIgnoresCase", "[TM]\nGatherStatistic=3\nBaseThreadPriority=high\n", 3, "high"},
        {"SectionWithoutKeyResets", "[tm]\nsomething=1\n", 0, "high"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PIniFile ini;
        ini.loadFromBuffer(row.ini, strlen(row.ini));
        EXPECT_EQ(manager.readOptions(ini), 0);
        EXPECT_EQ(manager.gatherStatistic, row.gather);
        EXPECT_STREQ(manager.baseThreadPriority.c_str(), row.priority);
    }
}

TEST_F(CommThreadManagerTest, UnsupportedOperationsAreAssertions)
{
    _CommPhysicalConnection conn = connection(0);
    _CommMsg msg;
    PString text;
    int port = 0;
    EXPECT_THROW(manager.acceptCancel(), PAssert);
    EXPECT_THROW(manager.acceptReinstate(), PAssert);
    EXPECT_THROW(manager.connect(conn), PAssert);
    EXPECT_THROW(manager.CommThreadManager::deliverMessage(conn, msg), PAssert);
    EXPECT_THROW(manager.CommThreadManager::deliverMessageLocked(conn, msg), PAssert);
    EXPECT_THROW(manager.parseAddress(text, port, "wyxtcp0://h:1"), PAssert);
    EXPECT_THROW(manager.composeAddress(text, "h", 1), PAssert);
    EXPECT_FALSE(manager.isMyAddress("wyxtcp0://h:1"));
}

// Slot rules: a thread is chosen while it is running, has a free slot and, with a limit, serves
// fewer connections than the limit.
TEST_F(CommThreadManagerTest, ThreadWithRoom)
{
    const struct
    {
        const char* name;
        int maxConnectionsPerThread;
        uint32_t slotsLeft;
        bool chosen;
    } rows[] = {
        {"NoLimitFreeSlot", 0, 1, true},
        {"NoLimitFull", 0, 0, false},
        {"UnderLimit", 2, 30, true},
        {"AtLimit", 2, 29, false},
        {"LimitAboveSlotsStillNeedsAFreeSlot", 50, 0, false},
        {"LimitAboveSlotsFreeSlot", 50, 1, true},
        {"NegativeLimit", -1, 31, false},
    };
    manager.addThread(31, 31);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        manager.maxConnectionsPerThread = row.maxConnectionsPerThread;
        manager.threads[0].slotsLeft = row.slotsLeft;
        EXPECT_EQ(manager.findThreadWithFreeSlot(), row.chosen ? 0 : -1);
    }
}

TEST_F(CommThreadManagerTest, PlacingConnections)
{
    EXPECT_EQ(manager.findThreadWithFreeSlot(), -1);
    EXPECT_TRUE(manager.threads.empty());

    manager.maxConnectionsPerThread = 2;
    EXPECT_EQ(manager.place(), 0);
    EXPECT_EQ(manager.place(), 0);
    EXPECT_EQ(manager.threads[0].slotsLeft, 29u);
    EXPECT_EQ(manager.place(), 1);

    manager.maxConnectionsPerThread = 0;
    manager.threads[0].slotsLeft = 1;
    EXPECT_EQ(manager.place(), 0);
    EXPECT_EQ(manager.threads[0].slotsLeft, 0u);
    EXPECT_EQ(manager.place(), 1);
}

TEST_F(CommThreadManagerTest, FreeingTheLastSlotMarksTheThreadExited)
{
    manager.addThread(2, 0);
    EXPECT_FALSE(manager._freeSlot(0));
    EXPECT_FALSE(manager.thread(0).hasExited());
    EXPECT_TRUE(manager._freeSlot(0));
    EXPECT_TRUE(manager.thread(0).hasExited());
    EXPECT_FALSE(manager.thread(0).mustDropConnections());
    EXPECT_EQ(manager.findThreadWithFreeSlot(), -1);
    EXPECT_THROW(manager._freeSlot(0), PAssert);
}

TEST_F(CommThreadManagerTest, ReapingAndReuseOfThreadNumbers)
{
    manager.addThread(31, 31);
    manager.addThread(31, 5);
    manager.addThread(31, 31, true);
    manager.thread(0).markExited(true);
    manager.thread(1).markExited(false);
    // Exited, but its system thread still runs: neither reaped nor chosen.
    manager.thread(2).markExited(true);

    EXPECT_EQ(manager.findThreadWithFreeSlot(), -1);
    EXPECT_EQ(manager.threads.size(), 3u);
    EXPECT_FALSE(manager.threads[0].thread);
    EXPECT_FALSE(manager.threads[1].thread);
    EXPECT_EQ(manager.threads[1].slotsLeft, 5u);
    ASSERT_TRUE(manager.threads[2].thread);

    EXPECT_EQ(manager.allocThreadIndex(), 0);
    manager.addThread(31, 31);
    EXPECT_EQ(manager.allocThreadIndex(), 1);
    manager.addThread(31, 31);
    EXPECT_EQ(manager.allocThreadIndex(), 3);
    EXPECT_EQ(manager.findThreadWithFreeSlot(), 0);

    manager.thread(2).queue.shutdown();
    manager.thread(2).join();
    manager.findThreadWithFreeSlot();
    EXPECT_FALSE(manager.threads[2].thread);
}

TEST_F(CommThreadManagerTest, ReapedThreadClosesItsLinksInTheRoutingTable)
{
    manager.addThread(31, 29);
    manager.addThread(31, 30);
    const int threadOf[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        _CommPhysicalConnection* link = table.createIncomingPhysConn("link", &manager);
        table.physicalConnConnected(link, threadOf[i], i, 1, 0);
    }
    manager.thread(0).markExited(true);
    manager.thread(1).markExited(false); // its links are reported by the thread itself
    manager.findThreadWithFreeSlot();
    EXPECT_FALSE(manager.threads[0].thread);
    EXPECT_FALSE(manager.threads[1].thread);
    EXPECT_EQ(CommRoutingTableTest::incomingCount(table), 1u);
}

TEST_F(CommThreadManagerTest, PostingMovesTheMessageIntoTheThreadQueue)
{
    manager.addThread(31, 30);
    _CommPhysicalConnection conn = connection(0, 0x10007, 99);
    _CommMsg msg = userMessage(42);
    manager.postMessage(conn, msg);
    EXPECT_EQ(msg.body._size(), 0u);

    _CommMsg queued;
    ASSERT_TRUE(manager.thread(0).queue.pop(queued));
    EXPECT_EQ(queued.slot, 7);
    EXPECT_EQ(queued.channelId, 99u);
    CommMsgParser parser(queued.body);
    uint32_t value = 0;
    parser.parseUINT32(value);
    EXPECT_EQ(value, 42u);
}

TEST_F(CommThreadManagerTest, PostingToAGoneThreadLogsOncePerMessage)
{
    manager.addThread(31, 31);
    manager.allocThreadIndex();
    manager.threads.emplace_back();
    for (int thread : {1, 1, -1, 9}) {
        _CommPhysicalConnection conn = connection(thread);
        _CommMsg msg = userMessage(1);
        EXPECT_NO_THROW(manager.postMessageLocked(conn, msg));
    }
    EXPECT_EQ(log.count("CommRoutingTable: Thread #1 is already deleted - msg ignored"), 2);
    EXPECT_EQ(log.count("CommRoutingTable: Thread #-1 is already deleted - msg ignored"), 1);
    EXPECT_EQ(log.count("CommRoutingTable: Thread #9 is already deleted - msg ignored"), 1);
    EXPECT_EQ(manager.thread(0).queue.size(), 0u);
}

TEST_F(CommThreadManagerTest, TimedPostingStamps)
{
    const uint32_t unset = 0xDEADBEEF;
    manager.addThread(31, 31);
    manager.threads.emplace_back();
    const struct
    {
        int thread;
        bool locked;
        int stampsWritten;
    } rows[] = {{0, false, 6}, {0, true, 6}, {1, false, 1}, {1, true, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.thread * 10 + row.locked);
        uint32_t stamps[6];
        std::fill(std::begin(stamps), std::end(stamps), unset);
        _CommPhysicalConnection conn = connection(row.thread);
        _CommMsg msg = userMessage(1);
        if (row.locked)
            manager.postMessageLockedTimed(conn, msg, stamps);
        else
            manager.postMessageTimed(conn, msg, stamps);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(stamps[i] != unset, i < row.stampsWritten) << "stamp " << i;
    }
    EXPECT_EQ(manager.thread(0).queue.size(), 2u);
}

TEST_F(CommThreadManagerTest, OwnDeliveryBypassesTheThreads)
{
    BaseTestManager own(table, CommThreadManager::flagOwnDelivery);
    _CommPhysicalConnection conn = connection(5, 4);
    uint32_t stamps[6];
    _CommMsg m1 = userMessage(1), m2 = userMessage(2), m3 = userMessage(3), m4 = userMessage(4);
    own.postMessage(conn, m1);
    own.postMessageLocked(conn, m2);
    own.postMessageTimed(conn, m3, stamps);
    own.postMessageLockedTimed(conn, m4, stamps);
    using D = BaseTestManager::Delivery;
    EXPECT_EQ(own.delivered, (std::vector<D>{{false, 4}, {true, 4}, {false, 4}, {true, 4}}));
    EXPECT_FALSE(log.contains("already deleted"));
}

// A shared body fanned out to many receivers: a manager with private bodies queues a copy whose
// first 8 bytes are its receiver's ids; the caller keeps the shared message.
TEST_F(CommThreadManagerTest, PrivateBodies)
{
    BaseTestManager priv(table, CommThreadManager::flagPrivateBodies);
    priv.addThread(31, 30);
    CommMsgBody body;
    body.composeUINT32(0).composeUINT32(0).composeBYTE(0xAB);
    body.makeShared();
    _CommMsg shared(0x40, 5);
    shared.body.shareFrom(body);
    shared.flags = _CommMsg::flagIdPatch | 0x8;
    shared.recvId = 0x01020304;
    shared.sendId = 0xA0B0C0D0;
    _CommPhysicalConnection conn = connection(0, 2, 9);
    priv.postMessage(conn, shared);
    EXPECT_EQ(shared.body._size(), 9u);

    _CommMsg queued;
    ASSERT_TRUE(priv.thread(0).queue.pop(queued));
    EXPECT_EQ(queued.flags, 0x8);
    EXPECT_FALSE(queued.body._isShared());
    EXPECT_EQ(queued.slot, 2);
    const std::vector<uint8_t> expected{0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0, 0xAB};
    EXPECT_EQ(std::vector<uint8_t>(queued.body._readPtr(), queued.body._readPtr() + queued.body._size()), expected);
    priv.shutdown();
}

TEST_F(CommThreadManagerTest, PrivateBodyAssertions)
{
    _CommMsg copy;
    _CommMsg shortMsg = userMessage(0);
    shortMsg.body.composeUINT16(0);
    shortMsg.flags = _CommMsg::flagIdPatch;
    EXPECT_THROW(CommThreadManager::makePrivateBody(copy, shortMsg), PAssert);
    _CommMsg unmarked = userMessage(0);
    unmarked.body.composeUINT32(0);
    EXPECT_THROW(CommThreadManager::makePrivateBody(copy, unmarked), PAssert);
    shortMsg.body.composeUINT16(0);
    EXPECT_NO_THROW(CommThreadManager::makePrivateBody(copy, shortMsg));
    EXPECT_EQ(copy.body._size(), 8u);
}

TEST_F(CommThreadManagerTest, DumpLines)
{
    manager.setName("tm");
    manager.addThread(31, 30);
    manager.addThread(31, 31);
    manager.addThread(1, 0);
    manager.threads[1] = {};
    manager.thread(2).markExited(false);
    manager.dump();

    EXPECT_TRUE(log.has("Dump=== 'CommThreadManager:tm' Number of threads = 3"));
    EXPECT_TRUE(log.has("Dump=== Thread 0, maxSlots=31,slotLeft=30, thread=" + pointerText(&manager.thread(0))));
    EXPECT_TRUE(log.has("Dump=== Thread 1, maxSlots=0,slotLeft=0, thread=" + pointerText(nullptr)));
    EXPECT_TRUE(log.has("Dump=== Thread 2, maxSlots=1,slotLeft=0, thread=" + pointerText(&manager.thread(2))));
    // The exited thread dumped on the caller's thread; the running one was asked through its queue.
    EXPECT_EQ(log.count("Dump=== size of queue = 0"), 1);
    _CommMsg request;
    ASSERT_TRUE(manager.thread(0).queue.pop(request));
    EXPECT_EQ(request.type, _COMM_MSGTYPE_SERVICEREQUEST);
    EXPECT_EQ(request.priority, 15);
    CommMsgParser parser(request.body);
    int32_t id = 0;
    parser.parseINT32(id);
    EXPECT_EQ(id, _CommManageableThread::serviceRequestDump);
}

TEST_F(CommThreadManagerTest, PerformanceCounters)
{
    for (int i = 0; i < 3; ++i)
        manager.addThread(31, 30);
    manager.threads[1] = {};
    manager.thread(2).markExited(false);
    _CommPhysicalConnection conn = connection(0);
    _CommPhysicalConnection exitedConn = connection(2);

    manager.addRoutingTableTimes(conn, 5, 3);
    manager.addRoutingTableTimes(exitedConn, 5, 3);
    EXPECT_EQ(manager.printPerformanceCounters(), 0u);
    EXPECT_EQ(log.count("Thread #0 (0) initial values -- kernel = 0-0,  user = 0-0"), 1);
    EXPECT_FALSE(log.contains("Thread #2"));

    manager.addRoutingTableTimes(conn, 7, 2);
    EXPECT_EQ(manager.printPerformanceCounters(), 0u);
    manager.printPerformanceCounters();
    EXPECT_EQ(log.count("Thread #0 (0) -- kernel=0-0, user=0-0, routingTable=7, afterLock=2, aReset=0, mReset=0, "
                        "sEvent=0, contentions=0 "),
              1);
    EXPECT_EQ(log.count("Thread #0 (0) -- kernel=0-0, user=0-0, routingTable=0, afterLock=0, aReset=0, mReset=0, "
                        "sEvent=0, contentions=0 "),
              1);
}

TEST_F(CommThreadManagerTest, LastHopeCatches)
{
    const struct
    {
        const char* name;
        std::function<void()> loop;
        const char* line; // null: nothing escapes
    } rows[] = {
        {"Fatal", [] { throw PFatalError("fatal one"); }, "TestThread: last hope catch: fatal one"},
        {"Error", [] { throw PInternalError("internal one"); }, "TestThread: last hope catch: internal one"},
        {"Standard", [] { throw std::runtime_error("std one"); }, "TestThread: last hope STD exception catch: std one"},
        {"Anything", [] { throw 5; }, "TestThread: last hope ... catch"},
        {"NormalEnd", [] {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LastHopeThread thread;
        thread.runLoop(false, row.loop);
        EXPECT_EQ(thread.hasExited(), row.line != nullptr);
        EXPECT_EQ(thread.mustDropConnections(), row.line != nullptr);
        if (row.line) {
            EXPECT_EQ(log.count(row.line), 1);
        }
    }
}

TEST_F(CommThreadManagerTest, StreamLastHopeCatchesReportTheEnd)
{
    const struct
    {
        const char* name;
        std::function<void()> work;
        bool reportFails;
        const char* line; // null: nothing escapes
        bool exited;
    } rows[] = {
        {"Fatal", [] { throw PFatalError("fatal one"); }, false, "Last hope catch in TestManager stream: fatal one",
         true},
        {"Error", [] { throw PInternalError("internal one"); }, false,
         "Last hope catch in TestManager stream: internal one", false},
        {"Standard", [] { throw std::runtime_error("std one"); }, false,
         "Last hope catch in TestManager stream: std one", false},
        {"ReportFails", [] { throw PInternalError("first"); }, true, "Last hope catch in TestManager stream: first",
         false},
        {"NormalEnd", [] {}, false, nullptr, false},
    };
    for (bool dropConnections : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const int lines = row.line ? log.count(row.line) : 0;
            const int reportLines = log.count("Last hope catch in TestManager stream: report failed");
            LastHopeThread thread;
            int reports = 0;
            thread.runStream(dropConnections, row.work, [&] {
                ++reports;
                if (row.reportFails)
                    throw PInternalError("report failed");
            });
            EXPECT_EQ(reports, row.line != nullptr ? 1 : 0);
            EXPECT_EQ(thread.hasExited(), row.exited);
            EXPECT_EQ(thread.mustDropConnections(), row.exited && dropConnections);
            if (row.line) {
                EXPECT_EQ(log.count(row.line), lines + 1);
            }
            EXPECT_EQ(log.count("Last hope catch in TestManager stream: report failed"),
                      reportLines + (row.reportFails ? 1 : 0));
        }
    }
}

TEST_F(CommThreadManagerTest, OrdersForNewLinksAndSlotCloses)
{
    LastHopeThread thread;
    const uint8_t record[] = {1, 2, 3, 4, 5};
    thread.queueNewLink(0xFFFF, record, sizeof record);
    thread.queueSlotDisconnect(0xFFFF, 3, 0x77);
    EXPECT_THROW(thread.queueSlotDisconnect(0xFFFF, 0xFFFF, 1), PAssert);

    _CommMsg msg;
    ASSERT_EQ(thread.queue.waitPop(msg, 0), 0);
    EXPECT_EQ(msg.priority, 15) << "the close overtakes the new link";
    EXPECT_EQ(msg.slot, 3);
    EXPECT_EQ(msg.channelId, 0x77u);
    ASSERT_EQ(thread.queue.waitPop(msg, 0), 0);
    EXPECT_EQ(msg.priority, 6);
    EXPECT_EQ(msg.slot, 0xFFFF);
    EXPECT_EQ(std::vector<uint8_t>(msg.body._readPtr(), msg.body._readPtr() + msg.body._size()),
              std::vector<uint8_t>(record, record + sizeof record));
}

TEST(CommThreadManagerDeathTest, FatalErrorEndsTheProcessWhenAsked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LastHopeThread thread;
    EXPECT_EXIT(thread.runLoop(true, [] { throw PFatalError("fatal"); }), ::testing::ExitedWithCode(1), "");
    thread.runLoop(true, [] { throw PInternalError("not fatal"); });
    EXPECT_TRUE(thread.hasExited());
}

TEST_F(CommThreadManagerTest, ShutdownEndsEveryThread)
{
    EXPECT_TRUE(manager.isTerminated());
    manager.addThread(31, 31, true);
    manager.addThread(31, 31, true);
    manager.thread(1).markExited(false);
    EXPECT_FALSE(manager.isTerminated());
    manager.shutdown();
    manager.thread(0).join();
    manager.thread(1).join();
    EXPECT_TRUE(manager.isTerminated());
}
} // namespace
