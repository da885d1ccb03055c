#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmclientroutedlink.h"

namespace
{
// Payloads of every size class: empty, tiny, one block, several blocks and several frames.
std::vector<std::vector<uint8_t>> payloads()
{
    return routedTestPayloads(12345, {0, 1, 100, 63990, 70000, 300000}, "kestrune ");
}

class CommClientLinkTest : public ::testing::TestWithParam<bool>
{
protected:
    CommLogCapture log;
};

TEST_P(CommClientLinkTest, MessagesFlowBothWaysWholeAndInOrder)
{
    ClientRoutedLink link(GetParam());
    LogTestDir dir;
    link.manager->setOption("logfile", dir.path("traffic").c_str());
    ASSERT_TRUE(link.up());
    const std::vector<std::vector<uint8_t>> sent = payloads();
    for (const std::vector<uint8_t>& p : sent) {
        link.sendFromClient(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, link.userMsg(true, p));
        link.sendFromServer(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, link.userMsg(false, p));
    }
    for (const std::vector<uint8_t>& p : sent) {
        const ClientTestMsg atServer = link.rec.next(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG);
        const ClientTestMsg atClient = link.cli.next(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG);
        ASSERT_EQ(atServer.body.size(), p.size() + 12);
        ASSERT_EQ(atClient.body.size(), p.size() + 12);
        EXPECT_EQ(link.payloadOf(atServer), p);
        EXPECT_EQ(link.payloadOf(atClient), p);
    }
    const _CommPhysicalConnection record = link.linkRecord();
    EXPECT_EQ(record.state, CommRoutingTable::_StatePhysConnOk);
    EXPECT_EQ(record.thread, 0);
    EXPECT_NE(record.channelId, 0u);
    EXPECT_TRUE(log.has("Connecting to 127.0.0.1:" + std::to_string(link.server->port())));
    // The handler's own lines go to the traffic log, named after the host.
    EXPECT_NE(readFile(dir.path("traffic.0")).find("-127.0.0.1-0- client connecting: protocol 3(ne), BlockSize 64000"),
              std::string::npos);
    EXPECT_TRUE(log.has("Started Client thread #0"));
}

TEST_P(CommClientLinkTest, RequestsFromTheTableAndTheirEnds)
{
    ClientRoutedLink link(GetParam());
    ASSERT_TRUE(link.up());
    _CommPhysicalConnection* phys = CommRoutingTableTest::outbound(link.clientTable, link.address.c_str());
    ASSERT_NE(phys, nullptr);
    link.manager->setOption("gatherstatistic", "1");
    link.manager->printPerformanceCounters();
    EXPECT_TRUE(log.has("QueueSize(max)=0(0), time in queue(max)=0(0)"));

    // Service requests: 1 does nothing, 3 reports the quality, anything else is logged.
    for (uint32_t id : {1u, 10u, 3u}) {
        CommMsgBody body;
        body.composeUINT32(id);
        _CommMsg msg(_COMM_MSGTYPE_SERVICEREQUEST, 15, body);
        link.manager->postMessage(*phys, msg);
    }
    // A message for an earlier thread of the same number is dropped; the link stays.
    {
        PLock guard(link.clientTable.getTableLock());
        const uint32_t channel = phys->channelId;
        phys->channelId = channel + 1;
        CommMsgBody body;
        body.composeUINT32(1);
        _CommMsg stale(_COMM_MSGTYPE_SERVICEREQUEST, 15, body);
        link.manager->postMessageLocked(*phys, stale);
        phys->channelId = channel;
        link.manager->forceDisconnect(*phys);
    }
    ASSERT_TRUE(link.watch->waitReleased(1));
    EXPECT_TRUE(log.has("Unknown service request ID A"));
    EXPECT_EQ(log.count("Unknown service request ID 1"), 0);
    EXPECT_TRUE(log.contains("ClientThread: message to wrong channelId="));
    EXPECT_TRUE(log.has("ClientThread: forceDisconnect received - closing"));
    EXPECT_TRUE(log.has("ClientManager thread terminated"));
    const _CommPhysicalConnection record = link.linkRecord();
    EXPECT_EQ(record.quality, 100);
    // Closed after it was up: no failure is counted.
    EXPECT_NE(record.state, CommRoutingTable::_StatePhysConnOk);
    EXPECT_EQ(record.failures, 0);
    link.cli.next(_COMM_MSGTYPE_CONNECT_SERVER_TRANSITDISCONNECT);
}

TEST_P(CommClientLinkTest, ShutDownWakesTheThread)
{
    ClientRoutedLink link(GetParam());
    ASSERT_TRUE(link.up());
    link.manager->shutdown();
    ASSERT_TRUE(link.watch->waitReleased(1));
    EXPECT_TRUE(log.has("ClientThread shutdown - exiting"));
    EXPECT_TRUE(link.manager->isTerminated());
}

INSTANTIATE_TEST_SUITE_P(PlainAndTLS, CommClientLinkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TLS" : "Plain"; });

// Time-outs, driven by a clock that the test moves.
class CommClientLinkTimeoutTest : public ::testing::Test
{
protected:
    // Moves the clock by the time-out until a thread has ended. The clock may move while the
    // thread is still taking its last reading of it (its connect time, a read it is finishing):
    // then the next step counts.
    bool advanceUntilReleased(ReleaseWatch& watch, uint64_t ms)
    {
        for (int step = 0; step < 3; ++step) {
            clock.advanceMs(ms);
            if (watch.waitReleased(1, std::chrono::seconds(3)))
                return true;
        }
        return false;
    }

    CommLogCapture log;
    PFakeClock clock;
};

TEST_F(CommClientLinkTimeoutTest, SilentServerIsDroppedAfterItsKeepAliveTimeout)
{
    Stream0TestServer::Config config;
    config.keepAliveInterval = 1000;
    config.keepAliveTimeout = 5000;
    ClientRoutedLink link(false, config);
    ASSERT_TRUE(link.up());
    EXPECT_TRUE(advanceUntilReleased(*link.watch, 5001));
    EXPECT_TRUE(log.has("ClientThread: keepAlive timeout exceeded - closing"));
    EXPECT_NE(link.linkRecord().state, CommRoutingTable::_StatePhysConnOk);
}

TEST_F(CommClientLinkTimeoutTest, HandshakeThatNeverCompletesIsDroppedOnlyWithALimit)
{
    LoopbackListener silent;
    CommRoutingTable table;
    WatchedManager<CommClientThreadManager> limitedManager(table);
    WatchedManager<CommClientThreadManager> unlimitedManager(table);
    limitedManager.setOption("sslconnect", "15");
    const std::string address = "wyxtcp0://127.0.0.1:" + std::to_string(silent.port());
    StandaloneLink limited(limitedManager, address);
    StandaloneLink unlimited(unlimitedManager, address);
    limitedManager.connect(limited.phys);
    unlimitedManager.connect(unlimited.phys);

    // Each thread takes its handshake's start time before its first wait; the ticks count in 10 ms.
    ASSERT_TRUE(clock.awaitWaiters(2));
    clock.advanceMs(15010);
    ASSERT_TRUE(limitedManager.waitReleased(1));
    EXPECT_EQ(limited.phys.failures, StandaloneLink::failureMark + 1);
    EXPECT_EQ(log.count("SSL handshake connect 15s timeout exceeded - closing thread..."), 1);

    unlimitedManager.emulateNetworkFailure();
    ASSERT_TRUE(unlimitedManager.waitReleased(1));
    EXPECT_EQ(unlimited.phys.failures, StandaloneLink::failureMark);
    EXPECT_EQ(log.count("SSL handshake connect 15s timeout exceeded - closing thread..."), 1);
    EXPECT_TRUE(log.has("ClientThread: debugEmulateNetworkFailure received - closing"));
}

// A server certificate that fails the checks fails them again: the attempt is reported so that
// the routing table gives the server up instead of trying it for ever.
TEST(CommClientTLSFailure, CertificateThatFailsTheChecksIsNotRetried)
{
    struct Row
    {
        const char* certificate;
        const char* host;
        const char* text;
    };
    const Row rows[] = {
        {"server-otherca.pem", "127.0.0.1", "_CommSSLClient: Certificate verification failed"},
        {"server-ca.pem", "localhost", "_CommSSLClient: Certificate does not match the host"},
    };
    const ClientTestCertificates& certs = ClientTestCertificates::get();
    for (const Row& row : rows) {
        CommLogCapture log;
        CommRoutingTable serverTable;
        Stream0TestServer::Config config;
        config.certificateFile = certs.path(row.certificate);
        config.keyFile = certs.path("server.key");
        Stream0TestServer server(serverTable, config);
        CommRoutingTable table;
        WatchedManager<CommClientThreadManagerSSL> manager(table);
        const std::string root = certs.pem("ca");
        manager.sslClient().addTrustedCertificate(root.c_str(), root.size());
        StandaloneLink link(manager, std::string("wyxssl0://") + row.host + ":" + std::to_string(server.port()));
        manager.connect(link.phys);
        ASSERT_TRUE(manager.waitReleased(1));
        EXPECT_EQ(link.phys.failureState, -1) << row.text;
        EXPECT_EQ(link.phys.lastErrCode, 0xF004) << row.text;
        EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark) << row.text;
        // The check runs where the TLS handshake ends: in a read or write completion, or already at
        // start-up when the server's answer was there first; each logs the check's text.
        const bool inCompletion = log.contains(std::string(" error ") + row.text);
        const bool atStartUp = log.contains(std::string("Error in ClientThread: ") + row.text);
        EXPECT_TRUE(inCompletion || atStartUp) << log.text();
    }
}

TEST(CommClientForceDisconnect, BeforeTheHandshakeIsAFailureOfWeightZero)
{
    CommLogCapture log;
    LoopbackListener silent;
    CommRoutingTable table;
    WatchedManager<CommClientThreadManager> manager(table);
    StandaloneLink link(manager, "wyxtcp0://127.0.0.1:" + std::to_string(silent.port()));
    manager.connect(link.phys);
    manager.forceDisconnect(link.phys);
    ASSERT_TRUE(manager.waitReleased(1));
    EXPECT_TRUE(log.has("ClientThread: forceDisconnect received - closing"));
    EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark);
    EXPECT_EQ(link.phys.state, CommRoutingTable::_StatePhysConnIdle);
}

} // namespace
