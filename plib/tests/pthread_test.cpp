#include "plib/pthread.h"

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"

namespace
{
// Waits for a condition that another thread makes true; the bound only guards against a hang.
template <class Condition>
bool eventually(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs until released.
class GatedThread : public PThread
{
public:
    void run() override
    {
        entered.set_value();
        gate.get_future().wait();
    }

    std::promise<void> entered;
    std::promise<void> gate;
};

TEST(PThreadTest, NeverStartedIsFinishedAndDestroyedCleanly)
{
    PThread thread;
    EXPECT_TRUE(thread.isFinished());
    thread.join(); // nothing to wait for
}

TEST(PThreadTest, FinishedOnceRunReturnsEvenBeforeJoin)
{
    GatedThread thread;
    thread.start();
    thread.entered.get_future().wait();
    EXPECT_FALSE(thread.isFinished());

    thread.gate.set_value();
    // An ended thread nobody joined yet still exists for the system: the answer must come from
    // run() having returned.
    EXPECT_TRUE(eventually([&] { return thread.isFinished(); }));
    thread.join();
    EXPECT_TRUE(thread.isFinished());
}

TEST(PThreadTest, StartingAStartedObjectIsAnAssertion)
{
    GatedThread thread;
    thread.start();
    thread.entered.get_future().wait();
    EXPECT_THROW(thread.start(), PAssert);
    // The first thread is untouched by the refused start and ends as usual.
    EXPECT_FALSE(thread.isFinished());
    thread.gate.set_value();
    thread.join();
    EXPECT_TRUE(thread.isFinished());
}

// Joins another thread from its own thread.
class Joiner : public PThread
{
public:
    explicit Joiner(PThread& target_) : target(target_) {}
    void run() override { target.join(); }

private:
    PThread& target;
};

TEST(PThreadTest, JoinTwiceOrConcurrentlyWaitsOnce)
{
    GatedThread thread;
    thread.start();
    Joiner first(thread), second(thread);
    first.start();
    second.start();
    thread.entered.get_future().wait();
    thread.gate.set_value();
    first.join();
    second.join();
    thread.join();
    EXPECT_TRUE(thread.isFinished());
}

// Deletes itself as its last act; the start routine must not touch it afterwards.
class SelfDeletingThread : public PThread
{
public:
    explicit SelfDeletingThread(std::promise<void>& gone_) : gone(gone_) {}
    ~SelfDeletingThread() override { gone.set_value(); }
    void run() override { delete this; }

private:
    std::promise<void>& gone;
};

TEST(PThreadTest, RunMayDeleteItsOwnObject)
{
    std::promise<void> gone;
    auto thread = new SelfDeletingThread(gone);
    thread->start();
    EXPECT_EQ(gone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(PThreadTest, SleepWaitsAtLeastTheTime)
{
    auto before = std::chrono::steady_clock::now();
    PThread::sleep(0);
    PThread::sleep(-5);
    PThread::sleep(2);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));
}

TEST(PThreadTest, CurrentTimeMicrosReadsTheClock)
{
    PFakeClock clock(1700000000);
    clock.setWallTime(1700000000, 123456);
    EXPECT_EQ(currentTimeMicros(), 1700000000123456);
    clock.advanceUsec(1);
    EXPECT_EQ(currentTimeMicros(), 1700000000123457);
}

// Throws what the row says from its body after noting its thread id.
class ThrowingThread : public PThread
{
public:
    explicit ThrowingThread(void (*thrower_)()) : thrower(thrower_) {}
    void run() override
    {
        id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(pthread_self()));
        thrower();
    }

    unsigned id = 0;

private:
    void (*thrower)();
};

struct ThreadErrorRow
{
    const char* name;
    void (*thrower)();
    const char* printed; // %u: the thread id
    const char* logged;
};

const ThreadErrorRow threadErrorRows[] = {
    {"PError", [] { throw PInternalError("boom"); }, "caught 'boom' in thread id %u\n",
     "caught 'boom' in thread id %u\n\n"},
    {"PErrorEmpty", [] { throw PError(""); }, "caught '' in thread id %u\n", "caught '' in thread id %u\n\n"},
    {"StdException", [] { throw std::runtime_error("bad"); }, "caught exception 'bad' in thread id %u\n",
     "caught exception 'bad' in thread id %u\n"},
    {"Other", [] { throw 7; }, "caught ... in thread id %u\n", "caught ... in thread id %u\n\n"},
};

class PThreadError : public testing::TestWithParam<ThreadErrorRow>
{
protected:
    void TearDown() override { PLogDestroy(); }

    PFakeClock clock{localTime(2024, 3, 5, 14, 7, 9)};
    LogTestDir dir;
};

TEST_P(PThreadError, CaughtPrintedAndLoggedAtTopOfThread)
{
    const ThreadErrorRow& row = GetParam();
    std::string path = dir.path("log");
    PLogInit(new PLogFile(path.c_str(), 0x002));

    ThrowingThread thread(row.thrower);
    testing::internal::CaptureStdout();
    thread.start();
    thread.join();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(printed, formatString(row.printed, thread.id).c_str());
    std::string log = readFile(path);
    std::string pid = "PID=" + std::to_string(getpid()) + " ";
    std::string expectedTail = pid + formatString(row.logged, thread.id).c_str();
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), expectedTail.size())), expectedTail) << log;
}

TEST_P(PThreadError, PrintedOnlyWithoutLog)
{
    ThrowingThread thread(GetParam().thrower);
    testing::internal::CaptureStdout();
    thread.start();
    thread.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), formatString(GetParam().printed, thread.id).c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PThreadError, testing::ValuesIn(threadErrorRows),
                         [](const testing::TestParamInfo<ThreadErrorRow>& info) { return info.param.name; });
}
