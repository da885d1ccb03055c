#include "rovazuz2a/commtmrw.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"
#include "rovazuz2a/tests/stream0testserver.h"

namespace
{
// Shows a test the channel id that the manager handed out last.
class ChannelShowingManager : public CommRWThreadManager
{
public:
    using CommRWThreadManager::CommRWThreadManager;

    uint32_t lastChannel()
    {
        PLock lock(cs);
        return lastChannelId;
    }
};

// A listening read/write manager on a port of 127.0.0.1 the system chose, in its own routing table;
// raw sockets stand for the peers.
class CommRWServer : public ::testing::Test
{
protected:
    ~CommRWServer() override
    {
        for (int fd : peers)
            close(fd);
        table.shutdown();
        table.waitUntilTerminated(60);
    }

    // Returns once the accept thread is about to listen.
    bool start()
    {
        manager.listenPort(0);
        table.start();
        return waitForLog(log, "CommRWAcceptThreadIP: listen( 25 )");
    }
    int connectPeer()
    {
        // The listen call follows its line at once: a refusal lasts only that long.
        int fd = -1;
        for (int attempt = 0; attempt < 100000 && fd < 0; ++attempt) {
            fd = rawLoopbackConnect(manager.boundPort(0));
            if (fd < 0)
                sched_yield();
        }
        if (fd >= 0)
            peers.push_back(fd);
        return fd;
    }
    // Waits until the thread has handled everything queued before.
    bool settle()
    {
        manager.dump();
        return waitForLog(log, "Dump=== size of queue", ++dumps);
    }

    CommLogCapture log;
    PFakeClock clock;
    RecordingTable table;
    ChannelShowingManager manager{table, false};
    std::vector<int> peers;
    int dumps = 0;
};

TEST_F(CommRWServer, SilentPeerIsClosedOnceTheHandshakeTimeOutHasPassed)
{
    ASSERT_TRUE(start());
    const int peer = connectPeer();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: Socket placed to slot #1"));
    ASSERT_TRUE(settle());
    clock.advanceMs(10000);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(peerClosed(peer, 0)) << "closed at the time-out itself";
    clock.advanceMs(1000);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(peerClosed(peer, rwTestWaitMs));
    EXPECT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: slot #1 closed: error f002 - forceSlotFailure: "
                                "SSL/TCP0 handshake timeout has expired"));
    EXPECT_TRUE(waitForLog(log, "Exiting CommRWTCPThread[ 0 ]"));
    EXPECT_EQ(manager.connectionCount(), 0);
}

TEST_F(CommRWServer, MessageBeforeTheHandshakeClosesOnlyThatSlot)
{
    ASSERT_TRUE(start());
    for (int i = 1; i <= 2; ++i) {
        ASSERT_GE(connectPeer(), 0);
        ASSERT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: Socket placed to slot #" + std::to_string(i)));
    }
    // The second socket took the last channel id handed out.
    _CommPhysicalConnection placed;
    placed.thread = 0;
    placed.slot = 2;
    placed.channelId = manager.lastChannel();
    CommMsgBody body;
    body.composeUINT32(1);
    _CommMsg msg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 5, body);
    manager.postMessage(placed, msg);
    EXPECT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ] exception/3 in slot #2: Not initialized"));
    EXPECT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: slot #2 closed: error f003 - forceSlotFailure: Not initialized"));
    EXPECT_TRUE(peerClosed(peers[1], rwTestWaitMs));
    EXPECT_FALSE(peerClosed(peers[0], 0));
    // The slot is handed back after its socket is closed and the line is written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(rwTestWaitMs);
    while (manager.connectionCount() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager.connectionCount(), 1);
}

