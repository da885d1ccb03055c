#include "rovazuz2a/commqueue.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/tests/blockedin.h"
#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/comminterface.h"

namespace
{
// A message of the given priority tagged with a number in recvId and a one-value body.
_CommMsg tagged(uint8_t priority, uint32_t tag)
{
    CommMsgBody body;
    body.composeUINT32(tag);
    _CommMsg msg(0x1E, priority, body);
    msg.recvId = tag;
    return msg;
}

uint32_t bodyTag(const _CommMsg& msg)
{
    CommMsgParser parser(msg.body);
    uint32_t tag = 0;
    parser.parseUINT32(tag);
    return tag;
}

// Bytes waiting in the vizu behind fd.
int vizuBytes(int fd)
{
    int n = -1;
    EXPECT_EQ(ioctl(fd, FIONREAD, &n), 0);
    return n;
}

bool readable(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN);
}

std::string messageOf(const PError& e)
{
    return e.message();
}
}

// _CommMsg

TEST(CommMsg, ConstructionSetsHeaderAndTakesTheBodyOver)
{
    const _CommMsg fresh;
    EXPECT_EQ(fresh.type, 0);
    EXPECT_EQ(fresh.priority, 255);
    EXPECT_EQ(fresh.flags, 0);
    EXPECT_EQ(fresh.extFlags, 0);
    EXPECT_EQ(fresh.body._size(), 0u);

    CommMsgBody body;
    body.composeString("abc");
    _CommMsg msg(0x1F, 7, body);
    EXPECT_EQ(msg.type, 0x1F);
    EXPECT_EQ(msg.priority, 7);
    EXPECT_EQ(msg.body._size(), 4u);
    EXPECT_EQ(body._size(), 0u);

    msg.flags = _CommMsg::flagIdPatch;
    msg.extFlags = 1;
    msg.init(0x20, 3);
    EXPECT_EQ(msg.flags, 0);
    EXPECT_EQ(msg.extFlags, 0);
    EXPECT_EQ(msg.type, 0x20);
    EXPECT_EQ(msg.priority, 3);
    EXPECT_EQ(msg.body._size(), 0u);
}

TEST(CommMsg, MoveCopiesTheHeaderAndMovesTheBody)
{
    _CommMsg src = tagged(9, 77);
    src.flags = _CommMsg::flagIdPatch;
    src.mux = 2;
    src.muxChannelId = 3;
    src.slot = 4;
    src.channelId = 5;
    src.sendId = 6;
    src.extFlags = 1;

    _CommMsg dst;
    dst = std::move(src);
    EXPECT_EQ(src.body._size(), 0u);
    EXPECT_EQ(bodyTag(dst), 77u);
    EXPECT_EQ(dst.type, 0x1E);
    EXPECT_EQ(dst.priority, 9);
    EXPECT_EQ(dst.flags, _CommMsg::flagIdPatch);
    EXPECT_EQ(dst.mux, 2);
    EXPECT_EQ(dst.muxChannelId, 3u);
    EXPECT_EQ(dst.slot, 4);
    EXPECT_EQ(dst.channelId, 5u);
    EXPECT_EQ(dst.recvId, 77u);
    EXPECT_EQ(dst.sendId, 6u);
    EXPECT_EQ(dst.extFlags, 1);

    _CommMsg constructed(std::move(dst));
    EXPECT_EQ(bodyTag(constructed), 77u);
    EXPECT_EQ(dst.body._size(), 0u);

    // moveConstruct releases a shared reference the target still holds instead of refusing it.
    CommMsgBody shared;
    shared.composeUINT32(1);
    shared.makeShared();
    _CommMsg target;
    target.initShared(0x33, 5, shared);
    target.moveConstruct(constructed);
    EXPECT_FALSE(target.body._isShared());
    EXPECT_EQ(bodyTag(target), 77u);
    EXPECT_EQ(target.type, 0x1E);
    EXPECT_EQ(target.channelId, 5u);
    EXPECT_EQ(constructed.body._size(), 0u);
}

