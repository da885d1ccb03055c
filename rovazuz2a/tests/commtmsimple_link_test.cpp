#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmsimplerelay.h"
#include "rovazuz2a/tests/commtmsimpletestlink.h"

namespace
{
// Payloads from empty to several blocks and frames.
std::vector<std::vector<uint8_t>> payloads()
{
    return routedTestPayloads(777, {0, 1, 255, 257, 70000, 300000}, "simple ");
}

TEST(CommSimpleLink, MessagesFlowBothWaysWholeAndInOrder)
{
    CommLogCapture log;
    SimpleRoutedLink link;
    Stream0TestServer server(link.serverTable, simpleTestServerConfig());
    link.setPort(server.port());
    ASSERT_TRUE(link.up());
    const std::vector<std::vector<uint8_t>> sent = payloads();
    for (const std::vector<uint8_t>& p : sent) {
        link.sendFromClient(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, link.userMsg(true, p));
        link.sendFromServer(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, link.userMsg(false, p));
    }
    for (const std::vector<uint8_t>& p : sent) {
        EXPECT_EQ(link.payloadOf(link.rec.next(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG)), p);
        EXPECT_EQ(link.payloadOf(link.cli.next(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG)), p);
    }
    const _CommPhysicalConnection record = link.linkRecord();
    EXPECT_EQ(record.state, CommRoutingTable::_StatePhysConnOk);
    EXPECT_EQ(record.thread, 0);
    EXPECT_NE(record.channelId, 0u);
    EXPECT_TRUE(log.has("Started Simple thread #0"));
    EXPECT_TRUE(log.has("Connecting to 127.0.0.1:" + std::to_string(server.port())));
}

// A close on request after the link was up: the socket threads are stopped and joined before the
// descriptor goes, and the routing table hears of a close, not of a failure.
TEST(CommSimpleLink, ForcedCloseJoinsTheSocketThreadsFirst)
{
    CommLogCapture log;
    SimpleRoutedLink link;
    Stream0TestServer server(link.serverTable, simpleTestServerConfig());
    link.setPort(server.port());
    ASSERT_TRUE(link.up());
    {
        PLock guard(link.clientTable.getTableLock());
        _CommPhysicalConnection* phys = CommRoutingTableTest::outbound(link.clientTable, link.address.c_str());
        ASSERT_NE(phys, nullptr);
        link.manager.forceDisconnect(*phys);
    }
    ASSERT_TRUE(link.manager.waitReleased(1));
    EXPECT_TRUE(log.has("SimpleThread: forceDisconnect received - closing"));
    const std::string text = log.text();
    const size_t closing = text.find("Closing socket ");
    const size_t terminated = text.find("SimpleManager thread terminated");
    ASSERT_NE(closing, std::string::npos);
    for (const char* socketThread : {"SimpleReader thread terminated", "SimpleWriter thread terminated"}) {
        const size_t at = text.find(socketThread, closing);
        EXPECT_NE(at, std::string::npos) << socketThread;
        EXPECT_LT(at, terminated) << socketThread;
    }
    const _CommPhysicalConnection record = link.linkRecord();
    EXPECT_NE(record.state, CommRoutingTable::_StatePhysConnOk);
    EXPECT_EQ(record.failures, 0);
}

// Freeze reconnect: the first link goes through a relay that can freeze it, the standby link
// reaches a second server on the same table.
class CommSimpleFreezeTest : public ::testing::Test
{
protected:
    CommSimpleFreezeTest()
    {
        Stream0TestServer::Config config = simpleTestServerConfig();
        config.keepAliveInterval = 1000;
        config.keepAliveTimeout = 20000;
        first = std::make_unique<Stream0TestServer>(link.serverTable, config);
        standby = std::make_unique<Stream0TestServer>(link.serverTable, config);
        relay = std::make_unique<SplitRelay>(first->port(), standby->port());
        link.setPort(relay->port());
    }
    ~CommSimpleFreezeTest() override
    {
        relay.reset();
        first.reset();
        standby.reset();
    }

    CommLogCapture log;
    PFakeClock clock;
    SimpleRoutedLink link;
    std::unique_ptr<Stream0TestServer> first;
    std::unique_ptr<Stream0TestServer> standby;
    std::unique_ptr<SplitRelay> relay;
};

TEST_F(CommSimpleFreezeTest, FrozenLinkIsTakenOverByTheStandbyLink)
{
    link.manager.setOption("freezereconnect", "2");
    link.threadsToEnd = 2;
    ASSERT_TRUE(link.up());
    const _CommPhysicalConnection before = link.linkRecord();
    ASSERT_EQ(before.thread, 0);

    relay->freezeFirst();
    // Silence of 10 s against 1 s of keep-alive period and 1 s of allowance.
    clock.advanceSec(10);
    // The master hands the link over to the slave and ends; a network failure queued behind the
    // hand-over then ends the slave, which by then owns the link and reports its close.
    link.cli.next(_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT);
    ASSERT_TRUE(link.manager.waitReleased(1));
    EXPECT_EQ(link.manager.releasedThreads(), std::vector<int>{0});
    link.manager.debugEmulateNetworkFailure();
    ASSERT_TRUE(link.manager.waitReleased(2));

    const _CommPhysicalConnection after = link.linkRecord();
    EXPECT_EQ(after.thread, 1);
    EXPECT_NE(after.channelId, before.channelId);
    EXPECT_EQ(after.failures, 0);
    EXPECT_EQ(standby->accepted(), 1);
    const char* const lines[] = {
        "freezeReconnectTimeout exceeded - creating slave thread...",
        "Started Slave Simple thread #1 (master=0)",
        "slave thread connected - switching to slave thread...",
        "switching slave->master...",
        "SimpleThread: debugEmulateNetworkFailure received - closing",
    };
    const std::string text = log.text();
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    EXPECT_EQ(log.count("slave thread dead - recreating slave thread..."), 0);
}

TEST_F(CommSimpleFreezeTest, WithoutFreezeReconnectTheLinkOnlyTimesOut)
{
    ASSERT_TRUE(link.up());
    relay->freezeFirst();
    clock.advanceSec(10);
    bool ended = false;
    for (int step = 0; step < 3 && !ended; ++step) {
        clock.advanceSec(11);
        ended = link.manager.waitReleased(1, std::chrono::seconds(3));
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(log.has("SimpleThread: keepAlive timeout exceeded - closing"));
    EXPECT_FALSE(log.contains("slave thread"));
    EXPECT_EQ(standby->accepted(), 0);
}

} // namespace
