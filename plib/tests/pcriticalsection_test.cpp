#include "plib/pcriticalsection.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pthread.h"
#include "plib/tests/pipctestutil.h"

namespace
{
// Takes the critical section once on its own thread; the test waits for it with a bound that only
// guards against a hang.
bool lockableFromAnotherThread(PCriticalSection& cs)
{
    auto locked = std::async(std::launch::async, [&] { PLock lock(cs); });
    return locked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(PCriticalSectionTest, ARecursiveLockIsHeldUntilAsManyUnlocks)
{
    PCriticalSection cs;
    cs.lock();
    {
        PLock inner(cs);
    }
    // Still held once: another thread has to wait for the last unlock.
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> taken{false};
    std::thread other([&] {
        waiter = gettid();
        PLock lock(cs);
        taken = true;
    });
    while (waiter == 0)
        std::this_thread::yield();
    const long futexCall = 202;
    EXPECT_TRUE(waitUntilBlockedIn(getpid(), waiter, {futexCall}));
    EXPECT_FALSE(taken);
    cs.unlock();
    other.join();
    EXPECT_TRUE(taken);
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
