#include "commextlib/commextlock.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
// Records what the manager told it, and what the manager's state was while it told it.
class Request : public CommExtLockRequest
{
public:
    explicit Request(const CommExtLocking* manager_ = nullptr) : manager(manager_) {}

    void onLockLost(uint32_t lockId) override { lost.push_back(lockId); }
    void onLockGranted(uint32_t lockId) override
    {
        granted.push_back(lockId);
        if (manager)
            stillWaitingAtGrant = manager->getWaitingRequests().count(requestId) != 0;
    }

    const CommExtLocking* manager;
    std::vector<uint32_t> lost;
    std::vector<uint32_t> granted;
    bool stillWaitingAtGrant = false;
};

std::vector<uint32_t> ready(const CommExtLocking& locking)
{
    return std::vector<uint32_t>(locking.getReadyRequests().begin(), locking.getReadyRequests().end());
}

std::string be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

class CommExtLockTest : public ::testing::Test
{
protected:
    uint32_t add(Request& r) { return locking.addRequest(r); }
    void add(std::initializer_list<Request*> all)
    {
        for (Request* r : all)
            add(*r);
    }
    // Registers both; the holder locks key 1 of type "t", the waiter then waits for it.
    uint32_t holdAndWait(Request& holder, Request& waiter)
    {
        add({&holder, &waiter});
        uint32_t lockId = 0, unused;
        EXPECT_TRUE(locking.lock("t", 1u, holder.requestId, lockId));
        EXPECT_FALSE(locking.lock("t", 1u, waiter.requestId, unused));
        return lockId;
    }

    CommLogCapture log;
    CommExtLocking locking;
};

TEST_F(CommExtLockTest, StringKeysIgnoreLetterCaseAndTheWaiterGetsTheLockAtUnlock)
{
    Request first, second(&locking);
    add({&first, &second});
    uint32_t lockId = 0;
    ASSERT_TRUE(locking.lock("t", "Key", first.requestId, lockId));
    ASSERT_NE(lockId, 0u);
    uint32_t waited = 99;
    EXPECT_FALSE(locking.lock("t", "KEY", second.requestId, waited));
    EXPECT_EQ(waited, 0u);
    EXPECT_EQ(second.waitingLock, lockId);
    EXPECT_EQ(locking.getWaitingRequests().count(second.requestId), 1u);

    locking.unlock(lockId, false);
    EXPECT_EQ(second.granted, (std::vector<uint32_t>{lockId}));
    EXPECT_TRUE(second.stillWaitingAtGrant);
    EXPECT_EQ(second.havingLocks, (std::vector<uint32_t>{lockId}));
    EXPECT_EQ(second.waitingLock, 0u);
    EXPECT_TRUE(first.havingLocks.empty());
    EXPECT_EQ(ready(locking), (std::vector<uint32_t>{second.requestId}));
    EXPECT_TRUE(locking.getWaitingRequests().empty());
    EXPECT_EQ(locking._getLock(lockId).stringKey, "key");
    EXPECT_EQ(locking._getLock(lockId).requestId, second.requestId);
}

TEST_F(CommExtLockTest, WaitersGetTheLockInTheOrderTheyAsked)
{
    Request holder, a, b, c;
    add({&holder, &a, &b, &c});
    uint32_t lockId;
    ASSERT_TRUE(locking.lock("t", 5u, holder.requestId, lockId));
    uint32_t unused;
    for (Request* r : {&b, &c, &a})
        EXPECT_FALSE(locking.lock("t", 5u, r->requestId, unused));
    EXPECT_EQ(locking._getLock(lockId).waiting, (std::vector<uint32_t>{b.requestId, c.requestId, a.requestId}));

    locking.unlock(lockId, false);
    locking.unlock(lockId, false);
    locking.unlock(lockId, false);
    EXPECT_EQ(ready(locking), (std::vector<uint32_t>{b.requestId, c.requestId, a.requestId}));
    EXPECT_EQ(a.havingLocks, (std::vector<uint32_t>{lockId}));
    uint32_t popped = 0;
    ASSERT_TRUE(locking.popReadyRequest(popped));
    EXPECT_EQ(popped, b.requestId);
}