TEST(CommMsg, SharedBodyIsReferencedNotCopied)
{
    CommMsgBody shared;
    shared.composeUINT32(0).composeUINT32(0).composeString("tree");
    shared.makeShared();

    _CommMsg a;
    a.initShared(0x33, 5, shared);
    _CommMsg b(0x33, 5);
    b.initShared(0x33, 5, shared);
    EXPECT_TRUE(a.body._isShared());
    EXPECT_EQ(a.body._readPtr(), shared._readPtr());
    EXPECT_EQ(b.body._readPtr(), shared._readPtr());

    CommMsgBody plain;
    plain.composeBYTE(1);
    _CommMsg c;
    EXPECT_THROW(c.initShared(0x33, 5, plain), PAssert);

    // Moving into a message that still holds a shared reference is a programming error.
    _CommMsg other = tagged(1, 1);
    EXPECT_THROW(a = std::move(other), PAssert);
    EXPECT_EQ(bodyTag(other), 1u);
}

// CommMsgPriorityQueue

template <class Queue>
class CommMsgPriorityQueueTest : public ::testing::Test
{
};
using PriorityQueues = ::testing::Types<CommMsgPriorityQueue<_CommMsg>, CommMsgPriorityQueue<_CommTimedMsg>>;
TYPED_TEST_SUITE(CommMsgPriorityQueueTest, PriorityQueues);

TYPED_TEST(CommMsgPriorityQueueTest, ServesHighestLevelFirstFifoWithin)
{
    TypeParam q;
    const uint8_t priorities[] = {3, 15, 3, 0, 15};
    for (uint32_t i = 0; i < 5; ++i)
    {
        _CommMsg msg = tagged(priorities[i], i);
        q.push(msg);
    }
    EXPECT_EQ(q.size(), 5u);
    std::vector<uint32_t> order;
    while (!q.empty())
    {
        order.push_back(q.peek().recvId);
        q.pop();
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 0, 2, 3}));

    // Levels emptied by the search are found again after new insertions below and above.
    for (const uint8_t p : {2, 8, 2})
    {
        _CommMsg msg = tagged(p, p);
        q.push(msg);
    }
    EXPECT_EQ(q.peek().priority, 8);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_THROW(q.peek(), PAssert);
    EXPECT_THROW(q.pop(), PAssert);
}

TYPED_TEST(CommMsgPriorityQueueTest, UnsetPriorityIsRefusedAndTheMessageKept)
{
    TypeParam q;
    for (const uint8_t p : {_CommMsg::priorityNotSet, uint8_t{16}})
    {
        _CommMsg msg = tagged(p, 42);
        EXPECT_THROW(q.push(msg), PAssert);
        EXPECT_TRUE(q.empty());
        EXPECT_EQ(bodyTag(msg), 42u);
    }
}

TEST(CommMsgPriorityQueue, TimedDropFrontReportsTheWait)
{
    PFakeClock clock;
    CommMsgPriorityQueue<_CommTimedMsg> q;
    _CommMsg msg = tagged(4, 1);
    q.push(msg);
    clock.advanceMs(30);
    EXPECT_EQ(q.dropFront(), 30u);
    EXPECT_TRUE(q.empty());

    // An entry inserted as it is keeps the stamp it already carries.
    _CommMsg stampedMsg = tagged(4, 2);
    _CommTimedMsg stamped(std::move(stampedMsg));
    clock.advanceMs(20);
    q._insert(stamped);
    clock.advanceMs(10);
    EXPECT_EQ(q.peek().recvId, 2u);
    EXPECT_EQ(q.dropFront(), 30u);

    _CommMsg unset = tagged(_CommMsg::priorityNotSet, 3);
    _CommTimedMsg refused(std::move(unset));
    EXPECT_THROW(q._insert(refused), PAssert);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(bodyTag(refused), 3u);
}

// CommMsgQueue and CommMsgTimedQueue

template <class Queue>
class PQueueTest : public ::testing::Test
{
protected:
    Queue q;
};
using Queues = ::testing::Types<CommMsgQueue, CommMsgTimedQueue>;
TYPED_TEST_SUITE(PQueueTest, Queues);

TYPED_TEST(PQueueTest, VizuIsReadableExactlyWhileNonEmpty)
{
    const int fd = this->q.getSocket();
    EXPECT_FALSE(readable(fd));

    _CommMsg a = tagged(1, 1), b = tagged(5, 2);
    this->q.push(a);
    EXPECT_TRUE(readable(fd));
    this->q.push(b);
    EXPECT_EQ(vizuBytes(fd), 1); // only the push into the empty queue wrote

    _CommMsg out;
    ASSERT_TRUE(this->q.pop(out));
    EXPECT_EQ(out.recvId, 2u);
    EXPECT_TRUE(readable(fd));
    ASSERT_TRUE(this->q.pop(out));
    EXPECT_EQ(out.recvId, 1u);
    EXPECT_FALSE(readable(fd));
    EXPECT_FALSE(this->q.pop(out));
    EXPECT_EQ(this->q.waitPop(out, 0), 2);
}

