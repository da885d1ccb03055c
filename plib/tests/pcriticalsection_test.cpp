#include "plib/pcriticalsection.h"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pthread.h"

namespace
{
// Takes the critical section once on its own thread; the test waits for it with a bound that only
// guards against a hang.
bool lockableFromAnotherThread(PCriticalSection& cs)
{
    auto locked = std::async(std::launch::async, [&] { PLock lock(cs); });
    return locked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(PCriticalSectionTest, RecursiveLockIsFreeAfterAsManyUnlocks)
{
    PCriticalSection cs;
    cs.lock();
    cs.lock();
    cs.unlock();
    cs.unlock();
    EXPECT_TRUE(lockableFromAnotherThread(cs));
}

TEST(PCriticalSectionTest, NestedLocksOnOneThread)
{
    PCriticalSection cs;
    {
        PLock outer(cs);
        PLock inner(cs);
    }
    EXPECT_TRUE(lockableFromAnotherThread(cs));
}

TEST(PCriticalSectionTest, LockReleasedWhenScopeThrows)
{
    PCriticalSection cs;
    EXPECT_THROW(
        {
            PLock lock(cs);
            throw PInternalError("inside");
        },
        PInternalError);
    EXPECT_TRUE(lockableFromAnotherThread(cs));
}

TEST(PCriticalSectionTest, UnlockWithoutLockRaises)
{
    PCriticalSection cs;
    try {
        cs.unlock();
        FAIL() << "unlock of a free mutex succeeded";
    }
    catch (const PSystemError& err) {
        EXPECT_STREQ(err.message(), "Unable to unlock mutex: Operation not permitted (1=0x1)");
    }
}

TEST(PCriticalSectionTest, NoTryLock)
{
    EXPECT_FALSE(PCriticalSection::tryLockSupported());
}

// Adds to a shared plain counter under the lock.
class Adder : public PThread
{
public:
    Adder(PCriticalSection& cs_, long& counter_) : cs(cs_), counter(counter_) {}
    void run() override
    {
        for (int i = 0; i < 20000; ++i) {
            PLock lock(cs);
            ++counter;
        }
    }

private:
    PCriticalSection& cs;
    long& counter;
};

TEST(PCriticalSectionTest, SerialisesThreads)
{
    PCriticalSection cs;
    long counter = 0;
    std::vector<std::unique_ptr<Adder>> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back(std::make_unique<Adder>(cs, counter));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->join();
    EXPECT_EQ(counter, 6 * 20000);
}
}
