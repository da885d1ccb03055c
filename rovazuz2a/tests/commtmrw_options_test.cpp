#include "rovazuz2a/commtmrw.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/pipcfolder.h"
#include "plib/tests/perrortestutil.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtablerecorder.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
struct OptionCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> options; // set in order
    std::function<void(CommRWOptions&)> expect;              // applied to the defaults
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Field by field, so that a failure names the field.
void expectSame(const CommRWOptions& a, const CommRWOptions& b)
{
    EXPECT_EQ(a.keepAliveInterval, b.keepAliveInterval);
    EXPECT_EQ(a.keepAliveTimeout, b.keepAliveTimeout);
    EXPECT_EQ(a.keepAliveFlag, b.keepAliveFlag);
    EXPECT_EQ(a.local, b.local);
    EXPECT_EQ(a.listenBacklog, b.listenBacklog);
    EXPECT_EQ(a.inTcpNoDelay, b.inTcpNoDelay);
    EXPECT_EQ(a.outTcpNoDelay, b.outTcpNoDelay);
    EXPECT_EQ(a.inTcpBufferRcv, b.inTcpBufferRcv);
    EXPECT_EQ(a.inTcpBufferSnd, b.inTcpBufferSnd);
    EXPECT_EQ(a.outTcpBufferRcv, b.outTcpBufferRcv);
    EXPECT_EQ(a.outTcpBufferSnd, b.outTcpBufferSnd);
    EXPECT_EQ(a.optimizePacket, b.optimizePacket);
    EXPECT_EQ(a.frameSize, b.frameSize);
    EXPECT_EQ(a.largeFrameSize, b.largeFrameSize);
    EXPECT_EQ(a.compressBits, b.compressBits);
    EXPECT_EQ(a.protocol, b.protocol);
    EXPECT_EQ(a.minimumProtocol, b.minimumProtocol);
    EXPECT_EQ(a.serverEncryption, b.serverEncryption);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.serverEncryptionValues[i], b.serverEncryptionValues[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.blockEnforced[i], b.blockEnforced[i]) << i;
    EXPECT_EQ(a.maxMessageSize, b.maxMessageSize);
    EXPECT_EQ(a.maxMessageRate, b.maxMessageRate);
    EXPECT_EQ(a.maxMessageRatePeriod, b.maxMessageRatePeriod);
    EXPECT_EQ(a.maxMessageSizeDebug, b.maxMessageSizeDebug);
    EXPECT_EQ(a.maxMessageRateDebug, b.maxMessageRateDebug);
    EXPECT_EQ(a.clientEncryption, b.clientEncryption);
    EXPECT_EQ(a.tcpConnect, b.tcpConnect);
}

class CommRWThreadManagerOptions : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(CommRWThreadManagerOptions, SetsTheValues)
{
    CommRoutingTable table;
    CommRWThreadManager manager(table, false);
    for (const auto& [name, value] : GetParam().options)
        manager.setOption(name, value);
    CommRWOptions expected;
    GetParam().expect(expected);
    expectSame(manager.options(), expected);
}

