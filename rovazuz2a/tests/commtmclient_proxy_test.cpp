#include <string>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmclientroutedlink.h"

namespace
{
class CommClientProxyTest : public ::testing::Test
{
protected:
    CommLogCapture log;
};

TEST_F(CommClientProxyTest, TunnelOpensWithStatus200)
{
    Stream0TestServer::Config config;
    config.proxy = true;
    config.proxyReply = "HTTP/1.0 200 Connection established\r\n\r\n";
    ClientRoutedLink link(false, config);
    const std::string proxy = "127.0.0.1:" + std::to_string(link.server->port());
    link.manager->setOption("httpsproxy", proxy.c_str());
    link.manager->setOption("tcpconnect", "30");
    // The server behind the tunnel is named by the address; the proxy stand-in serves it itself.
    link.address = "wyxtcp0://server.example:443";
    ASSERT_TRUE(link.up());

    const std::vector<std::string> requests = link.server->proxyRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "CONNECT server.example:443 HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(log.has("Connecting to https proxy " + proxy));
    EXPECT_TRUE(log.has("Connected to https proxy " + proxy));

    std::vector<uint8_t> payload(5000, 'p');
    link.sendFromServer(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, link.userMsg(false, payload));
    EXPECT_EQ(link.cli.next(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG).body.size(), payload.size() + 12);
}

// How each way of failing to open the tunnel is reported before the link was up.
struct ProxyCase
{
    const char* name;
    const char* reply; // null: no proxy listens
    const char* tcpconnect;
    int weight;
    const char* line;
};

class CommClientProxyFailureTest : public ::testing::TestWithParam<ProxyCase>
{
protected:
    CommLogCapture log;
};

TEST_P(CommClientProxyFailureTest, ReportsTheWeightAndText)
{
    const ProxyCase& c = GetParam();
    CommRoutingTable serverTable;
    Stream0TestServer::Config config;
    config.proxy = true;
    config.proxyReply = c.reply ? c.reply : "";
    Stream0TestServer proxy(serverTable, config);
    const int port = c.reply ? proxy.port() : refusedLoopbackPort();

    CommRoutingTable table;
    WatchedManager<CommClientThreadManager> manager(table);
    manager.setOption("httpsproxy", ("127.0.0.1:" + std::to_string(port)).c_str());
    manager.setOption("tcpconnect", c.tcpconnect);
    StandaloneLink link(manager, "wyxtcp0://server.example:443");
    manager.connect(link.phys);
    ASSERT_TRUE(manager.waitReleased(1));
    EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark + c.weight);
    EXPECT_EQ(link.phys.lastErrCode, 0);
    EXPECT_EQ(link.phys.state, CommRoutingTable::_StatePhysConnIdle);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
}

const ProxyCase proxyCases[] = {
    {"Forbidden", "HTTP/1.0 403 Forbidden\r\n\r\n", "30", 50, "Error in ClientThread: HTTP Proxy response: 403"},
    {"AuthenticationRequired", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
     "30", 5, "Error in ClientThread: HTTP Proxy response: 407"},
    {"Silent", "", "0", 1, "Error in ClientThread: HTTP Proxy response timeout"},
    {"Refused", nullptr, "30", 5, "Error in ClientThread: Unable to connect"},
    {"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", "30", 1,
     "Error in ClientThread: 'HTTP/' expected at the beginning of HTTP status line"},
};

const std::string endlessHead = "HTTP/1.0 200 OK\r\nX-Padding: " + std::string(70000, 'a');

const ProxyCase cappedHead[] = {
    {"EndlessHead", endlessHead.c_str(), "30", 1, "Error in ClientThread: CommHttpResponse: response head too long"},
};

INSTANTIATE_TEST_SUITE_P(Replies, CommClientProxyFailureTest, ::testing::ValuesIn(proxyCases),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Head, CommClientProxyFailureTest, ::testing::ValuesIn(cappedHead),
                         [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

TEST(CommClientDirectFailure, RefusedServerCountsOne)
{
    CommLogCapture log;
    CommRoutingTable table;
    WatchedManager<CommClientThreadManager> manager(table);
    StandaloneLink link(manager, "wyxtcp0://127.0.0.1:" + std::to_string(refusedLoopbackPort()));
    manager.connect(link.phys);
    ASSERT_TRUE(manager.waitReleased(1));
    EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark + 1);
    EXPECT_TRUE(log.contains("Error in ClientThread: Unable to connect"));
    EXPECT_TRUE(log.has("ClientManager thread terminated"));
}

TEST(CommClientDirectFailure, AddressWithoutPortIsGivenUp)
{
    for (const char* address : {"wyxtcp0://127.0.0.1", "wyxtcp0://127.0.0.1:", "wyxtcp0://127.0.0.1:http"}) {
        CommLogCapture log;
        CommRoutingTable table;
        WatchedManager<CommClientThreadManager> manager(table);
        StandaloneLink link(manager, address);
        manager.connect(link.phys);
        ASSERT_TRUE(manager.waitReleased(1));
        EXPECT_EQ(link.phys.failureState, -1) << address;
        EXPECT_EQ(link.phys.failures, StandaloneLink::failureMark) << address;
        EXPECT_TRUE(log.has(std::string("Error in ClientThread: Address '") + address + "' has no port")) << address;
        EXPECT_FALSE(log.contains("Creating socket")) << address;
    }
}

} // namespace
