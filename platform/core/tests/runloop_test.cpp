#include "platform/core/runloop.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/tests/blockedin.h"
#include "platform/core/tests/manualclock.h"

namespace platform
{
namespace
{
using Result = RunLoop::RunResult;

struct ModeRow
{
    const char* name;
    const char* addedTo;
    const char* runIn;
    const char* markedCommon; // a further common mode, or null
    bool performed;
};

const ModeRow modeRows[] = {
    {"SameMode", "modal", "modal", nullptr, true},
    {"OtherMode", "modal", "tracking", nullptr, false},
    {"CommonModesServeTheDefaultMode", "kCFRunLoopCommonModes", "kCFRunLoopDefaultMode", nullptr, true},
    {"CommonModesSkipAnUnmarkedMode", "kCFRunLoopCommonModes", "modal", nullptr, false},
    {"CommonModesServeAMarkedMode", "kCFRunLoopCommonModes", "modal", "modal", true},
    {"DefaultModeIsNotModal", "kCFRunLoopDefaultMode", "modal", nullptr, false},
};

TEST(RunLoop, ASourceIsServedOnlyInItsModes)
{
    for (const ModeRow& row : modeRows) {
        SCOPED_TRACE(row.name);
        RunLoop loop;
        int performed = 0;
        auto source = RunLoopSource::create([&] { ++performed; });
        // Something in the run mode, so that the run does not end as finished.
        auto idle = RunLoopSource::create([] {});
        loop.addSource(idle, row.runIn);
        loop.addSource(source, row.addedTo);
        if (row.markedCommon)
            loop.addCommonMode(row.markedCommon);
        source->signal();
        const Result result = loop.runInMode(row.runIn, 0, true);
        EXPECT_EQ(performed, row.performed ? 1 : 0);
        EXPECT_EQ(result, row.performed ? Result::handledSource : Result::timedOut);
    }
}

TEST(RunLoop, RunResults)
{
    RunLoop loop;
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 10, false), Result::finished);
    auto source = RunLoopSource::create([] {});
    loop.addSource(source, defaultRunLoopMode);
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 0, false), Result::timedOut);
    loop.stop();
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 1e12, false), Result::stopped);
    // A stop is taken once.
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 0, false), Result::timedOut);
    loop.removeSource(source, defaultRunLoopMode);
    EXPECT_FALSE(loop.containsSource(source, defaultRunLoopMode));
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 10, false), Result::finished);
}

TEST(RunLoop, SignalsMergeAndInvalidSourcesAreNotPerformed)
{
    RunLoop loop;
    int performed = 0;
    auto source = RunLoopSource::create([&] { ++performed; });
    auto idle = RunLoopSource::create([] {});
    loop.addSource(source, defaultRunLoopMode);
    loop.addSource(idle, defaultRunLoopMode);
    source->signal();
    source->signal();
    loop.runInMode(defaultRunLoopMode, 0, false);
    EXPECT_EQ(performed, 1);
    source->signal();
    source->invalidate();
    EXPECT_FALSE(loop.containsSource(source, defaultRunLoopMode));
    loop.runInMode(defaultRunLoopMode, 0, false);
    EXPECT_EQ(performed, 1);
    // An invalid source is not taken in.
    loop.addSource(source, defaultRunLoopMode);
    EXPECT_FALSE(loop.containsSource(source, defaultRunLoopMode));
}

TEST(RunLoop, ASignalFromAnotherThreadWakesAWaitingRun)
{
    RunLoop loop;
    int performed = 0;
    auto source = RunLoopSource::create([&] { ++performed; });
    loop.addSource(source, commonRunLoopModes);
    Result result = Result::finished;
    std::atomic<pid_t> runnerId{0};
    std::thread runner([&] {
        runnerId = gettid();
        result = loop.runInMode(defaultRunLoopMode, 1e12, true);
    });
    while (runnerId == 0)
        std::this_thread::yield();
    const long pollCall = 7, ppollCall = 271;
    EXPECT_TRUE(waitUntilBlockedIn(getpid(), runnerId, {pollCall, ppollCall})) << "the run never waited";
    EXPECT_EQ(performed, 0);
    source->signal();
    runner.join();
    EXPECT_EQ(result, Result::handledSource);
    EXPECT_EQ(performed, 1);
}

