#include "plib/ptime.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
// 2023-11-14 22:13:20 UTC
const int64_t someSecond = 1700000000;

TEST(ClockSeam, FakeClockDrivesTheWallClocks)
{
    PFakeClock clock(someSecond);
    clock.setWallTime(someSecond, 123456);
    time_t out = 0;
    EXPECT_EQ(PTime::now(&out), someSecond);
    EXPECT_EQ(out, someSecond);
    EXPECT_EQ(PTime::now(), someSecond);
    uint32_t sec32 = 0;
    EXPECT_EQ(currentTimeSec(&sec32), 1700000000u);
    EXPECT_EQ(sec32, 1700000000u);
    uint32_t ms = 999999;
    EXPECT_EQ(currentTimeSecMs(&ms), 1700000000u);
    EXPECT_EQ(ms, 123u);
    EXPECT_EQ(currentTimeSecMs(nullptr), 1700000000u);
    EXPECT_EQ(currentTimeUsec(), 123456u);
    clock.advanceUsec(900000);
    EXPECT_EQ(currentTimeSecMs(&ms), 1700000001u);
    EXPECT_EQ(ms, 23u);
}

TEST(ClockSeam, SecondsBeyond32BitsAreCutOnlyInThe32BitForms)
{
    PFakeClock clock(0x100000005ll);
    clock.advanceMs(1500);
    uint32_t ms = 0;
    EXPECT_EQ(currentTimeSec(), 6u);
    EXPECT_EQ(currentTimeSecMs(&ms), 6u);
    EXPECT_EQ(currentTimeSecMs64(&ms), 0x100000006ull);
    EXPECT_EQ(ms, 500u);
    EXPECT_EQ(PTime::now(), 0x100000006ll);
}

TEST(ClockSeam, TicksStepTenMillisecondsAndWrap)
{
    struct Row
    {
        uint64_t advanceUsec;
        uint32_t ticks;
    } rows[] = {{0, 0}, {4999, 0}, {1, 10}, {9999, 10}, {1, 20}, {15000, 30}, {970000, 1000}};
    PFakeClock clock(someSecond, 5000);
    for (const Row& row : rows) {
        clock.advanceUsec(row.advanceUsec);
        EXPECT_EQ(getSystemTicksMs(), row.ticks) << row.advanceUsec;
    }
    PFakeClock nearWrap(someSecond, ((uint64_t(1) << 32) - 20) * 1000);
    uint32_t before = getSystemTicksMs();
    EXPECT_GT(before, UINT32_MAX - 30);
    nearWrap.advanceMs(30);
    EXPECT_LT(getSystemTicksMs(), before);
    EXPECT_EQ(getSystemTicksMs() - before, 30u);
}

TEST(ClockSeam, WallTimeStepsDoNotMoveTheTicks)
{
    PFakeClock clock;
    uint32_t ticks = getSystemTicksMs();
    clock.setWallTime(someSecond - 3600);
    EXPECT_EQ(getSystemTicksMs(), ticks);
    EXPECT_EQ(PTime::now(), someSecond - 3600);
}

TEST(ClockSeam, FakeClocksNestAndRestore)
{
    time_t systemNow = time(nullptr);
    {
        PFakeClock outer(1000);
        {
            PFakeClock inner(2000);
            EXPECT_EQ(PTime::now(), 2000);
        }
        EXPECT_EQ(PTime::now(), 1000);
    }
    EXPECT_GE(PTime::now(), systemNow);
    EXPECT_LE(PTime::now() - systemNow, 60);
}

TEST(ClockSeam, OtherThreadsReadTheFakeClock)
{
    PFakeClock clock(someSecond);
    clock.advanceSec(10);
    time_t seen = 0;
    std::thread([&] { seen = PTime::now(); }).join();
    EXPECT_EQ(seen, someSecond + 10);
}