TYPED_TEST(PQueueTest, ShutdownEndsWaitsWhilePopStillDrains)
{
    _CommMsg a = tagged(3, 1);
    this->q.push(a);
    this->q.shutdown();

    _CommMsg late = tagged(3, 2);
    this->q.push(late);
    EXPECT_EQ(this->q.size(), 1u);
    EXPECT_EQ(bodyTag(late), 2u); // discarded pushes leave the message with the caller

    _CommMsg out;
    EXPECT_EQ(this->q.waitPop(out, -1), 1);
    ASSERT_TRUE(this->q.pop(out));
    EXPECT_EQ(bodyTag(out), 1u);
    EXPECT_FALSE(this->q.pop(out));
    // The shutdown byte stays, so a poller keeps waking up to find the end.
    EXPECT_EQ(vizuBytes(this->q.getSocket()), 1);
    EXPECT_EQ(this->q.waitPop(out, -1), 1);
}

TYPED_TEST(PQueueTest, PushTimedStampsEachStep)
{
    PFakeClock clock;
    const uint32_t unset = 0xDEADBEEF;
    uint32_t stamps[4] = {unset, unset, unset, unset};
    _CommMsg a = tagged(0, 1);
    this->q.pushTimed(a, stamps);
    for (const uint32_t s : stamps)
        EXPECT_NE(s, unset);
    EXPECT_EQ(this->q.size(), 1u);

    this->q.shutdown();
    uint32_t late[4] = {unset, unset, unset, unset};
    _CommMsg b = tagged(0, 2);
    this->q.pushTimed(b, late);
    EXPECT_NE(late[0], unset);
    EXPECT_NE(late[1], unset);
    EXPECT_EQ(late[2], unset);
    EXPECT_EQ(late[3], unset);
    EXPECT_EQ(this->q.size(), 1u);
}

// Only the queue's pops read the vizu; a foreign reader must surface as an assertion, not as a
// consumer spinning on a byte that never comes.
TYPED_TEST(PQueueTest, ForeignVizuReaderIsAnAssertion)
{
    _CommMsg a = tagged(2, 1);
    this->q.push(a);
    uint8_t byte;
    ASSERT_EQ(read(this->q.getSocket(), &byte, 1), 1);

    _CommMsg out;
    EXPECT_THROW(this->q.pop(out), PAssert);
    EXPECT_EQ(this->q.size(), 1u); // the message stays queued
}

TYPED_TEST(PQueueTest, RefusedPriorityLeavesQueueAndVizuUnchanged)
{
    _CommMsg msg = tagged(_CommMsg::priorityNotSet, 5);
    EXPECT_THROW(this->q.push(msg), PAssert);
    EXPECT_EQ(this->q.size(), 0u);
    EXPECT_FALSE(readable(this->q.getSocket()));
    EXPECT_EQ(bodyTag(msg), 5u);
}

// A consumer blocked without time-out takes everything two producers push, each producer's
// messages of one level in their push order, and then leaves on shutdown.
TYPED_TEST(PQueueTest, ProducersAndBlockedConsumerOverTheVizu)
{
    constexpr int producers = 2;
    constexpr uint32_t perProducer = 2000;
    std::vector<_CommMsg> received;
    int endCode = -1;
    std::thread consumer([&] {
        for (;;)
        {
            _CommMsg msg;
            const int rc = this->q.waitPop(msg, -1);
            if (rc != 0)
            {
                endCode = rc;
                return;
            }
            received.push_back(std::move(msg));
            if (received.size() == producers * perProducer)
                this->q.shutdown();
        }
    });
    std::vector<std::thread> threads;
    for (uint32_t p = 0; p < producers; ++p)
        threads.emplace_back([this, p] {
            for (uint32_t i = 0; i < perProducer; ++i)
            {
                _CommMsg msg = tagged(static_cast<uint8_t>(i % 16), i);
                msg.sendId = p;
                this->q.push(msg);
            }
        });
    for (std::thread& t : threads)
        t.join();
    consumer.join();

    EXPECT_EQ(endCode, 1);
    ASSERT_EQ(received.size(), producers * perProducer);
    std::map<std::pair<uint32_t, int>, uint32_t> lastTag;
    for (const _CommMsg& msg : received)
    {
        const auto key = std::make_pair(msg.sendId, int{msg.priority});
        const uint32_t tag = bodyTag(msg);
        const auto it = lastTag.find(key);
        if (it != lastTag.end())
        {
            EXPECT_GT(tag, it->second) << "producer " << msg.sendId << " level " << int{msg.priority};
        }
        lastTag[key] = tag;
    }
    EXPECT_EQ(lastTag.size(), producers * 16u);
    EXPECT_EQ(vizuBytes(this->q.getSocket()), 1); // only the shutdown byte is left
}