TEST(RunLoop, NestedModalRunServesOnlyItsModeAndStopEndsTheInnermost)
{
    RunLoop loop;
    std::vector<std::string> order;
    std::shared_ptr<RunLoopSource> background, modalWork;
    Result inner = Result::finished;
    auto opener = RunLoopSource::create([&] {
        order.push_back("open");
        background->signal();
        modalWork->signal();
        inner = loop.runInMode("modal", 1e12, false);
        order.push_back("closed");
    });
    background = RunLoopSource::create([&] {
        order.push_back("background");
        loop.stop();
    });
    modalWork = RunLoopSource::create([&] {
        order.push_back("modal");
        loop.stop();
    });
    loop.addSource(opener, defaultRunLoopMode);
    loop.addSource(background, defaultRunLoopMode);
    loop.addSource(modalWork, "modal");
    opener->signal();
    loop.run();
    EXPECT_EQ(inner, Result::stopped);
    EXPECT_EQ(order, (std::vector<std::string>{"open", "modal", "closed", "background"}));
}

TEST(RunLoop, TimersFireOnTheirClock)
{
    ManualClock clock;
    RunLoop loop(clock);
    const int64_t start = clock.monotonicUsec();
    int oneShot = 0, repeating = 0;
    auto once = RunLoopTimer::create(start + 50000, 0, [&](RunLoopTimer&) { ++oneShot; });
    auto every = RunLoopTimer::create(start + 100000, 100000, [&](RunLoopTimer&) { ++repeating; });
    loop.addTimer(once, defaultRunLoopMode);
    loop.addTimer(every, defaultRunLoopMode);
    struct Step
    {
        int advanceMs;
        int oneShot;
        int repeating;
    };
    const Step steps[] = {
        {49, 0, 0}, {1, 1, 0}, {49, 1, 0}, {1, 1, 1},
        {350, 1, 2}, // the fire dates that passed are skipped: one fire, next at +500
        {49, 1, 2}, {1, 1, 3},
    };
    for (const Step& step : steps) {
        clock.advanceMs(step.advanceMs);
        loop.runInMode(defaultRunLoopMode, 0, false);
        EXPECT_EQ(oneShot, step.oneShot);
        EXPECT_EQ(repeating, step.repeating);
    }
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(loop.containsTimer(once, defaultRunLoopMode));
    EXPECT_EQ(every->nextFireDate(), start + 600000);
    every->invalidate();
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 0, false), Result::finished);
}

TEST(RunLoop, AWaitingRunNoticesItsClockMoving)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::atomic<bool> fired{false};
    auto timer = RunLoopTimer::create(clock.monotonicUsec() + 50000, 0, [&](RunLoopTimer&) {
        fired = true;
        loop.stop();
    });
    loop.addTimer(timer, defaultRunLoopMode);
    std::atomic<Result> result{Result::finished};
    std::thread runner([&] { result = loop.runInMode(defaultRunLoopMode, 1e12, false); });
    // The run is waiting once it reads the clock again; it reads it at every turn of its wait.
    clock.awaitReads(2);
    clock.advanceMs(49);
    clock.awaitReads(2);
    EXPECT_FALSE(fired) << "fired before its time";
    clock.advanceMs(1);
    runner.join();
    EXPECT_TRUE(fired);
    EXPECT_EQ(result, Result::stopped);
}

TEST(RunLoop, TimeLimitOfARun)
{
    ManualClock clock;
    RunLoop loop(clock);
    auto idle = RunLoopSource::create([] {});
    loop.addSource(idle, defaultRunLoopMode);
    std::atomic<Result> result{Result::finished};
    std::thread runner([&] { result = loop.runInMode(defaultRunLoopMode, 2.0, false); });
    // The run has read its start time once the clock is read again.
    clock.awaitReads(2);
    clock.advanceMs(1999);
    clock.awaitReads(2);
    EXPECT_EQ(result, Result::finished) << "still running";
    clock.advanceMs(1);
    runner.join();
    EXPECT_EQ(result, Result::timedOut);
}
}
}
