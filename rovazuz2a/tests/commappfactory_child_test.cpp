#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/commtmrw.h"
#include "rovazuz2a/tests/commappfactorytest.h"

namespace
{
// The test's child program, built beside the test binary.
std::string appChildPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = 0;
    const std::string self(buf);
    return self.substr(0, self.rfind('/') + 1) + "kestrune_test_appchild";
}

// The first line of the file that begins with the prefix, without the prefix; "" when none.
std::string lineAfter(const std::string& path, const std::string& prefix)
{
    const std::string text = "\n" + readFile(path);
    const size_t at = text.find("\n" + prefix);
    if (at == std::string::npos)
        return "";
    const size_t begin = at + 1 + prefix.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

// Blocks until the child has ended, leaving it to be reaped by its owner.
void awaitEnd(pid_t pid)
{
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// Real children: the factory listens on a unix socket in a private folder, and its children
// connect back to it there.
class CommAppFactoryChildTest : public AppFactoryFixture
{
protected:
    CommAppFactoryChildTest() { listener.listenPath(dir.path("af.sock").c_str()); }

    void SetUp() override
    {
        AppFactoryFixture::SetUp();
        factory.setAddress(("wyxunix://" + dir.path("af")).c_str(), factoryName);
        factory.registerPoolType("pooled", appChildPath().c_str(), dir.path("").c_str(), ".sock");
        CommRoutingTableTest::rules(table).addAlias("wyxunix://*", nullptr, nullptr);
        startFactory();
        controlConn = &openToFactory();
        pumpUntil([&] { return controlConn->isConnected(); });
    }

    // INT16 the child's answer, BOOL report it dead, three failure counts.
    static CommMsgBody childInit(bool dead = false)
    {
        CommMsgBody init;
        init.composeINT16(0).composeBOOL(dead).composeINT32(0).composeINT32(0).composeINT32(0);
        return init;
    }
    int16_t create(const char* name, const CommMsgBody& init)
    {
        CommMsgBody body;
        body.composeUINT32(5).composeString("pooled").composeString(name).composeMsgBody(init);
        RawConnection::Received reply = ask(*controlConn, COMMAPPFACTORY_CREATE_OBJECT, body);
        int32_t id;
        int16_t result;
        CommMsgParser(reply.body).parseINT32(id).parseINT16(result);
        return result;
    }
    void waitForLog(const std::string& line) { waitUntil([&] { return log.has(line); }); }
    // The n-th child's log file (in start order) and its process id.
    std::string childLog(size_t n) { return factory.startsSoFar().at(n).logFile; }
    pid_t childPid(size_t n) { return static_cast<pid_t>(std::stoi(lineAfter(childLog(n), "appchild: pid "))); }

    LogTestDir dir;
    CommRWThreadManagerUnix listener{table, false};
    RawConnection* controlConn = nullptr;
};

TEST_F(CommAppFactoryChildTest, APooledChildGetsItsStartupBodyAndArgumentsAndHostsTheObject)
{
    ASSERT_EQ(create("obj1", childInit()), 0);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: object 'obj1' created");
    const auto start = factory.startsSoFar().at(0);
    EXPECT_EQ(lineAfter(start.logFile, "appchild: args "),
              ".sock|" + start.name + "|" + start.logFile + "|0|WYXCOMMLOCALAPP");
    const std::string address = "wyxunix://" + dir.path("af") + ".sock";
    EXPECT_EQ(lineAfter(start.logFile, "appchild: startup "),
              start.name + "|" + address + "|appFactory|subfactory");

    // The environment text: two upper-case hexadecimal digits a byte of the startup body.
    CommMsgBody startup;
    startup.composeString(start.name.c_str()).composeString(address.c_str()).composeString("appFactory")
        .composeString("subfactory");
    std::string expected;
    for (size_t i = 0; i < startup._size(); ++i) {
        char two[3];
        snprintf(two, sizeof two, "%02X", startup._readPtr()[i]);
        expected += two;
    }
    const char* env = getenv("WYXCOMMLOCALAPP");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(std::string(env), expected);
    EXPECT_EQ(strlen(env), 2 * startup._size());

    const pid_t pid = childPid(0);
    CommMsgBody list;
    list.composeUINT32(11).composeUINT32(static_cast<uint32_t>(pid));
    RawConnection::Received objects = ask(*controlConn, COMMAPPFACTORY_GET_OBJECTS, list);
    CommMsgBody expectedObjects;
    expectedObjects.composeINT32(11).composeUINT16(0).composeINT32(1).composeString("obj1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(objects.body._readPtr()), objects.body._size()),
              std::string(reinterpret_cast<const char*>(expectedObjects._readPtr()), expectedObjects._size()));

    CommMsgBody signal;
    signal.composeUINT32(12).composeUINT32(static_cast<uint32_t>(pid));
    RawConnection::Received signalled = ask(*controlConn, COMMAPPFACTORY_SIGNAL_SUBFACTORY, signal);
    int32_t id;
    uint16_t result;
    CommMsgParser(signalled.body).parseINT32(id).parseUINT16(result);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(result, 0);
}

TEST_F(CommAppFactoryChildTest, AnObjectDeadReportThatEmptiesAChildEndsItAndTheNextObjectStartsANewOne)
{
    ASSERT_EQ(create("short", childInit(true)), 0);
    waitForLog("CommFactoryServerBase::processSubFactoryObjectDead: deleting object 'short'");
    const pid_t pid = childPid(0);
    EXPECT_TRUE(log.has("kill process  " + std::to_string(pid)));
    const std::string name = factory.startsSoFar().at(0).name;
    waitForLog("CommFactoryServerBase::processSubFactoryDisconnected: object '" + name + "/" + appChildPath() +
               "' killed, state = 1");
    awaitEnd(pid);
    ASSERT_EQ(create("next", childInit()), 0);
    EXPECT_EQ(factory.startsSoFar().size(), 2u);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: object 'next' created");
}

TEST_F(CommAppFactoryChildTest, AKilledChildsLinkLossDropsItsRecordAndObjects)
{
    ASSERT_EQ(create("victim", childInit()), 0);
    waitForLog("CommFactoryServerBase::processSubFactoryCreateReply: object 'victim' created");
    const pid_t pid = childPid(0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    const std::string name = factory.startsSoFar().at(0).name;
    waitForLog("CommFactoryServerBase::processSubFactoryDisconnected: object '" + name + "/" + appChildPath() +
               "' killed, state = 0");
    CommMsgBody list;
    list.composeUINT32(13).composeUINT32(static_cast<uint32_t>(pid));
    RawConnection::Received objects = ask(*controlConn, COMMAPPFACTORY_GET_OBJECTS, list);
    int32_t id;
    uint16_t result;
    const char* text;
    CommMsgParser(objects.body).parseINT32(id).parseUINT16(result).parseString(text);
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(text, "PID not found");
}

// The watchdog, driven through the clock seam; the factory's object is not running, so the test
// calls the timer itself.
class CommAppFactoryWatchdogTest : public AppFactoryFixture
{
protected:
    void TearDown() override
    {
        stopAll();
        AppFactoryFixture::TearDown();
    }
    void stopAll()
    {
        if (stopped)
            return;
        stopped = true;
        factory.killAll();
        factory.waitAll();
    }
    void addDispatcher(uint32_t timeoutMs)
    {
        factory.addDispatcher(appChildPath().c_str(), "dispatcher.cfg", dir.path("dispatcher.log").c_str(), "disp",
                              timeoutMs);
    }
    int timerLines(uint32_t diff) const
    {
        const std::string text = log.text();
        const std::string needle = " diff=" + std::to_string(diff) + "\n";
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            n += text.rfind("CommFactoryServerBase::timer(): now=", at) != std::string::npos;
        return n;
    }

    LogTestDir dir;
    bool stopped = false;
};

TEST_F(CommAppFactoryWatchdogTest, ASilentDispatcherIsKilledWaitedForAndStartedAgain)
{
    addDispatcher(500);
    const pid_t first = factory.dispatcherAt(0).process->id();
    clock.advanceMs(800);
    factory.timer();
    EXPECT_EQ(timerLines(800), 1);
    for (const char* line : {"Dispatcher #0 hanged", "Dispatcher #0 hanged - terminating...",
                             "Waiting for dispatcher termination...", "Dispatcher #0 terminated.",
                             "Restarting dispatcher #0...", "CommFactoryServerBase: dispatcher process started"})
        EXPECT_TRUE(log.has(line)) << line;
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1); // reaped
    EXPECT_NE(factory.dispatcherAt(0).process->id(), first);
    factory.timer(); // freshly started: quiet
    EXPECT_EQ(log.count("Dispatcher #0 hanged"), 1);
}

TEST_F(CommAppFactoryWatchdogTest, ALongerSilenceLogsTheTimerLineTwice)
{
    addDispatcher(500);
    clock.advanceMs(1500);
    factory.timer();
    EXPECT_EQ(timerLines(1500), 2);
}

TEST_F(CommAppFactoryWatchdogTest, KeepAlivesAndATimeoutOfZeroKeepADispatcherRunning)
{
    addDispatcher(0);
    factory.addDispatcher(appChildPath().c_str(), "other.cfg", dir.path("other.log").c_str(), "kept", 500);
    clock.advanceMs(400);
    factory.keepAlive("kept");
    clock.advanceMs(5000 - 400);
    factory.timer();
    EXPECT_EQ(log.count("Dispatcher #0 hanged"), 0);
    EXPECT_EQ(log.count("Dispatcher #1 hanged"), 1); // 4600 ms since its keep-alive
    clock.advanceMs(400);
    factory.keepAlive("kept");
    clock.advanceMs(400);
    factory.timer();
    EXPECT_EQ(log.count("Dispatcher #1 hanged"), 1);
}

TEST_F(CommAppFactoryWatchdogTest, ADispatcherThatEndedIsRestartedWithoutSignalOrWait)
{
    addDispatcher(500);
    const pid_t first = factory.dispatcherAt(0).process->id();
    ASSERT_EQ(kill(first, SIGUSR1), 0);
    awaitEnd(first);
    factory.timer(); // reaps it
    EXPECT_EQ(factory.dispatcherAt(0).process->id(), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1);
    clock.advanceMs(800);
    factory.timer();
    EXPECT_TRUE(log.has("Restarting dispatcher #0..."));
    EXPECT_FALSE(log.has("Waiting for dispatcher termination..."));
    EXPECT_NE(factory.dispatcherAt(0).process->id(), 0);
}

TEST_F(CommAppFactoryWatchdogTest, KillAllAndWaitAllStopEveryDispatcher)
{
    addDispatcher(0);
    const pid_t pid = factory.dispatcherAt(0).process->id();
    stopAll();
    EXPECT_TRUE(log.has("CommFactoryServerBase: killing dispatcher #0"));
    EXPECT_TRUE(log.has("kill process  " + std::to_string(pid)));
    EXPECT_TRUE(log.has("CommFactoryServerBase: waiting for dispatcher #0 termination..."));
    EXPECT_TRUE(log.has("CommFactoryServerBase: dispatcher #0 terminated"));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}
} // namespace