TEST_F(CommRWServer, PerformanceLinesFollowTheStatisticsLevel)
{
    ASSERT_TRUE(start());
    ASSERT_GE(connectPeer(), 0);
    ASSERT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: Socket placed to slot #1"));
    manager.printPerformanceCounters();
    EXPECT_TRUE(log.contains("Thread #0 ("));
    EXPECT_FALSE(log.contains("QueueSize(max)="));

    manager.setOption("gatherstatistic", "1");
    clock.advanceMs(1000);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(settle());
    manager.printPerformanceCounters();
    clock.advanceMs(2500);
    manager.printPerformanceCounters();
    // The first report opens the period; the next one covers the time since.
    const std::string all = "\n" + log.text();
    size_t lines = 0;
    for (size_t at = all.find("\nQueueSize(max)="); at != std::string::npos; at = all.find("\nQueueSize(max)=", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log.text();
    EXPECT_TRUE(log.contains(", totalTime=0, timeInWait="));
    EXPECT_TRUE(log.contains(", totalTime=2500, timeInWait="));
    EXPECT_FALSE(log.contains("   slot "));
}

TEST_F(CommRWServer, TheThirtySecondConnectionStartsASecondThread)
{
    ASSERT_TRUE(start());
    for (int i = 0; i < 32; ++i)
        ASSERT_GE(connectPeer(), 0) << i;
    ASSERT_TRUE(waitForLog(log, "CommRWTCPThread[ 1 ]: Socket placed to slot #1"));
    EXPECT_TRUE(log.has("Socket pushed to existing thread #0; --slotsLeft=0"));
    EXPECT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: Socket placed to slot #31"));
    EXPECT_EQ(log.count("Started RW thread #0"), 1);
    EXPECT_EQ(log.count("Started RW thread #1"), 1);
    EXPECT_EQ(manager.connectionCount(), 32);
    CommMsgBody body;
    manager.getStatistics(body);
    CommMsgBody expected;
    expected.composeBYTE(1).composeString("0").composeBOOL(false);
    expected.composeBYTE(4).composeString("Connections()").composeUINT32(32);
    EXPECT_EQ(bytesOf(body), bytesOf(expected));
}

TEST_F(CommRWServer, ConnectionsOverTheLimitAreClosedAtOnce)
{
    PIniFile ini;
    const char text[] = "[srv]\nmaxnumberofconnections=2\n";
    ini.loadFromBuffer(text, sizeof text - 1);
    manager.setName("srv");
    manager.readOptions(ini);
    ASSERT_TRUE(start());
    for (int i = 1; i <= 2; ++i) {
        ASSERT_GE(connectPeer(), 0);
        ASSERT_TRUE(waitForLog(log, "CommRWTCPThread[ 0 ]: Socket placed to slot #" + std::to_string(i)));
    }
    const int third = connectPeer();
    ASSERT_GE(third, 0);
    EXPECT_TRUE(peerClosed(third, rwTestWaitMs));
    EXPECT_TRUE(waitForLog(log, "RWAcceptThreadIP: number of connections exceeds limit"));
    EXPECT_FALSE(peerClosed(peers[0], 0));
    EXPECT_EQ(manager.connectionCount(), 2);
}

// A connect thread's attempt for a record no route made: every failure comes back to the routing
// table as one recoverable failure with code 0.
class CommRWConnect : public ::testing::TestWithParam<std::pair<const char*, std::string>>
{
};

TEST_P(CommRWConnect, FailedAttemptIsReported)
{
    CommLogCapture log;
    RecordingTable table;
    CommRWThreadManager manager(table, false);
    table.start();
    const std::string refused = "wyxtcp0://127.0.0.1:" + std::to_string(refusedLoopbackPort());
    StandaloneLink link(manager, GetParam().second);
    StandaloneLink marker(manager, refused);
    manager.connect(link.phys);
    // Attempts are made in order: once the marker has failed, the first one has been reported.
    manager.connect(marker.phys);
    EXPECT_TRUE(waitForLog(log, "RWConnect to '" + GetParam().second + "' failed: "));
    ASSERT_TRUE(waitForLog(log, "RWConnect to '" + refused + "' failed: ", GetParam().second == refused ? 2 : 1));
    {
        PLock lock(table.getTableLock());
        EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark + 1);
        EXPECT_EQ(link.phys.lastErrCode, 0);
    }
    table.shutdown();
    table.waitUntilTerminated(60);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CommRWConnect,
    ::testing::Values(std::make_pair("Refused", "wyxtcp0://127.0.0.1:" + std::to_string(refusedLoopbackPort())),
                      std::make_pair("NoPort", std::string("wyxtcp0://127.0.0.1")),
                      std::make_pair("EmptyPort", std::string("wyxtcp0://127.0.0.1:")),
                      std::make_pair("PortNotANumber", std::string("wyxtcp0://127.0.0.1:http"))),
    [](const auto& info) { return std::string(info.param.first); });
} // namespace