TEST_F(CommExtLockTest, DeadlockIsBrokenByTakingTheLockFromItsWaitingHolder)
{
    Request a, b;
    add({&a, &b});
    uint32_t x, y, unused;
    ASSERT_TRUE(locking.lock("t", "x", a.requestId, x));
    ASSERT_TRUE(locking.lock("t", "y", b.requestId, y));
    ASSERT_FALSE(locking.lock("t", "y", a.requestId, unused));

    uint32_t got = 0;
    EXPECT_TRUE(locking.lock("t", "x", b.requestId, got));
    EXPECT_EQ(got, x);
    EXPECT_EQ(a.lost, (std::vector<uint32_t>{x}));
    EXPECT_TRUE(a.havingLocks.empty());
    EXPECT_EQ(a.waitingLock, y);
    EXPECT_EQ(b.havingLocks, (std::vector<uint32_t>{y, x}));
    EXPECT_EQ(locking._getLock(x).requestId, b.requestId);
}

TEST_F(CommExtLockTest, DeadlockAlongALongerChainIsFound)
{
    Request r[4];
    uint32_t lockIds[4];
    uint32_t unused;
    for (int i = 0; i < 4; ++i) {
        add(r[i]);
        ASSERT_TRUE(locking.lock("t", static_cast<uint32_t>(i + 1), r[i].requestId, lockIds[i]));
    }
    // 0 waits for 1, 1 for 2, 2 for 3; 3 asking for 0's lock closes the cycle.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(locking.lock("t", static_cast<uint32_t>(i + 2), r[i].requestId, unused));
    uint32_t got;
    EXPECT_TRUE(locking.lock("t", 1u, r[3].requestId, got));
    EXPECT_EQ(r[0].lost, (std::vector<uint32_t>{lockIds[0]}));
}

TEST_F(CommExtLockTest, RequestHoldingNothingWaitsInsteadOfTakingOver)
{
    Request a, b, c;
    add({&a, &b, &c});
    uint32_t x, y, unused;
    ASSERT_TRUE(locking.lock("t", "x", a.requestId, x));
    ASSERT_TRUE(locking.lock("t", "y", b.requestId, y));
    ASSERT_FALSE(locking.lock("t", "y", a.requestId, unused));
    EXPECT_FALSE(locking.lock("t", "x", c.requestId, unused));
    EXPECT_TRUE(a.lost.empty());
    EXPECT_EQ(c.waitingLock, x);
    EXPECT_EQ(locking._getLock(x).requestId, a.requestId);
}

TEST_F(CommExtLockTest, RepeatedLocksByTheHolderCountOnlyInReentrantMode)
{
    struct Row
    {
        const char* name;
        bool recurrent;
        int locks;
        bool force;
        int unlocksToFree;
    };
    const Row rows[] = {
        {"plain mode: a second lock is a no-op", false, 2, false, 1},
        {"re-entrant: two locks need two unlocks", true, 2, false, 2},
        {"re-entrant: three locks need three unlocks", true, 3, false, 3},
        {"re-entrant: a forced unlock frees at once", true, 3, true, 1},
    };
    for (const Row& row : rows) {
        CommExtLocking manager(row.recurrent);
        Request r;
        manager.addRequest(r);
        uint32_t lockId = 0;
        for (int i = 0; i < row.locks; ++i)
            ASSERT_TRUE(manager.lock("t", "k", r.requestId, lockId)) << row.name;
        EXPECT_EQ(manager._getLock(lockId).recurrent, row.recurrent ? row.locks : 0) << row.name;
        for (int i = 0; i < row.unlocksToFree; ++i) {
            ASSERT_NE(manager.findRequest(r.requestId), nullptr);
            EXPECT_EQ(r.havingLocks.size(), 1u) << row.name << " after " << i << " unlocks";
            manager.unlock(lockId, row.force);
        }
        EXPECT_TRUE(r.havingLocks.empty()) << row.name;
        EXPECT_EQ(errorOf([&] { manager._getLock(lockId); }), "LockId not found") << row.name;
    }
}

TEST_F(CommExtLockTest, HandedOnOrTakenOverLockStartsItsNewHoldersCountAtOne)
{
    struct Row
    {
        const char* name;
        bool takeOver;
    };
    for (const Row& row : {Row{"handed on at unlock", false}, Row{"taken over from a deadlock", true}}) {
        CommExtLocking manager(true);
        Request a, b;
        manager.addRequest(a);
        manager.addRequest(b);
        uint32_t x, y, unused;
        ASSERT_TRUE(manager.lock("t", "x", a.requestId, x));
        ASSERT_TRUE(manager.lock("t", "x", a.requestId, x));
        if (row.takeOver) {
            ASSERT_TRUE(manager.lock("t", "y", b.requestId, y));
            ASSERT_FALSE(manager.lock("t", "y", a.requestId, unused));
            ASSERT_TRUE(manager.lock("t", "x", b.requestId, unused));
        }
        else {
            ASSERT_FALSE(manager.lock("t", "x", b.requestId, unused));
            manager.unlock(x, false);
            manager.unlock(x, false);
        }
        ASSERT_EQ(manager._getLock(x).requestId, b.requestId) << row.name;
        EXPECT_EQ(manager._getLock(x).recurrent, 1) << row.name;
        manager.unlock(x, false);
        EXPECT_EQ(errorOf([&] { manager._getLock(x); }), "LockId not found") << row.name;
    }
}