TYPED_TEST(PQueueTest, ShutdownWakesABlockedConsumer)
{
    std::atomic<int> rc{-1};
    std::atomic<pid_t> consumerId{0};
    std::thread consumer([&] {
        consumerId = gettid();
        _CommMsg msg;
        rc = this->q.waitPop(msg, -1);
    });
    while (consumerId == 0)
        std::this_thread::yield();
    const long pollCall = 7, futexCall = 202, ppollCall = 271;
    EXPECT_TRUE(waitUntilBlockedIn(getpid(), consumerId, {pollCall, futexCall, ppollCall})) << "never blocked";
    EXPECT_EQ(rc, -1);
    this->q.shutdown();
    consumer.join();
    EXPECT_EQ(rc, 1);
}

TEST(CommMsgTimedQueue, PopWithWaitReportsTicksWaited)
{
    PFakeClock clock;
    CommMsgTimedQueue q;
    _CommMsg a = tagged(6, 1);
    q.push(a);
    clock.advanceMs(30);
    _CommMsg out;
    uint32_t waited = 0;
    ASSERT_TRUE(q.popWithWait(out, waited));
    EXPECT_EQ(waited, 30u);
    EXPECT_EQ(bodyTag(out), 1u);
    EXPECT_FALSE(q.popWithWait(out, waited));
}

TEST(CommMsgQueue, VizuCreationFailureNamesTheVizu)
{
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Let the limit sit just above the lowest free descriptor, so no pipe can be made.
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::string text;
    try
    {
        CommMsgQueue q;
    }
    catch (const PSystemError& e)
    {
        text = messageOf(e);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(text, "Unable to create vizu: " + std::string(strerror(EMFILE)) + " (24=0x18)");
}

// CommMsgTimerQueue

class CommMsgTimerQueueTest : public ::testing::Test
{
protected:
    uint32_t file(int delay, uint32_t tag, uint16_t slot = 0)
    {
        _CommMsg msg = tagged(0, tag);
        msg.slot = slot;
        return timers.push(msg, delay);
    }
    std::vector<uint32_t> drainDue()
    {
        std::vector<uint32_t> tags;
        while (timers.msecToNext() == 0)
        {
            _CommMsg msg;
            timers.pop(msg);
            tags.push_back(bodyTag(msg));
        }
        return tags;
    }

    PFakeClock clock;
    CommMsgTimerQueue timers;
};

TEST_F(CommMsgTimerQueueTest, IdsCountFromOne)
{
    EXPECT_EQ(file(10, 0), 1u);
    EXPECT_EQ(file(10, 0), 2u);
    EXPECT_EQ(file(10, 0), 3u);
    _CommMsg msg;
    EXPECT_EQ(timers.pop(msg), 1u);
}

TEST_F(CommMsgTimerQueueTest, LeaveInDueOrderEqualDueInFilingOrder)
{
    const struct
    {
        int delay;
        uint32_t tag;
    } rows[] = {{50, 1}, {10, 2}, {50, 3}, {0, 4}, {10, 5}, {30, 6}};
    for (const auto& row : rows)
        file(row.delay, row.tag);

    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(timers.msecToNext(), 10);
    clock.advanceMs(10);
    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{2, 5}));
    clock.advanceMs(100);
    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{6, 1, 3}));
    EXPECT_EQ(timers.msecToNext(), -1);
}

TEST_F(CommMsgTimerQueueTest, MsecToNextIsClampedToADay)
{
    file(3 * CommMsgTimerQueue::maxMsecToNext, 1);
    EXPECT_EQ(timers.msecToNext(), CommMsgTimerQueue::maxMsecToNext);
    clock.advanceMs(3ull * CommMsgTimerQueue::maxMsecToNext - 5);
    EXPECT_EQ(timers.msecToNext(), 5);
    clock.advanceMs(1000);
    EXPECT_EQ(timers.msecToNext(), 0);
}

