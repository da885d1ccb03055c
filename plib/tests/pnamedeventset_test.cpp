#include "plib/pnamedeventset.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pnamedevent.h"
#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"

namespace
{
struct SetRow
{
    const char* name;
    std::vector<int> signalled; // indices, also the order in which the waits report them
};

const SetRow setRows[] = {
    {"None", {}},
    {"Second", {1}},
    {"FirstAndLast", {0, 2}},
    {"All", {0, 1, 2}},
};

class NamedEventSet : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            std::string path = dir.path(("event" + std::to_string(i)).c_str());
            waiters[i].create(true, path.c_str());
            signallers[i].open(false, path.c_str());
            handles[i] = waiters[i].getWaitHandle();
        }
    }

    LogTestDir dir;
    PNamedEvent waiters[3], signallers[3];
    int handles[3];
};

class NamedEventSetRows : public NamedEventSet, public testing::WithParamInterface<SetRow>
{
};

TEST_P(NamedEventSetRows, ReportsTheFirstSignalledThenTimesOut)
{
    for (int i : GetParam().signalled)
        signallers[i].set();
    PNamedEventSet set(3);
    for (int i : GetParam().signalled) {
        ASSERT_EQ(set.wait(3, handles, 0), i);
        waiters[i].consume();
    }
    const int timeoutMs = 30;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(set.wait(3, handles, timeoutMs), -2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeoutMs));
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedEventSetRows, testing::ValuesIn(setRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedEventSet, ConsumeTakesEverySignalOfTheEvent)
{
    signallers[1].set();
    signallers[1].set();
    PNamedEventSet set(3);
    ASSERT_EQ(set.wait(3, handles, 0), 1);
    waiters[1].consume();
    EXPECT_EQ(set.wait(3, handles, 0), -2);
}

TEST(NamedEventSetSize, OutsideTheCapacityAsserts)
{
    EXPECT_THROW(PNamedEventSet(0), PAssert);
    PNamedEventSet set(2);
    int handles[3] = {0, 0, 0};
    EXPECT_THROW(set.wait(0, handles, 0), PAssert);
    EXPECT_THROW(set.wait(3, handles, 0), PAssert);
}
}