TEST_F(CommExtLockTest, KeyOfTheOtherKindRaisesAnErrorNamingTheTypeKindAndTheKey)
{
    Request r;
    add(r);
    uint32_t unused;
    ASSERT_TRUE(locking.lock("strings", "a", r.requestId, unused));
    ASSERT_TRUE(locking.addLockType("ints", false));
    struct Row
    {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    CommExtLockType strings(CommExtLockType::stringKeyKind);
    CommExtLockType ints(CommExtLockType::intKeyKind);
    const Row rows[] = {
        {"UINT32 key on a string type", [&] { locking.lock("strings", 7u, r.requestId, unused); },
         "Find - UINT32 key is requested for CommExtLockType type '1', key='7'"},
        {"string key on a UINT32 type", [&] { locking.lock("ints", "MiXed", r.requestId, unused); },
         "Find - String key is requested for CommExtLockType type '2', key='MiXed'"},
        {"adding a UINT32 key", [&] { strings.add(4000000000u, 1); },
         "Add - UINT32 key is requested for CommExtLockType type '1', key='4000000000'"},
        {"adding a string key", [&] { ints.add("Q", 1); },
         "Add - String key is requested for CommExtLockType type '2', key='Q'"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(errorOf(row.call), row.text) << row.name;
    EXPECT_EQ(r.havingLocks.size(), 1u);
    EXPECT_TRUE(strings.intKeys.empty());
    EXPECT_TRUE(ints.stringKeys.empty());
}

TEST_F(CommExtLockTest, RemovedRequestHandsEachLockToItsFirstWaiter)
{
    Request gone, w1, w2, w3;
    add({&gone, &w1, &w2, &w3});
    uint32_t l1, l2, unused;
    ASSERT_TRUE(locking.lock("t", 1u, gone.requestId, l1));
    ASSERT_TRUE(locking.lock("t", 2u, gone.requestId, l2));
    ASSERT_FALSE(locking.lock("t", 1u, w1.requestId, unused));
    ASSERT_FALSE(locking.lock("t", 2u, w2.requestId, unused));
    ASSERT_FALSE(locking.lock("t", 2u, w3.requestId, unused));

    const uint32_t goneId = gone.requestId;
    locking.removeRequest(goneId);
    EXPECT_EQ(w1.havingLocks, (std::vector<uint32_t>{l1}));
    EXPECT_EQ(w2.havingLocks, (std::vector<uint32_t>{l2}));
    EXPECT_EQ(w3.waitingLock, l2);
    EXPECT_EQ(ready(locking), (std::vector<uint32_t>{w1.requestId, w2.requestId}));
    EXPECT_TRUE(gone.havingLocks.empty());
    EXPECT_EQ(locking.findRequest(goneId), nullptr);
    EXPECT_TRUE(log.has("CommExtLocking::Request Id " + hex8(goneId) + " not found in global map"));
}

TEST_F(CommExtLockTest, RemovedWaitingOrReadyRequestLeavesTheWaitAndTheQueue)
{
    Request holder, waiter, readyOne;
    add({&holder, &waiter, &readyOne});
    uint32_t x, y, unused;
    ASSERT_TRUE(locking.lock("t", 1u, holder.requestId, x));
    ASSERT_TRUE(locking.lock("t", 2u, holder.requestId, y));
    ASSERT_FALSE(locking.lock("t", 1u, waiter.requestId, unused));
    ASSERT_FALSE(locking.lock("t", 2u, readyOne.requestId, unused));
    locking.unlock(y, false);
    ASSERT_EQ(ready(locking), (std::vector<uint32_t>{readyOne.requestId}));

    locking.removeRequest(waiter.requestId);
    EXPECT_TRUE(locking._getLock(x).waiting.empty());
    EXPECT_TRUE(locking.getWaitingRequests().empty());
    locking.removeRequest(readyOne.requestId);
    EXPECT_TRUE(ready(locking).empty());
    EXPECT_EQ(errorOf([&] { locking._getLock(y); }), "LockId not found");
}

TEST_F(CommExtLockTest, LastUnlockRemovesTheKeySoTheNextLockHasANewId)
{
    Request r;
    add(r);
    uint32_t first, second;
    ASSERT_TRUE(locking.lock("t", "k", r.requestId, first));
    locking.unlock(first, false);
    ASSERT_TRUE(locking.lock("t", "K", r.requestId, second));
    EXPECT_NE(first, second);
}

TEST_F(CommExtLockTest, TransferMovesTheLockAndKeepsItsCount)
{
    CommExtLocking manager(true);
    Request from, to;
    manager.addRequest(from);
    manager.addRequest(to);
    uint32_t lockId;
    ASSERT_TRUE(manager.lock("t", 3u, from.requestId, lockId));
    ASSERT_TRUE(manager.lock("t", 3u, from.requestId, lockId));
    manager.transferLock(to.requestId, from.requestId, lockId);
    EXPECT_TRUE(from.havingLocks.empty());
    EXPECT_EQ(to.havingLocks, (std::vector<uint32_t>{lockId}));
    EXPECT_EQ(manager._getLock(lockId).requestId, to.requestId);
    EXPECT_EQ(manager._getLock(lockId).recurrent, 2);
    EXPECT_THROW(manager.transferLock(to.requestId, from.requestId, lockId), PAssert);
}

TEST_F(CommExtLockTest, LookupsOfUnknownIdsLogAndRaise)
{
    Request r;
    add(r);
    EXPECT_EQ(errorOf([&] { locking._getLock(0); }), "LockId not found");
    EXPECT_TRUE(log.has("CommExtLocking::Lock Id 00000000 not found in global map"));
    EXPECT_EQ(errorOf([&] { locking._getRequest(r.requestId + 1); }), "ReqId not found");
    EXPECT_TRUE(log.has("CommExtLocking::Request Id " + hex8(r.requestId + 1) + " not found in global map"));
    EXPECT_EQ(locking.findRequest(0), nullptr);
    EXPECT_EQ(locking.findRequest(r.requestId), &r);
    uint32_t unused;
    EXPECT_EQ(errorOf([&] { locking.lock("t", 1u, r.requestId + 1, unused); }), "ReqId not found");
}

TEST_F(CommExtLockTest, MisuseFailsAnAssertionNamingTheSource)
{
    Request holder, waiter;
    const uint32_t lockId = holdAndWait(holder, waiter);
    uint32_t unused;
    const std::function<void()> misuses[] = {
        [&] { locking.lock("t", 2u, waiter.requestId, unused); },
        [&] { locking.transferLock(holder.requestId, waiter.requestId, lockId); },
        [&] { holder.removeLock(lockId + 1); },
    };
    for (const auto& misuse : misuses)
        EXPECT_NE(errorOf(misuse).find("commextlib/commextlock"), std::string::npos);
    EXPECT_TRUE(log.has("CommExtLockRequest: lock " + hex8(lockId + 1) + " in request " + hex8(holder.requestId) +
                        " not found"));

    holder.havingLocks.push_back(lockId);
    EXPECT_THROW(holder.removeLock(lockId), PAssert);
    EXPECT_TRUE(log.has("!CommExtLockRequest: removing lock " + hex8(lockId) + " from request " +
                        hex8(holder.requestId) + ", double appearance"));
    CommExtLock& lock = locking._getLock(lockId);
    lock.waiting.push_back(waiter.requestId);
    EXPECT_THROW(lock.removeWaiting(waiter.requestId), PAssert);
    char line[96];
    snprintf(line, sizeof(line), "!CommExtLock: removing waiting request  %x to lock %x, double appearance",
             waiter.requestId, lockId);
    EXPECT_TRUE(log.has(line));
}

TEST_F(CommExtLockTest, SecondLockTypeOfOneNameIsRefused)
{
    EXPECT_TRUE(locking.addLockType("t", true));
    EXPECT_FALSE(locking.addLockType("t", false));
    EXPECT_TRUE(log.has("CommExtLocking::Lock type 't' already exists"));
}

TEST_F(CommExtLockTest, StateDumpAtLevelZeroIsTheSummaryOnly)
{
    Request a, b;
    const uint32_t lockId = holdAndWait(a, b);
    const size_t before = log.text().size();
    locking.printState(0);
    EXPECT_EQ(log.text().substr(before).find("###CommExtLocking: requests 2, ready 0, waiting 1\n") != std::string::npos,
              true);
    EXPECT_EQ(log.text().find("####", before), std::string::npos);

    locking.printState(1);
    char waiting[64];
    snprintf(waiting, sizeof(waiting), "####Waiting requests:%X,", b.requestId);
    EXPECT_TRUE(log.has("####No ready requests"));
    EXPECT_TRUE(log.has(waiting));
    EXPECT_TRUE(log.has("####All requests:"));
    EXPECT_TRUE(log.has("###CommExtLockRequest: requestId=" + hex8(a.requestId) + ", waitingLock=00000000, havingLocks=1"));
    EXPECT_TRUE(log.has("###CommExtLockRequest: lock=" + hex8(lockId)));
    EXPECT_TRUE(log.has("###CommExtLockRequest: requestId=" + hex8(b.requestId) + ", waitingLock=" + hex8(lockId) +
                        ", havingLocks=0"));
}

TEST_F(CommExtLockTest, ReadyQueueIsDumpedTenToALine)
{
    Request holder;
    add(holder);
    std::vector<std::unique_ptr<Request>> waiters;
    uint32_t lockId, unused;
    ASSERT_TRUE(locking.lock("t", 1u, holder.requestId, lockId));
    for (int i = 0; i < 12; ++i) {
        waiters.push_back(std::make_unique<Request>());
        add(*waiters.back());
        ASSERT_FALSE(locking.lock("t", 1u, waiters.back()->requestId, unused));
    }
    for (int i = 0; i < 12; ++i)
        locking.unlock(lockId, false);
    locking.printState(1);
    char id[16];
    std::string first = "####Ready requests:";
    for (int i = 0; i < 10; ++i) {
        snprintf(id, sizeof(id), "%X,", waiters[i]->requestId);
        first += id;
    }
    std::string second = "####Ready requests:";
    for (int i = 10; i < 12; ++i) {
        snprintf(id, sizeof(id), "%X,", waiters[i]->requestId);
        second += id;
    }
    EXPECT_TRUE(log.has(first));
    EXPECT_TRUE(log.has(second));
    EXPECT_TRUE(log.has("####No waiting requests"));
}

TEST_F(CommExtLockTest, LockDumpNamesItsKeyHolderAndWaiters)
{
    Request a, b;
    add({&a, &b});
    uint32_t lockId, unused;
    ASSERT_TRUE(locking.lock("t", "AbC", a.requestId, lockId));
    ASSERT_FALSE(locking.lock("t", "abc", b.requestId, unused));
    locking._getLock(lockId).print();
    char line[160];
    snprintf(line, sizeof(line),
             "###CommExtLock: type=1, intKey=0, stringKey=abc, lockId=%x, requestId=%x, waiting=1, recurrent=0",
             lockId, a.requestId);
    EXPECT_TRUE(log.has(line));
    EXPECT_TRUE(log.has("###CommExtLock: waiting=" + hex8(b.requestId)));
}

TEST_F(CommExtLockTest, RecordsAreWrittenByteForByte)
{
    Request a, b, c;
    add({&a, &b, &c});
    uint32_t s, i, unused;
    ASSERT_TRUE(locking.lock("strings", "Name", a.requestId, s));
    ASSERT_TRUE(locking.lock("ints", 0x01020304u, a.requestId, i));
    ASSERT_FALSE(locking.lock("ints", 0x01020304u, c.requestId, unused));
    ASSERT_FALSE(locking.lock("strings", "NAME", b.requestId, unused));

    CommMsgBody request;
    a.compose(request);
    EXPECT_EQ(bodyBytes(request), be32(a.requestId) + be32(0) + be32(2) + be32(s) + be32(i));
    CommMsgBody waiting;
    b.compose(waiting);
    EXPECT_EQ(bodyBytes(waiting), be32(b.requestId) + be32(s) + be32(0));

    CommMsgBody stringLock;
    locking._getLock(s).compose(stringLock);
    EXPECT_EQ(bodyBytes(stringLock), be32(1) + be32(0) + std::string("name", 5) + be32(s) + be32(a.requestId) + be32(1) +
                                     be32(b.requestId));
    CommMsgBody intLock;
    locking._getLock(i).compose(intLock);
    EXPECT_EQ(bodyBytes(intLock), be32(2) + be32(0x01020304u) + std::string("", 1) + be32(i) + be32(a.requestId) +
                                  be32(1) + be32(c.requestId));
}
} // namespace