TEST_F(CommMsgTimerQueueTest, DueTimesIgnoreWallClockChanges)
{
    file(500, 1);
    clock.setWallTime(1700000000 + 86400);
    EXPECT_EQ(timers.msecToNext(), 500);
    clock.setWallTime(1600000000);
    EXPECT_EQ(timers.msecToNext(), 500);
}

TEST_F(CommMsgTimerQueueTest, MsecToNextCapped)
{
    const struct
    {
        const char* name;
        int delay; // -1: nothing filed
        uint64_t elapsed;
        int timeout;
        int expected;
    } rows[] = {
        {"empty, no limit", -1, 0, -1, -1},  {"empty, time-out", -1, 0, 100, 100},
        {"empty, zero", -1, 0, 0, 0},        {"due later, no limit", 500, 0, -1, 500},
        {"time-out first", 500, 0, 100, 100}, {"due first", 500, 0, 1000, 500},
        {"overdue, no limit", 500, 600, -1, 0}, {"overdue, time-out", 500, 600, 100, 0},
        {"other negative time-out", 500, 0, -7, 500},
    };
    for (const auto& row : rows)
    {
        CommMsgTimerQueue q;
        if (row.delay >= 0)
        {
            _CommMsg msg = tagged(0, 0);
            q.push(msg, row.delay);
        }
        clock.advanceMs(row.elapsed);
        EXPECT_EQ(q.msecToNextCapped(row.timeout), row.expected) << row.name;
    }
}

TEST_F(CommMsgTimerQueueTest, RemoveCancelsById)
{
    const uint32_t first = file(10, 1);
    file(20, 2);
    EXPECT_FALSE(timers.remove(99));
    EXPECT_TRUE(timers.remove(first));
    EXPECT_FALSE(timers.remove(first));
    clock.advanceMs(20);
    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{2}));
}

TEST_F(CommMsgTimerQueueTest, RemoveBySlotCancelsEveryMatch)
{
    file(10, 1, 7);
    file(20, 2, 3);
    file(30, 3, 7);
    timers.removeBySlot(7);
    clock.advanceMs(30);
    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{2}));
}

TEST_F(CommMsgTimerQueueTest, ProgrammingErrorsAreAssertions)
{
    _CommMsg msg = tagged(0, 8);
    EXPECT_THROW(timers.push(msg, -1), PAssert);
    EXPECT_EQ(bodyTag(msg), 8u);
    EXPECT_EQ(timers.msecToNext(), -1);
    EXPECT_THROW(timers.pop(msg), PAssert);
}

// A shared body in a filed message must survive cancelling and reordering its neighbours.
TEST_F(CommMsgTimerQueueTest, SharedBodiesSurviveRemoval)
{
    CommMsgBody shared;
    shared.composeUINT32(9);
    shared.makeShared();
    for (int delay : {30, 10, 20})
    {
        _CommMsg msg;
        msg.initShared(0, 0, shared);
        msg.slot = static_cast<uint16_t>(delay);
        timers.push(msg, delay);
    }
    // Both cancel the front (latest due) entry, so the rest move up behind it.
    timers.removeBySlot(30);
    EXPECT_TRUE(timers.remove(3));
    clock.advanceMs(30);
    EXPECT_EQ(drainDue(), (std::vector<uint32_t>{9}));
}

// _CommClientOnlyInterface

namespace
{
class RecordingInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg& msg) override { posted.push_back(std::move(msg)); }
    uint32_t _postTimer(_CommMsg& msg, int msec) override { return timers.push(msg, msec); }

    std::vector<_CommMsg> posted;
    CommMsgTimerQueue timers;
};
}

TEST(CommClientOnlyInterface, ServerTimersAreAssertionsAndDefaultsAnswer)
{
    RecordingInterface concrete;
    _CommInterface& inter = concrete;
    CommMsgBody body;
    body.composeBYTE(1);
    EXPECT_THROW(inter._addServerTimer(1, body, 10), PAssert);
    EXPECT_THROW(inter._delServerTimer(1), PAssert);
    EXPECT_STREQ(inter.name(), "");
    EXPECT_EQ(inter.queueSize(), -1);
    EXPECT_EQ(inter.reservedQuery(), -1);

    _CommMsg msg = tagged(4, 3);
    inter.postToApplication(msg);
    EXPECT_EQ(bodyTag(msg), 3u); // the default leaves the message alone
    inter._post(msg);
    ASSERT_EQ(concrete.posted.size(), 1u);
    EXPECT_EQ(bodyTag(concrete.posted[0]), 3u);
}
