#include <thread>

#include <gtest/gtest.h>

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
    const int before = CommSSL::setupCount();
    std::thread a([] { CommSSL::init(); });
    std::thread b([] { CommSSL::init(); });
    a.join();
    b.join();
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
