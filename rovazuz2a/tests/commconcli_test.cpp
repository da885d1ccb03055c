#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commconcli.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

namespace
{
std::string threadText(std::thread::id id)
{
    std::ostringstream out;
    out << id;
    return out.str();
}

// Records "<tag> connect on <thread>", "<tag> command <text>", "<tag> msg <type> on <thread>"; the
// command "timer" posts a timer of type 0x71, "route" a connect request to a name nobody serves,
// "throw" throws.
class TestClient : public CommConsoleClientObject
{
public:
    TestClient(CommConsoleClientInterface& inter, LocalEvents& events_, const char* tag_)
        : CommConsoleClientObject(inter), events(events_), tag(tag_)
    {
    }

    void processCommand(const char* command) override
    {
        const std::string c = command;
        events.add(tag + " command " + c);
        if (c == "throw")
            throw PError("broken command");
        if (c == "timer") {
            ownThread = threadText(std::this_thread::get_id());
            CommMsgBody body;
            _CommMsg msg(0x71, 6, body);
            inter->_postTimer(msg, 50);
        }
        if (c == "route") {
            ownThread = threadText(std::this_thread::get_id());
            CommMsgBody body;
            body.composeUINT32(0x1234).composeString("").composeString("nobody").composeString("")
                .composeString("NULL").composeString("").composeString("");
            _CommMsg msg(_COMM_MSGTYPE_CONNECT_REQUEST, 6, body);
            inter->_post(msg);
        }
    }
    void processMessage(_CommMsg& msg) override
    {
        const std::string on = threadText(std::this_thread::get_id());
        if (msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT) {
            events.add(tag + " connect on " + on);
            return;
        }
        events.add(tag + " msg " + std::to_string(msg.type) + (on == ownThread ? " on own thread" : " elsewhere"));
    }

private:
    LocalEvents& events;
    std::string tag;
    std::string ownThread;
};

class CommConsoleClientTest : public ::testing::Test
{
protected:
    CommConsoleClientTest()
    {
        for (const char* tag : {"A", "B"}) {
            inters.push_back(manager.createInterface());
            clients.push_back(std::make_unique<TestClient>(*inters.back(), events, tag));
            manager.registerClient(*clients.back());
        }
    }
    ~CommConsoleClientTest() override
    {
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(20));
    }

    CommLogCapture log;
    PFakeClock clock;
    LocalEvents events;
    CommRoutingTable table;
    CommConsoleClientThreadManager manager{table};
    std::vector<std::unique_ptr<CommConsoleClientInterface>> inters;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(CommConsoleClientTest, ThePhysicalConnectReachesEveryClientOnTheStartingThread)
{
    table.start();
    const std::string here = threadText(std::this_thread::get_id());
    EXPECT_EQ(events.all(), (std::vector<std::string>{"A connect on " + here, "B connect on " + here}));
    EXPECT_TRUE(log.has("Started Console Client thread #0"));
    EXPECT_TRUE(log.has("Started Console Client thread #1"));
}

TEST_F(CommConsoleClientTest, ABroadcastReachesEveryClientInQueueOrderAndAThrowingCommandIsLogged)
{
    manager.broadcastCommand("before start"); // no thread yet: nobody gets it
    table.start();
    manager.broadcastCommand("throw");
    manager.broadcastCommand("next");
    events.waitFor("A command next");
    events.waitFor("B command next");
    for (const char* tag : {"A", "B"}) {
        std::vector<std::string> seen;
        for (const std::string& e : events.all())
            if (e.rfind(std::string(tag) + " command", 0) == 0)
                seen.push_back(e);
        EXPECT_EQ(seen, (std::vector<std::string>{std::string(tag) + " command throw",
                                                  std::string(tag) + " command next"}));
    }
    EXPECT_EQ(log.count("PError caught in ClientObject::processCommand('throw'): broken command"), 2);
}

TEST_F(CommConsoleClientTest, AClientsTimerComesBackToItsOwnThread)
{
    table.start();
    manager.broadcastCommand("timer");
    events.waitFor("A command timer");
    events.waitFor("B command timer");
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(50);
    // The one timer thread takes each client's timer when it reads it, so the second one may start
    // after the clock has moved: move it again until both have fired. A timer fires once however far
    // the clock goes, and a thread with no timer left is no waiter.
    const auto fired = [&](const char* tag) {
        return events.happens(std::string(tag) + " msg 113 on own thread", 1, std::chrono::milliseconds(200));
    };
    for (int step = 0; step < 20 && !(fired("A") && fired("B")); ++step) {
        clock.awaitWaiters(1, 1000);
        clock.advanceMs(50);
    }
    events.waitFor("A msg 113 on own thread");
    events.waitFor("B msg 113 on own thread");
}

TEST_F(CommConsoleClientTest, APostEntersTheRoutingTableAndItsAnswerReachesTheClientsThread)
{
    table.start();
    manager.broadcastCommand("route");
    const std::string refused = "msg " + std::to_string(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) + " on own thread";
    events.waitFor("A " + refused);
    events.waitFor("B " + refused);
}

TEST_F(CommConsoleClientTest, RegisteringTwoClientsForOneInterfaceIsAnInternalError)
{
    TestClient again(*inters[0], events, "again");
    EXPECT_THROW(manager.registerClient(again), PAssert);
}
} // namespace
