#include "plib/pnamedevent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/pipctestutil.h"
#include "plib/tests/plogtestutil.h"

namespace
{
class NamedEvent : public testing::Test
{
protected:
    LogTestDir dir;
    std::string path = dir.path("readEvent0");
};

TEST_F(NamedEvent, SignalsFromAnotherProcessCoalesce)
{
    PNamedEvent waiter;
    waiter.create(true, path.c_str());
    pid_t child = forkChild([&] {
        PNamedEvent signaller;
        signaller.open(false, path.c_str());
        signaller.set();
        signaller.set();
        return 0;
    });
    ASSERT_EQ(exitCode(child), 0);
    EXPECT_EQ(waiter.wait(-1), 0);
    EXPECT_EQ(waiter.wait(0), -2);
}

TEST_F(NamedEvent, BlockedWaiterInAnotherProcessWakes)
{
    PNamedEvent signaller;
    signaller.create(false, path.c_str());
    pid_t child = forkChild([&] {
        PNamedEvent waiter;
        waiter.open(true, path.c_str());
        return waiter.wait(-1) == 0 ? 0 : 1;
    });
    ASSERT_TRUE(waitUntilBlockedIn(child, child, {7, 271}));
    signaller.set();
    EXPECT_EQ(exitCode(child), 0);
}

TEST_F(NamedEvent, ManySignalsBeforeAWaitAreOne)
{
    PNamedEvent waiter, signaller;
    waiter.create(true, path.c_str());
    signaller.open(false, path.c_str());
    for (int i = 0; i < 70000; ++i) // more than a vizu holds
        signaller.set();
    EXPECT_EQ(waiter.wait(0), 0);
    EXPECT_EQ(waiter.wait(0), -2);
}

struct OpenFailureRow
{
    const char* name;
    bool makeVizu;
    const char* detail;
};

const OpenFailureRow openFailureRows[] = {
    {"NoReader", true, ": No such device or address (6=0x6)"},
    {"NoVizu", false, ": No such file or directory (2=0x2)"},
};

class NamedEventOpenFailure : public NamedEvent, public testing::WithParamInterface<OpenFailureRow>
{
};

TEST_P(NamedEventOpenFailure, SignallerFails)
{
    if (GetParam().makeVizu) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    PNamedEvent signaller;
    EXPECT_EQ(errorOf([&] { signaller.open(false, path.c_str()); }),
              "Unable to open event (open file) " + path + GetParam().detail);
    EXPECT_THROW(signaller.set(), PAssert);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedEventOpenFailure, testing::ValuesIn(openFailureRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct StaleRow
{
    const char* name;
    std::function<void(const std::string&)> leave;
};

const StaleRow staleRows[] = {
    {"Vizu", [](const std::string& p) { mkfifo(p.c_str(), 0666); }},
    {"PlainFile", [](const std::string& p) { writeFile(p, "left over"); }},
    {"Link", [](const std::string& p) { symlink("/dev/null", p.c_str()); }},
};

class NamedEventStale : public NamedEvent, public testing::WithParamInterface<StaleRow>
{
};

TEST_P(NamedEventStale, ReplacedWhenOurs)
{
    GetParam().leave(path);
    PNamedEvent waiter, signaller;
    waiter.create(true, path.c_str());
    EXPECT_EQ(fileMode(path), S_IFIFO | 0600);
    signaller.open(false, path.c_str());
    signaller.set();
    EXPECT_EQ(waiter.wait(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedEventStale, testing::ValuesIn(staleRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedEvent, AnotherUsersFileIsLeftAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a file of another user";
    writeFile(path, "theirs");
    ASSERT_EQ(chown(path.c_str(), otherUser, otherUser), 0);
    PNamedEvent waiter;
    EXPECT_EQ(errorOf([&] { waiter.create(true, path.c_str()); }),
              "Unable to create event " + path + ": File exists (17=0x11)");
    EXPECT_EQ(readFile(path), "theirs");
}

struct HandleOpenedRow
{
    const char* name;
    std::function<void(PNamedEvent&, const std::string&)> second;
    const char* text;
};

const HandleOpenedRow handleOpenedRows[] = {
    {"CreateTwice", [](PNamedEvent& e, const std::string& p) { e.create(false, p.c_str()); }, "Unable to create event "},
    {"OpenAfterCreate", [](PNamedEvent& e, const std::string& p) { e.open(true, p.c_str()); }, "Unable to open event "},
};

class NamedEventHandleOpened : public NamedEvent, public testing::WithParamInterface<HandleOpenedRow>
{
};

TEST_P(NamedEventHandleOpened, FailsAndKeepsTheFirst)
{
    PNamedEvent waiter;
    waiter.create(true, path.c_str());
    std::string other = dir.path("writeEvent0");
    EXPECT_EQ(errorOf([&] { GetParam().second(waiter, other); }), GetParam().text + other + ": Handle is opened");
    EXPECT_EQ(fileMode(other), 0u);

    PNamedEvent signaller;
    signaller.open(false, path.c_str());
    signaller.set();
    EXPECT_EQ(waiter.wait(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedEventHandleOpened, testing::ValuesIn(handleOpenedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedEvent, CloseWakesABlockedWait)
{
    // Shared with the waiting thread, which is left behind if the wait never ends.
    struct Shared
    {
        PNamedEvent waiter;
        std::promise<pid_t> thread;
        std::promise<int> result;
    };
    auto shared = std::make_shared<Shared>();
    shared->waiter.create(true, path.c_str());
    PNamedEvent signaller; // keeps the vizu from ending when the waiter closes its own write end
    signaller.open(false, path.c_str());
    std::thread waiting([shared] {
        shared->thread.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
        shared->result.set_value(shared->waiter.wait(-1));
    });
    EXPECT_TRUE(waitUntilBlockedIn(getpid(), shared->thread.get_future().get(), {7, 271}));
    shared->waiter.close();
    std::future<int> result = shared->result.get_future();
    bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ended ? waiting.join() : waiting.detach();
    ASSERT_TRUE(ended);
    EXPECT_EQ(result.get(), -1);
    EXPECT_EQ(shared->waiter.wait(0), -1);
}

TEST_F(NamedEvent, OnlyTheCreatorRemovesTheVizu)
{
    PNamedEvent waiter, signaller;
    waiter.create(true, path.c_str());
    signaller.open(false, path.c_str());
    signaller.close();
    EXPECT_EQ(fileMode(path), S_IFIFO | 0600);
    waiter.close();
    EXPECT_EQ(fileMode(path), 0u);
}

TEST_F(NamedEvent, SetAfterTheWaiterWentAwayRaises)
{
    PNamedEvent waiter, signaller;
    waiter.create(true, path.c_str());
    signaller.open(false, path.c_str());
    waiter.close();
    EXPECT_EQ(errorOf([&] { signaller.set(); }), "Unable to set event: Broken pipe (32=0x20)");
}

struct MisuseRow
{
    const char* name;
    int opened; // 0 not opened, 1 waiter, 2 signaller
    std::function<void(PNamedEvent&)> use;
};

const MisuseRow misuseRows[] = {
    {"SetUnopened", 0, [](PNamedEvent& e) { e.set(); }},
    {"WaitUnopened", 0, [](PNamedEvent& e) { e.wait(0); }},
    {"HandleUnopened", 0, [](PNamedEvent& e) { e.getWaitHandle(); }},
    {"ConsumeUnopened", 0, [](PNamedEvent& e) { e.consume(); }},
    {"WaitOnSignaller", 2, [](PNamedEvent& e) { e.wait(0); }},
    {"HandleOnSignaller", 2, [](PNamedEvent& e) { e.getWaitHandle(); }},
    {"ConsumeOnSignaller", 2, [](PNamedEvent& e) { e.consume(); }},
};

class NamedEventMisuse : public NamedEvent, public testing::WithParamInterface<MisuseRow>
{
};

TEST_P(NamedEventMisuse, Asserts)
{
    PNamedEvent waiter, event;
    if (GetParam().opened) {
        waiter.create(true, path.c_str());
        event.open(GetParam().opened == 1, path.c_str());
    }
    EXPECT_THROW(GetParam().use(event), PAssert);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedEventMisuse, testing::ValuesIn(misuseRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedEvent, SetOnTheWaitingSideDoesNothing)
{
    PNamedEvent waiter;
    waiter.create(true, path.c_str());
    waiter.set();
    EXPECT_EQ(waiter.wait(0), -2);
}
}