const OptionCase optionCases[] = {
    {"KeepAliveTwoNumbersKeepTheFlag", {{"keepalive", "1/1/1"}, {"keepalive", "5000/20000"}},
     [](CommRWOptions& o) {
         o.keepAliveInterval = 5000;
         o.keepAliveTimeout = 20000;
         o.keepAliveFlag = true;
     }},
    {"KeepAliveThreeNumbers", {{"keepalive", "5000/20000/1"}},
     [](CommRWOptions& o) {
         o.keepAliveInterval = 5000;
         o.keepAliveTimeout = 20000;
         o.keepAliveFlag = true;
     }},
    {"ProtocolAboveFiveIgnored", {{"protocol", "6"}}, [](CommRWOptions&) {}},
    {"ProtocolBelowMinimumRaised", {{"protocol", "4"}, {"protocol", "2"}}, [](CommRWOptions&) {}},
    {"NegativeProtocolIgnored", {{"protocol", "5"}, {"protocol", "-1"}}, [](CommRWOptions& o) { o.protocol = 5; }},
    {"MinimumProtocolRaisesProtocol", {{"minimumprotocol", "4"}},
     [](CommRWOptions& o) { o.minimumProtocol = o.protocol = 4; }},
    {"MinimumProtocolSixIgnored", {{"minimumprotocol", "6"}}, [](CommRWOptions&) {}},
    {"BlockEnforcedOne", {{"blockenforced", "100"}},
     [](CommRWOptions& o) { o.blockEnforced[0] = o.blockEnforced[1] = 100; }},
    {"BlockEnforcedTwo", {{"blockenforced", "1,2,3"}, {"blockenforced", "1,2"}},
     [](CommRWOptions& o) {
         o.blockEnforced[0] = 1;
         o.blockEnforced[1] = 2;
     }},
    {"BlockEnforcedThree", {{"blockenforced", "1,2,3"}},
     [](CommRWOptions& o) {
         o.blockEnforced[0] = 1;
         o.blockEnforced[1] = 2;
         o.blockEnforced[2] = 3;
     }},
    {"InTcpBufferSetsBoth", {{"intcpbuffer", "65536"}},
     [](CommRWOptions& o) { o.inTcpBufferRcv = o.inTcpBufferSnd = 65536; }},
    {"OutTcpBufferBackToTheSystemSize", {{"outtcpbuffer", "4096"}, {"outtcpbufferrcv", "-1"}},
     [](CommRWOptions& o) { o.outTcpBufferSnd = 4096; }},
    {"ServerEncryptionKeepsMissingValues", {{"serverencryption", "1,2,3,4,5,6,7,8,9,a"}, {"serverencryption", "ff,1f"}},
     [](CommRWOptions& o) {
         o.serverEncryption = true;
         const uint32_t values[10] = {0xff, 0x1f, 3, 4, 5, 6, 7, 8, 9, 10};
         std::copy(values, values + 10, o.serverEncryptionValues);
     }},
    {"FlagsAndNumbers",
     {{"islocal", "1"}, {"listenbacklog", "7"}, {"intcpnodelay", "2"}, {"outtcpnodelay", "1"},
      {"optimizepacket", "1"}, {"framesize", "1000"}, {"largeframesize", "9000"}, {"compressbits", "15"},
      {"clientencryption", "1"}, {"maxmessagesize", "100"}, {"maxmessagerate", "10"},
      {"maxmessagerateperiod", "1000"}, {"maxmessagesizedebug", "1"}, {"maxmessageratedebug", "0"},
      {"tcpconnect", "5"}},
     [](CommRWOptions& o) {
         o.local = o.inTcpNoDelay = o.outTcpNoDelay = o.optimizePacket = o.clientEncryption = true;
         o.listenBacklog = 7;
         o.frameSize = 1000;
         o.largeFrameSize = 9000;
         o.compressBits = 15;
         o.maxMessageSize = 100;
         o.maxMessageRate = 10;
         o.maxMessageRatePeriod = 1000;
         o.maxMessageSizeDebug = true;
         o.maxMessageRateDebug = false;
         o.tcpConnect = 5;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommRWThreadManagerOptions, ::testing::ValuesIn(optionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommRWThreadManagerSetup, LinesOfRefusedOptions)
{
    CommLogCapture log;
    const LogTestDir dir;
    CommRoutingTable table;
    CommRWThreadManager manager(table, false);
    manager.setOption("keepalive", "5000");
    manager.setOption("logfile", dir.path("first.log").c_str());
    manager.setOption("logfile", dir.path("second.log").c_str());
    manager.setOption("nosuchoption", "1");
    EXPECT_TRUE(log.has("CommRWThreadManagerBase: Invalid COMM_OPTION_KEEPALIVE option - no '/' found"));
    EXPECT_EQ(manager.options().keepAliveInterval, 0);
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'logfile' - ignored"));
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'nosuchoption' - ignored"));
    ASSERT_NE(manager.getLogFile(), nullptr);
}

TEST(CommRWThreadManagerSetup, NamesAndAddresses)
{
    CommRoutingTable table;
    CommRWThreadManager tcp(table, false);
    CommRWThreadManagerUnix unix(table, true);
    EXPECT_STREQ(tcp.getName(), "CommRWThreadManager");
    tcp.setName("srv");
    EXPECT_STREQ(tcp.getName(), "CommRWThreadManager:srv");
    unix.setName("upd");
    EXPECT_STREQ(unix.getName(), "CommRWThreadManagerUnix");

    EXPECT_TRUE(unix.isMyAddress("wyxunix:///tmp/x"));
    EXPECT_FALSE(tcp.isMyAddress("wyxunix:///tmp/x"));
    EXPECT_TRUE(tcp.isMyAddress("wyxtcp0://host:1"));
    EXPECT_FALSE(unix.isMyAddress("wyxtcp0://host:1"));

    PString host;
    int port = 7;
    unix.parseAddress(host, port, "wyxunix:///run/a b");
    EXPECT_STREQ(host.c_str(), "/run/a b");
    EXPECT_EQ(port, 0);
    PString address;
    unix.composeAddress(address, "/run/x", 99);
    EXPECT_STREQ(address.c_str(), "wyxunix:///run/x");
    EXPECT_THROW(tcp.parseAddress(host, port, "wyxtcp0://host"), PInternalError);
}

TEST(CommRWThreadManagerSetup, ReadOptionsTakesItsSection)
{
    CommRoutingTable table;
    CommRWThreadManager manager(table, false);
    manager.setName("Srv");
    PIniFile ini;
    const char text[] = "[other]\nmaxnumberofconnections=9\n[srv]\nmaxnumberofconnections=3\n"
                        "acceptthreadpriority=high\nconnectthreadpriority=low\n";
    ini.loadFromBuffer(text, sizeof text - 1);
    EXPECT_EQ(manager.readOptions(ini), 0);
    EXPECT_EQ(manager.options().maxNumberOfConnections, 3);
    EXPECT_STREQ(manager.getAcceptThreadPriority().c_str(), "high");
    EXPECT_STREQ(manager.getConnectThreadPriority().c_str(), "low");
}

TEST(CommRWThreadManagerSetup, UnixStatisticsAndAcceptControl)
{
    CommLogCapture log;
    CommRoutingTable table;
    CommRWThreadManagerUnix manager(table, false);
    manager.setName("upd");
    const PString path = PIpcFolder::path(formatString("rwstat-%d", static_cast<int>(getpid())).c_str());
    // The socket lands in the run's private folder, never in the user's own.
    EXPECT_EQ(std::string(path.c_str()).rfind(std::string(getenv("XDG_RUNTIME_DIR")) + "/Kestrune/", 0), 0u);
    manager.listenPath(path.c_str());
    CommMsgBody body;
    manager.getStatistics(body);
    CommMsgBody expected;
    expected.composeBYTE(1).composeString(path.c_str()).composeBOOL(false);
    expected.composeBYTE(4).composeString("Connections(upd)").composeUINT32(0);
    EXPECT_EQ(bytesOf(body), bytesOf(expected));

    EXPECT_TRUE(manager.acceptReinstate());
    EXPECT_TRUE(log.has("CommRWThreadManagerUnix acceptReinstate() - acceptState=false"));
    manager.acceptCancel();
    manager.acceptCancel();
    EXPECT_TRUE(log.has("CommRWThreadManagerUnix acceptCancel() - acceptState=false"));
    EXPECT_TRUE(log.has("CommRWThreadManagerUnix acceptCancel() - acceptState=true"));
    EXPECT_TRUE(manager.acceptCancelled);
    // Never started, so finished: the accept thread is made anew on the same path, and started
    // once, by the manager's own start.
    EXPECT_TRUE(manager.acceptReinstate());
    EXPECT_FALSE(manager.acceptCancelled);
    EXPECT_NO_THROW(table.start());
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(60));
    unlink(path.c_str());
}

TEST(CommRWThreadManagerSetup, UnixListeningOutsideAPrivateFolderIsRefused)
{
    const LogTestDir dir;
    ASSERT_EQ(chmod(dir.path(".").c_str(), 0755), 0);
    CommRoutingTable table;
    CommRWThreadManagerUnix manager(table, false);
    const std::string error = errorOf([&] { manager.listenPath(dir.path("open.sock").c_str()); });
    EXPECT_EQ(error.rfind("Unable to bind Unix socket", 0), 0u) << error;
    CommMsgBody body;
    manager.getStatistics(body);
    CommMsgBody expected;
    expected.composeBYTE(4).composeString("Connections()").composeUINT32(0);
    EXPECT_EQ(bytesOf(body), bytesOf(expected));
}

TEST(CommRWThreadManagerSetup, StartTwiceIsAnAssertion)
{
    CommRoutingTable table;
    CommRWThreadManager manager(table, false);
    table.start();
    EXPECT_THROW(manager.start(), PAssert);
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(60));
}
} // namespace
