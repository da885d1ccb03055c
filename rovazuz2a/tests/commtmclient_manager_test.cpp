#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"
#include "rovazuz2a/tests/stream0testserver.h"

namespace
{
using Options = CommClientThreadOptions;

class CommClientThreadManagerTest : public ::testing::Test
{
protected:
    CommLogCapture log;
    CommRoutingTable table;
    WatchedManager<CommClientThreadManager> manager{table};
};

TEST_F(CommClientThreadManagerTest, OptionsAreStoredAsGiven)
{
    struct Row
    {
        const char* name;
        const char* value;
        bool (*check)(const Options& o);
    };
    const Row rows[] = {
        {"httpsproxy", "proxy.example:8080",
         [](const Options& o) { return strcmp(o.httpsProxyHost.c_str(), "proxy.example") == 0 && o.httpsProxyPort == 8080; }},
        {"tcpconnect", "3", [](const Options& o) { return o.tcpConnect == 3; }},
        {"sslconnect", "15", [](const Options& o) { return o.sslConnect == 15; }},
        {"tcpnodelay", "1", [](const Options& o) { return o.tcpNoDelay; }},
        {"tcpbuffer", "65536", [](const Options& o) { return o.tcpBufferRcv == 65536 && o.tcpBufferSnd == 65536; }},
        {"tcpbufferrcv", "-1", [](const Options& o) { return o.tcpBufferRcv == -1 && o.tcpBufferSnd == 65536; }},
        {"tcpbuffersnd", "4096", [](const Options& o) { return o.tcpBufferSnd == 4096; }},
        // Out-of-range frame sizes and bits are stored; the threads fall back when they use them.
        {"framesize", "70000", [](const Options& o) { return o.frameSize == 70000; }},
        {"compressbits", "13", [](const Options& o) { return o.compressBits == 13; }},
        {"protocol", "4", [](const Options& o) { return o.protocol == 4; }},
        {"protocol", "6", [](const Options& o) { return o.protocol == 4; }},
        {"clientencryption", "1", [](const Options& o) { return o.clientEncryption; }},
        {"httpsproxy", "nocolon",
         [](const Options& o) { return strcmp(o.httpsProxyHost.c_str(), "proxy.example") == 0 && o.httpsProxyPort == 8080; }},
        {"freezereconnect", "7", [](const Options&) { return true; }},
        {"threadpriority", "+2", [](const Options&) { return true; }},
        {"exitonfatalerror", "1", [](const Options& o) { return o.exitOnFatalError; }},
    };
    for (const Row& row : rows) {
        manager.setOption(row.name, row.value);
        EXPECT_TRUE(row.check(manager.threadOptions())) << row.name << "=" << row.value;
    }
    EXPECT_EQ(log.count("CommClientThreadManagerBase: Invalid COMM_OPTION_HTTPS_PROXY option - no ':' found"), 1);
    EXPECT_FALSE(log.contains("Unknown option"));
}

TEST_F(CommClientThreadManagerTest, DefaultsAndOptionsOfTheBase)
{
    const Options o = manager.threadOptions();
    EXPECT_TRUE(o.httpsProxyHost.isEmpty());
    EXPECT_EQ(o.tcpConnect, 0);
    EXPECT_EQ(o.sslConnect, 0);
    EXPECT_FALSE(o.tcpNoDelay);
    EXPECT_EQ(o.tcpBufferRcv, -1);
    EXPECT_EQ(o.tcpBufferSnd, -1);
    EXPECT_EQ(o.frameSize, 64000);
    EXPECT_EQ(o.compressBits, 14);
    EXPECT_EQ(o.protocol, 3);
    EXPECT_EQ(o.trafficLog, nullptr);

    manager.setOption("gatherstatistic", "2");
    EXPECT_EQ(manager.gatherStatistics(), 2);
    manager.setOption("TCPCONNECT", "3");
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'TCPCONNECT' - ignored"));
}

TEST_F(CommClientThreadManagerTest, OnlyTheFirstLogFileCounts)
{
    LogTestDir dir;
    manager.setOption("logfile", dir.path("traffic.log").c_str());
    CommClientTrafficLog* first = manager.threadOptions().trafficLog;
    ASSERT_NE(first, nullptr);
    manager.setOption("logfile", dir.path("other.log").c_str());
    EXPECT_EQ(manager.threadOptions().trafficLog, first);
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'logfile' - ignored"));
}

TEST_F(CommClientThreadManagerTest, NamesCarryTheClassName)
{
    CommClientThreadManagerSSL ssl(table);
    EXPECT_STREQ(manager.getName(), "CommClientThreadManager");
    EXPECT_STREQ(ssl.getName(), "CommClientThreadManagerSSL");
    ssl.setName("main");
    manager.setName("plain");
    EXPECT_STREQ(ssl.getName(), "CommClientThreadManagerSSL:main");
    EXPECT_STREQ(manager.getName(), "CommClientThreadManager:plain");
}

TEST_F(CommClientThreadManagerTest, AddressesOfEachScheme)
{
    CommClientThreadManagerSSL ssl(table);
    struct Row
    {
        CommClientThreadManagerBase* manager;
        const char* address;
        bool mine;
    };
    const Row rows[] = {
        {&manager, "wyxtcp0://h:443", true},  {&manager, "wyxssl0://h:443", false},
        {&manager, "WYXTCP0://h:443", false}, {&ssl, "wyxssl0://h:443", true},
        {&ssl, "wyxtcp0://h:443", false},     {&ssl, "wyxssl0:/h:443", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.manager->isMyAddress(row.address), row.mine) << row.address;

    PString host;
    int port = 0;
    ssl.parseAddress(host, port, "wyxssl0://srv.example:443");
    EXPECT_STREQ(host.c_str(), "srv.example");
    EXPECT_EQ(port, 443);
    manager.parseAddress(host, port, "wyxtcp0://a:b:c");
    EXPECT_STREQ(host.c_str(), "a");
    EXPECT_EQ(port, 0);
    PString composed;
    ssl.composeAddress(composed, "h", 5);
    manager.composeAddress(composed, "h", -1);
    EXPECT_STREQ(composed.c_str(), "wyxssl0://h:5wyxtcp0://h:-1");

    // A port-less address would connect somewhere nobody named.
    for (CommClientThreadManagerBase* m : {static_cast<CommClientThreadManagerBase*>(&manager),
                                           static_cast<CommClientThreadManagerBase*>(&ssl)}) {
        const char* address = m == &ssl ? "wyxssl0://h" : "wyxtcp0://h";
        EXPECT_THROW(m->parseAddress(host, port, address), PInternalError) << address;
    }
    EXPECT_THROW(ssl.parseAddress(host, port, "wyxtcp0://h:1"), PAssert);
}

TEST_F(CommClientThreadManagerTest, ThreadNumbersAreReusedWithNewChannelIds)
{
    LoopbackListener silent;
    const std::string refused = "wyxtcp0://127.0.0.1:" + std::to_string(refusedLoopbackPort());
    const std::string waiting = "wyxtcp0://127.0.0.1:" + std::to_string(silent.port());
    StandaloneLink first(manager, refused);
    StandaloneLink second(manager, waiting);
    StandaloneLink third(manager, waiting);

    manager.connect(first.phys);
    manager.connect(second.phys);
    // Channel ids are handed out one after another; the first thread may already have gone.
    const uint32_t secondChannel = manager.channelOf(1);
    const uint32_t firstChannel = secondChannel - 1;
    ASSERT_TRUE(manager.waitReleased(1));
    EXPECT_EQ(manager.releasedThreads(), std::vector<int>{0});
    manager.connect(third.phys);
    const uint32_t thirdChannel = manager.channelOf(0);
    EXPECT_NE(thirdChannel, 0u);
    EXPECT_NE(thirdChannel, firstChannel);
    EXPECT_NE(thirdChannel, secondChannel);
    EXPECT_TRUE(log.has("Started Client thread #0"));
    EXPECT_TRUE(log.has("Started Client thread #1"));

    // The first link's number now belongs to the third: asking the first to close reaches nobody.
    first.phys.thread = 0;
    manager.forceDisconnect(first.phys);
    manager.emulateNetworkFailure();
    ASSERT_TRUE(manager.waitAllReleased());
    EXPECT_FALSE(log.contains("forceDisconnect received"));
    EXPECT_EQ(log.count("ClientThread: debugEmulateNetworkFailure received - closing"), 2);
    EXPECT_EQ(first.phys.failures, StandaloneLink::failureMark + 1);
    for (StandaloneLink* link : {&second, &third}) {
        EXPECT_EQ(link->phys.failures, StandaloneLink::failureMark);
        EXPECT_EQ(link->phys.state, CommRoutingTable::_StatePhysConnIdle);
    }
    EXPECT_TRUE(manager.isTerminated());

    // A thread that has ended: nothing to ask.
    manager.forceDisconnect(second.phys);
    EXPECT_TRUE(manager.isTerminated());
}

// A manager whose threads serve no physical connection record.
class DetachedThreadManager : public WatchedManager<CommClientThreadManager>
{
public:
    using WatchedManager<CommClientThreadManager>::WatchedManager;

protected:
    std::unique_ptr<_CommClientThreadBase> createThread(int threadNumber, _CommPhysicalConnection&) override
    {
        return std::make_unique<_CommClientThread<_CommClientPlain>>(*this, threadNumber, nullptr, nextChannelId());
    }
};

TEST(CommClientThreadWithoutConnection, RunsAndEndsWithoutReporting)
{
    CommLogCapture log;
    CommRoutingTable table;
    DetachedThreadManager manager(table);
    LoopbackListener silent;
    // One attempt ends before the TCP connect, the other while its handshake is pending.
    StandaloneLink refused(manager, "wyxtcp0://127.0.0.1:" + std::to_string(refusedLoopbackPort()));
    StandaloneLink waiting(manager, "wyxtcp0://127.0.0.1:" + std::to_string(silent.port()));
    manager.connect(refused.phys);
    ASSERT_TRUE(manager.waitReleased(1));
    manager.connect(waiting.phys);
    ASSERT_TRUE(waitForLog(log, "Connected to 127.0.0.1:" + std::to_string(silent.port())));
    manager.emulateNetworkFailure();
    ASSERT_TRUE(manager.waitReleased(2));

    EXPECT_TRUE(log.contains("Error in ClientThread: Unable to connect"));
    EXPECT_TRUE(log.has("ClientThread: debugEmulateNetworkFailure received - closing"));
    EXPECT_EQ(log.count("ClientManager thread terminated"), 2);
    EXPECT_FALSE(log.contains("Last hope"));
    for (StandaloneLink* link : {&refused, &waiting}) {
        EXPECT_EQ(link->phys.failures, StandaloneLink::failureMark);
        EXPECT_EQ(link->phys.state, CommRoutingTable::_StatePhysConnConnecting);
    }
    EXPECT_TRUE(manager.isTerminated());
}

} // namespace
