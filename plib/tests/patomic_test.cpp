#include "plib/patomic.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pthread.h"

namespace
{
struct AddRow
{
    const char* name;
    uint32_t start;
    int32_t delta;
    uint32_t after;
};

const AddRow addRows[] = {
    {"Up", 5, 3, 8},
    {"NegativeDecrements", 5, -2, 3},
    {"WrapsPastTop", 0xFFFFFFFF, 2, 1},
    {"WrapsBelowZero", 0, -1, 0xFFFFFFFF},
    {"Zero", 42, 0, 42},
};

class AtomicAdd : public testing::TestWithParam<AddRow>
{
};

TEST_P(AtomicAdd, ReturnsPreviousAndWraps)
{
    uint32_t counter = GetParam().start;
    EXPECT_EQ(PAtomicAdd(&counter, GetParam().delta), GetParam().start);
    EXPECT_EQ(counter, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicAdd, testing::ValuesIn(addRows),
                         [](const testing::TestParamInfo<AddRow>& info) { return info.param.name; });

TEST(AtomicIncrement, WrapsToZero)
{
    uint32_t counter = 0xFFFFFFFE;
    PAtomicIncrement(&counter);
    EXPECT_EQ(counter, 0xFFFFFFFFu);
    PAtomicIncrement(&counter);
    EXPECT_EQ(counter, 0u);
}

// Hammers one shared counter.
class Counter : public PThread
{
public:
    explicit Counter(uint32_t* counter_) : counter(counter_) {}
    void run() override
    {
        for (int i = 0; i < 50000; ++i) {
            PAtomicIncrement(counter);
            PAtomicAdd(counter, 2);
        }
    }

private:
    uint32_t* counter;
};

TEST(AtomicCounters, NoUpdateLostBetweenThreads)
{
    uint32_t counter = 0;
    std::vector<std::unique_ptr<Counter>> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back(std::make_unique<Counter>(&counter));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->join();
    EXPECT_EQ(counter, 6u * 50000u * 3u);
}
}