TEST(ClockSeam, SystemClockAgreesWithTheCLibrary)
{
    uint32_t ms = 1000;
    uint64_t sec = currentTimeSecMs64(&ms);
    EXPECT_LT(ms, 1000u);
    EXPECT_LE(std::llabs(static_cast<long long>(time(nullptr)) - static_cast<long long>(sec)), 1); // time() is coarse
    EXPECT_LT(currentTimeUsec(), 1000000u);
    uint32_t a = getSystemTicksMs();
    uint32_t b = getSystemTicksMs();
    EXPECT_EQ((b - a) % 10, 0u);
    EXPECT_LT(b - a, 1000u);
}

// Runs a test in a fixed time zone and restores the process's zone afterwards.
class LocalTimeInZone : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        hadTz = tz != nullptr;
        if (tz)
            oldTz = tz;
        setenv("TZ", "<+03>-3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadTz = false;
    std::string oldTz;
};

TEST_F(LocalTimeInZone, NowClearsDayOfYearAndDaylightFlag)
{
    PFakeClock clock(someSecond);
    PLocalTime t;
    PLocalTime::now(&t);
    EXPECT_EQ(t.tm_year, 123);
    EXPECT_EQ(t.tm_mon, 10);
    EXPECT_EQ(t.tm_mday, 15);
    EXPECT_EQ(t.tm_hour, 1);
    EXPECT_EQ(t.tm_min, 13);
    EXPECT_EQ(t.tm_sec, 20);
    EXPECT_EQ(t.tm_wday, 3);
    EXPECT_EQ(t.tm_yday, 0);
    EXPECT_EQ(t.tm_isdst, -1);
    EXPECT_EQ(t.tm_gmtoff, 10800);
    EXPECT_EQ(plib_mktime(&t), someSecond);
    EXPECT_EQ(localUtcOffsetSec(), 10800);
}

TEST_F(LocalTimeInZone, FromTimeKeepsEveryField)
{
    PLocalTime t;
    ASSERT_TRUE(PLocalTime::fromTime(someSecond, &t));
    EXPECT_EQ(t.tm_hour, 1);
    EXPECT_EQ(t.tm_yday, 318);
    EXPECT_EQ(t.tm_isdst, 0);
    struct tm* shared = plib_localtime(someSecond);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(PLocalTime::compare(*shared, t), 0);
    EXPECT_EQ(shared->tm_yday, 318);
}

TEST_F(LocalTimeInZone, FromTimeLeavesTheValueWhenOutOfRange)
{
    PLocalTime t;
    t.tm_year = 77;
    EXPECT_FALSE(PLocalTime::fromTime(INT64_MAX, &t));
    EXPECT_EQ(t.tm_year, 77);
    tm raw;
    EXPECT_EQ(plib_localtime(INT64_MAX, &raw), nullptr);
}

TEST(LocalTimeCompare, FirstDifferenceFromYearToSecond)
{
    tm base = {};
    base.tm_year = 120;
    base.tm_mon = 5;
    base.tm_mday = 10;
    base.tm_hour = 12;
    base.tm_min = 30;
    base.tm_sec = 15;
    struct Row
    {
        int tm::*field;
        int delta;
        int expected;
    } rows[] = {
        {&tm::tm_wday, 3, 0}, {&tm::tm_yday, 40, 0}, {&tm::tm_isdst, 1, 0}, {&tm::tm_year, 2, 2},
        {&tm::tm_mon, -3, -3}, {&tm::tm_mday, 1, 1},  {&tm::tm_hour, -5, -5}, {&tm::tm_min, 7, 7},
        {&tm::tm_sec, -15, -15},
    };
    for (const Row& row : rows) {
        tm a = base;
        a.*row.field += row.delta;
        EXPECT_EQ(PLocalTime::compare(a, base), row.expected);
    }
    tm later = base;
    later.tm_year += 1;
    later.tm_mon -= 5; // the year decides first
    EXPECT_GT(PLocalTime::compare(later, base), 0);
}
}
