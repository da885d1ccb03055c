#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/_commtmsimplesocket.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmsimpletestlink.h"

namespace
{
// Options: each row sets its pairs in order and reads one value back.
struct OptionCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;
    int32_t CommSimpleThreadOptions::*field;
    int32_t expected;
};

const OptionCase optionCases[] = {
    {"ProtocolRaisedToMinimum", {{"minimumprotocol", "4"}, {"protocol", "2"}}, &CommSimpleThreadOptions::protocol, 4},
    {"ProtocolAboveRangeIgnored", {{"protocol", "6"}}, &CommSimpleThreadOptions::protocol, 3},
    {"ProtocolInRange", {{"protocol", "5"}}, &CommSimpleThreadOptions::protocol, 5},
    {"MinimumRaisesProtocol", {{"minimumprotocol", "5"}}, &CommSimpleThreadOptions::protocol, 5},
    {"MinimumOutOfRangeIgnored", {{"minimumprotocol", "6"}}, &CommSimpleThreadOptions::minimumProtocol, 3},
    {"TcpBufferSetsReceive", {{"tcpbuffer", "8192"}}, &CommSimpleThreadOptions::tcpBufferRcv, 8192},
    {"TcpBufferSetsSend", {{"tcpbuffer", "8192"}}, &CommSimpleThreadOptions::tcpBufferSnd, 8192},
    {"ProxyWithoutColonKeepsPrevious",
     {{"httpsproxy", "proxy.example:3128"}, {"httpsproxy", "noport"}},
     &CommSimpleThreadOptions::httpsProxyPort,
     3128},
    {"FreezeReconnect", {{"freezereconnect", "7"}}, &CommSimpleThreadOptions::freezeReconnect, 7},
    {"MaxMessageRatePeriod", {{"maxmessagerateperiod", "60"}}, &CommSimpleThreadOptions::maxMessageRatePeriod, 60},
};

class CommSimpleOptionTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(CommSimpleOptionTest, SetsTheValue)
{
    const OptionCase& c = GetParam();
    CommRoutingTable table;
    CommSimpleThreadManagerSSL manager(table);
    for (const auto& [name, value] : c.set)
        manager.setOption(name, value);
    EXPECT_EQ(manager.threadOptions().*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommSimpleOptionTest, ::testing::ValuesIn(optionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST(CommSimpleOptions, FlagsTextsAndLogLines)
{
    CommLogCapture log;
    LogTestDir dir;
    CommRoutingTable table;
    CommSimpleThreadManagerSSL manager(table);
    EXPECT_TRUE(manager.threadOptions().maxMessageRateDebug);
    manager.setOption("maxmessageratedebug", "0");
    manager.setOption("httpsproxy", "noport");
    manager.setOption("serverencryption", "1,2,3,4,5,6,7,8,9,ff");
    manager.setOption("logfile", dir.path("traffic").c_str());
    manager.setOption("logfile", dir.path("second").c_str());
    manager.setOption("nosuchoption", "1");
    const CommSimpleThreadOptions o = manager.threadOptions();
    EXPECT_FALSE(o.maxMessageRateDebug);
    EXPECT_TRUE(o.httpsProxyHost.isEmpty());
    EXPECT_TRUE(o.serverEncryption);
    EXPECT_EQ(o.serverEncryptionWords[0], 1u);
    EXPECT_EQ(o.serverEncryptionWords[9], 0xFFu);
    EXPECT_NE(o.trafficLog, nullptr);
    EXPECT_TRUE(log.has("CommSimpleThreadManagerBase: Invalid COMM_OPTION_HTTPS_PROXY option - no ':' found"));
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'logfile' - ignored"));
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'nosuchoption' - ignored"));
}

TEST(CommSimpleOptions, ShorterServerEncryptionListKeepsTheMissingWords)
{
    CommRoutingTable table;
    CommSimpleThreadManagerSSL manager(table);
    manager.setOption("serverencryption", "a,b");
    CommSimpleThreadOptions o = manager.threadOptions();
    EXPECT_TRUE(o.serverEncryption);
    const uint32_t first[10] = {0xA, 0xB};
    EXPECT_TRUE(std::equal(first, first + 10, o.serverEncryptionWords));

    manager.setOption("serverencryption", "1,2,3,4,5,6,7,8,9,ff");
    manager.setOption("serverencryption", "c");
    o = manager.threadOptions();
    const uint32_t second[10] = {0xC, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF};
    EXPECT_TRUE(std::equal(second, second + 10, o.serverEncryptionWords));
}

TEST(CommSimpleOptions, NamesAndAddresses)
{
    CommRoutingTable table;
    CommSimpleThreadManagerSSL manager(table);
    EXPECT_STREQ(manager.getName(), "CommSimpleThreadManagerSSL");
    manager.setName("ssl");
    EXPECT_STREQ(manager.getName(), "CommSimpleThreadManagerSSL:ssl");
    EXPECT_TRUE(manager.isMyAddress("wyxssl0://host:1"));
    EXPECT_FALSE(manager.isMyAddress("wyxtcp0://host:1"));
    PString host;
    int port = 0;
    manager.parseAddress(host, port, "wyxssl0://server.example:443");
    EXPECT_STREQ(host.c_str(), "server.example");
    EXPECT_EQ(port, 443);
}

// The byte channel beneath the TLS session.
TEST(CommSimpleCommunicator, WritesGoWholeToTheWriterAndReadsWaitForData)
{
    CommMsgQueue writerQueue;
    _CommSimpleVCommunicator link(writerQueue);
    const uint8_t out[] = {1, 2, 3};
    EXPECT_EQ(link.writeIncomplete(out, sizeof out), sizeof out);
    _CommMsg written;
    ASSERT_EQ(writerQueue.waitPop(written, 0), 0);
    EXPECT_EQ(written.priority, 15);
    const uint8_t* block = nullptr;
    size_t n = 0;
    CommMsgParser(written.body)._parseVarBlock(block, n);
    ASSERT_EQ(n, sizeof out);
    EXPECT_EQ(memcmp(block, out, n), 0);

    uint8_t in[300] = {};
    EXPECT_EQ(link.readIncomplete(in, 10), 0u);
    // A second read while one waits is a fault of the caller.
    EXPECT_THROW(link.readIncomplete(in, 10), PAssert);
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    link.append(data.data(), data.size());
    EXPECT_EQ(link.asyncReadOk(), (_CommCompletion{10, 0}));
    EXPECT_EQ(link.asyncReadOk(), (_CommCompletion{0, 0}));
    // Reads past the compaction point keep the bytes in order.
    size_t got = 10;
    while (got < data.size()) {
        const size_t r = link.readIncomplete(in, sizeof in);
        ASSERT_GT(r, 0u);
        for (size_t i = 0; i < r; ++i)
            ASSERT_EQ(in[i], data[got + i]) << got + i;
        got += r;
    }
    EXPECT_EQ(link.unread(), 0u);
    EXPECT_EQ(link.readIncomplete(in, 1), 0u);
}

size_t openDescriptors()
{
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// Every way an attempt fails before the link is up reaches the routing table with its code, and
// leaves no descriptor behind.
struct FailureCase
{
    const char* name;
    const char* proxyReply; // null: connect directly to a port where nobody listens
    int code;
    const char* line;
};

const FailureCase failureCases[] = {
    {"Refused", nullptr, 1, "Error in SimpleWriter stream: Unable to connect"},
    {"ProxyForbidden", "HTTP/1.0 403 Forbidden\r\n\r\n", 50, "Error in SimpleReader stream: HTTP Proxy response: 403"},
    {"ProxyAuthentication", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 5,
     "Error in SimpleReader stream: HTTP Proxy response: 407"},
    {"ProxyBadGateway", "HTTP/1.0 502 Bad Gateway\r\n\r\n", 5, "Error in SimpleReader stream: HTTP Proxy response: 502"},
};

class CommSimpleFailureTest : public ::testing::TestWithParam<FailureCase>
{
protected:
    CommLogCapture log;
};

TEST_P(CommSimpleFailureTest, ReportsTheCodeAndClosesTheSocket)
{
    const FailureCase& c = GetParam();
    ClientTestCertificates::get();
    const size_t before = openDescriptors();
    {
        CommRoutingTable serverTable;
        Stream0TestServer::Config config;
        config.proxy = c.proxyReply != nullptr;
        config.proxyReply = c.proxyReply ? c.proxyReply : "";
        Stream0TestServer proxy(serverTable, config);
        CommRoutingTable table;
        WatchedSimpleManager manager(table);
        std::string address = "wyxssl0://127.0.0.1:" + std::to_string(refusedLoopbackPort());
        if (c.proxyReply) {
            manager.setOption("httpsproxy", ("127.0.0.1:" + std::to_string(proxy.port())).c_str());
            address = "wyxssl0://server.example:443";
        }
        StandaloneLink link(manager, address);
        manager.connect(link.phys);
        ASSERT_TRUE(manager.waitReleased(1));
        EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark + c.code);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_TRUE(log.has("SimpleThread: Read/write thread failure notification received - closing connection"));
        if (c.proxyReply) {
            EXPECT_EQ(proxy.proxyRequests(), std::vector<std::string>{"CONNECT server.example:443 HTTP/1.0\r\n\r\n"});
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommSimpleFailureTest, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(CommSimpleFailure, CertificateThatFailsTheChecksIsNotRetried)
{
    CommLogCapture log;
    const ClientTestCertificates& certs = ClientTestCertificates::get();
    CommRoutingTable serverTable;
    Stream0TestServer::Config config;
    config.certificateFile = certs.path("server-otherca.pem");
    config.keyFile = certs.path("server.key");
    Stream0TestServer server(serverTable, config);
    CommRoutingTable table;
    WatchedSimpleManager manager(table);
    StandaloneLink link(manager, "wyxssl0://127.0.0.1:" + std::to_string(server.port()));
    manager.connect(link.phys);
    ASSERT_TRUE(manager.waitReleased(1));
    EXPECT_EQ(link.phys.failureState, -1);
    EXPECT_EQ(link.phys.lastErrCode, 0xF004);
    EXPECT_TRUE(log.contains("Error in SimpleWriter stream: _CommSSLClient: Certificate verification failed"))
        << log.text();
}

TEST(CommSimpleFailure, HandshakeTimeLimitAndNetworkFailure)
{
    CommLogCapture log;
    PFakeClock clock;
    LoopbackListener silent;
    CommRoutingTable table;
    WatchedSimpleManager limited(table);
    WatchedSimpleManager unlimited(table);
    limited.setOption("sslconnect", "15");
    const std::string address = "wyxssl0://127.0.0.1:" + std::to_string(silent.port());
    StandaloneLink limitedLink(limited, address);
    StandaloneLink unlimitedLink(unlimited, address);
    limited.connect(limitedLink.phys);
    unlimited.connect(unlimitedLink.phys);
    // A thread's waits end before it starts its handshake, which it times from before its next
    // wait; the ticks count in 10 ms.
    ASSERT_TRUE(silent.acceptUntilClientSends());
    ASSERT_TRUE(silent.acceptUntilClientSends());
    ASSERT_TRUE(clock.awaitWaiters(2));
    clock.advanceMs(15010);
    ASSERT_TRUE(limited.waitReleased(1));
    EXPECT_EQ(limitedLink.phys.failures, StandaloneLink::failureMark + 1);
    EXPECT_EQ(log.count("SSL handshake connect 15s timeout exceeded - closing thread..."), 1);

    unlimited.debugEmulateNetworkFailure();
    ASSERT_TRUE(unlimited.waitReleased(1));
    EXPECT_EQ(unlimitedLink.phys.failures, StandaloneLink::failureMark);
    EXPECT_TRUE(log.has("SimpleThread: debugEmulateNetworkFailure received - closing"));
    EXPECT_EQ(log.count("SSL handshake connect 15s timeout exceeded - closing thread..."), 1);
}

} // namespace
