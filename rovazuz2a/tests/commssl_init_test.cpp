#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/tests/blockedin.h"
#include "rovazuz2a/commssl.h"

namespace
{
// Each case starts and ends with no user of the library.
class CommSSLInitTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CommSSL::useCount(), 0); }
    void TearDown() override { EXPECT_EQ(CommSSL::useCount(), 0); }
};

TEST_F(CommSSLInitTest, CountedCallsSetUpOnlyFromZero)
{
    struct Step
    {
        bool init; // else cleanup
        int count;
        int setups; // full set-ups since the start of the case
    };
    const Step steps[] = {
        {false, 0, 0}, // cleanup on 0 releases nothing
        {true, 1, 1},  {true, 2, 1}, {false, 1, 1}, {false, 0, 1},
        {true, 1, 2}, // after returning to 0 the set-up runs again
        {false, 0, 2},
    };
    const int before = CommSSL::setupCount();
    int i = 0;
    for (const Step& step : steps) {
        if (step.init)
            CommSSL::init();
        else
            CommSSL::cleanup();
        EXPECT_EQ(CommSSL::useCount(), step.count) << "step " << i;
        EXPECT_EQ(CommSSL::setupCount() - before, step.setups) << "step " << i;
        ++i;
    }
}

TEST_F(CommSSLInitTest, ConcurrentFirstCallsSetUpOnce)
{
    // The first call is held inside its set-up until the second has come and waits.
    static std::promise<void> inside, release;
    static std::atomic<int> setUps;
    inside = {};
    release = {};
    setUps = 0;
    CommSSL::setUpHook = [] {
        if (++setUps == 1) {
            inside.set_value();
            release.get_future().wait();
        }
    };
    const int before = CommSSL::setupCount();
    std::thread a([] { CommSSL::init(); });
    inside.get_future().wait();
    std::atomic<pid_t> second{0};
    std::thread b([&] {
        second = gettid();
        CommSSL::init();
    });
    while (second == 0)
        std::this_thread::yield();
    const long futexCall = 202;
    EXPECT_TRUE(waitUntilBlockedIn(getpid(), second, {futexCall})) << "the second call did not wait";
    release.set_value();
    a.join();
    b.join();
    CommSSL::setUpHook = nullptr;
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(CommSSL::useCount(), 2);
    EXPECT_EQ(CommSSL::setupCount() - before, 1);
    CommSSL::cleanup();
    CommSSL::cleanup();
}

TEST_F(CommSSLInitTest, ThreadIdIsStableInAThreadAndDiffersBetweenLiveThreads)
{
    const unsigned long mine = CommSSL::threadId();
    EXPECT_EQ(CommSSL::threadId(), mine);
    unsigned long other = mine;
    std::thread t([&] { other = CommSSL::threadId(); });
    t.join();
    EXPECT_NE(other, mine);
}
} // namespace
