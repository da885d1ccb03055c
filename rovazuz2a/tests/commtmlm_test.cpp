#include "rovazuz2a/commtmlm.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsharedmemtestutil.h"
#include "rovazuz2a/tests/commtmlmtestside.h"

namespace
{
using namespace SmemLogConn;

// A port whose accept point no other test (or test process) uses.
int uniquePort()
{
    static std::atomic<int> counter{0};
    return (static_cast<int>(getpid()) << 4) + counter++;
}

TEST(CommLMThreadManagerAddress, Scheme)
{
    CommLogCapture log;
    RecordingTable table;
    CommLMThreadManager manager(table, false);
    struct Row
    {
        const char* address;
        bool mine;
    };
    const Row rows[] = {
        {"wyxsmem://anyname:4660", true},
        {"wyxsmem://", true},
        {"WYXSMEM://h:1", false},
        {"wyxsmem:/h:1", false},
        {"wyxtcp0://h:1", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(manager.isMyAddress(row.address), row.mine) << row.address;

    PString host;
    int port = 0;
    manager.parseAddress(host, port, "wyxsmem://anyname:4660");
    EXPECT_STREQ(host.c_str(), "anyname");
    EXPECT_EQ(port, 4660);
    EXPECT_THROW(manager.parseAddress(host, port, "wyxtcp0://h:1"), PAssert);
    PString address;
    manager.composeAddress(address, "wyx_0000abcd", 0);
    EXPECT_STREQ(address.c_str(), "wyxsmem://wyx_0000abcd:0");

    EXPECT_STREQ(CommLMThreadManager::acceptPointName(4660).c_str(), "wyx_1234");
    EXPECT_STREQ(CommLMThreadManager::acceptPointName(65536).c_str(), "wyx_10000");
    EXPECT_STREQ(CommLMThreadManager::acceptPointName(5).c_str(), "wyx_0005");
}

TEST(CommLMThreadManagerSetup, NamesOptionsAndStart)
{
    CommLogCapture log;
    LogTestDir dir;
    RecordingTable table;
    CommLMThreadManager manager(table, false);
    EXPECT_STREQ(manager.getName(), "CommLMThreadManager");
    manager.setName("lm");
    EXPECT_STREQ(manager.getName(), "CommLMThreadManager:lm");

    manager.setOption("logfile", dir.path("first").c_str());
    ASSERT_NE(manager.getLogFile(), nullptr);
    CommSharedMemoryLogFile* first = manager.getLogFile();
    manager.setOption("logfile", dir.path("second").c_str());
    EXPECT_EQ(manager.getLogFile(), first);
    EXPECT_TRUE(log.has("CommThreadManager: Unknown option 'logfile' - ignored"));
    manager.setOption("gatherstatistic", "2");
    EXPECT_EQ(manager.getGatherStatistic(), 2);

    manager.start();
    EXPECT_THROW(manager.start(), PAssert);
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(30));
    EXPECT_TRUE(log.has("CommLMConnect shutdown"));
}

TEST(CommLMThreadManagerSetup, StatisticsNameTheAcceptPoints)
{
    CommLogCapture log;
    RecordingTable table;
    CommLMThreadManager manager(table, false);
    manager.setName("lm");
    const int port = uniquePort();
    manager.listenPort(port);
    manager.setOption("gatherstatistic", "2");
    CommMsgBody body;
    manager.getStatistics(body);
    CommMsgBody expected;
    expected.composeBYTE(1).composeString(CommLMThreadManager::acceptPointName(port).c_str()).composeBOOL(false);
    expected.composeBYTE(4).composeString("Max queue size(lm)").composeINT32(0);
    expected.composeBYTE(4).composeString("Max time in queue (lm)").composeINT32(0);
    expected.composeBYTE(4).composeString("Max slot queue (lm)").composeINT32(0);
    expected.composeBYTE(4).composeString("Max time in slot queue (lm)").composeINT32(0);
    EXPECT_EQ(bytesOf(body), bytesOf(expected));
}

TEST(CommLMThreadManagerSetup, AcceptReinstatedBeforeStartIsStartedOnceByStart)
{
    CommLogCapture log;
    const int port = uniquePort();
    SmemSide server("loc://obj");
    serveObject(server, port);
    server.manager.acceptCancel();
    EXPECT_TRUE(server.manager.acceptReinstate());
    EXPECT_NO_THROW(server.table.start());
    EXPECT_TRUE(waitForIpcFile(CommLMThreadManager::acceptPointName(port).append("sharedMemory"), 20000));
}

// Two routing tables in this process, linked over shared memory by one logical connection.
class CommLMThreadManagerLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        serveObject(server, port);
        server.table.start();
        ASSERT_TRUE(waitForIpcFile(CommLMThreadManager::acceptPointName(port).append("sharedMemory"), 20000));
        routeToServer(client, port);
        client.table.start();
        cliThisId = request(client, cliId, 9);
        ASSERT_NE(cliThisId, 0u);
        int priority = 0;
        srvThisId = grant(server, srvId, priority);
        ASSERT_EQ(priority, 9);
        ASSERT_TRUE(guard(client, cliThisId, cliId, session));
        ASSERT_TRUE(guardGranted(server, srvThisId, srvId, session, 9));
        RecordedMsg granted;
        ASSERT_TRUE(client.recorder.waitFor(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, granted));
        link = CommRoutingTableTest::outbound(client.table, linkAddress().c_str());
        ASSERT_NE(link, nullptr);
    }

    PString linkAddress() const { return formatString("wyxsmem://anyname:%d", port); }

    // A user message from the client, and whether the server got it intact.
    bool roundTrip(uint32_t seq)
    {
        client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, ids(cliThisId, cliId).composeUINT32(session).composeUINT32(seq));
        RecordedMsg got;
        return server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, got) && got.u32(12) == seq &&
               got.priority == 9;
    }

    CommLogCapture log;
    const int port = uniquePort();
    static constexpr uint32_t cliId = 0x51;
    static constexpr uint32_t srvId = 0x61;
    static constexpr uint32_t session = 0x5E55;
    SmemSide server{"loc://obj"};
    SmemSide client{"loc://cli"};
    uint32_t cliThisId = 0;
    uint32_t srvThisId = 0;
    CommRoutingTable::_PhysConn* link = nullptr;
};

TEST_F(CommLMThreadManagerLink, MessagesBothWays)
{
    EXPECT_TRUE(roundTrip(1));
    server.send(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 1,
                ids(srvThisId, srvId).composeUINT32(session).composeString("answer"));
    RecordedMsg got;
    ASSERT_TRUE(client.recorder.waitFor(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, got));
    EXPECT_EQ(got.u32(0), cliId);
    EXPECT_EQ(got.u32(4), cliThisId);
    EXPECT_EQ(std::string(got.body.begin() + 12, got.body.end() - 1), "answer");
    EXPECT_TRUE(log.contains("Incoming connection from 'wyxsmem://wyx_"));
    EXPECT_TRUE(log.has("Started LM thread #0"));
    EXPECT_TRUE(log.has("CommLMThread[ 0 ]: Socket placed to slot #0"));
}

TEST_F(CommLMThreadManagerLink, ObsoleteForceDisconnectLeavesTheLinkUp)
{
    _CommPhysicalConnection earlier;
    earlier.thread = link->thread;
    earlier.slot = link->slot;
    earlier.channelId = link->channelId - 1;
    client.manager.forceDisconnect(earlier);
    // The disconnect goes before the message: it has the highest priority.
    EXPECT_TRUE(roundTrip(2));
    EXPECT_TRUE(log.has(formatString("CommLMThread[ 0 ]: forceDisconnect obsolete channelId=%08X - ignored",
                                     earlier.channelId)
                            .c_str()));

    _CommPhysicalConnection beyond = earlier;
    beyond.slot = 5;
    beyond.channelId = 0;
    client.manager.forceDisconnect(beyond);
    EXPECT_TRUE(roundTrip(3));
    EXPECT_TRUE(log.has("CommLMThread[ 0 ]: forceDisconnect slot=5 greater than maxActiveSlots=1 - ignored"));
}

TEST_F(CommLMThreadManagerLink, ClosingOneSideEndsTheOthersReads)
{
    {
        PLock lock(client.table.getTableLock());
        client.manager.forceDisconnect(*link);
    }
    // The server object hears that its client's link is gone.
    RecordedMsg got;
    EXPECT_TRUE(server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, got));
    EXPECT_EQ(got.u32(0), srvId);
    EXPECT_TRUE(log.has("CommLMThread[ 0 ]: slot #0 closed: Disconnect received"));
    EXPECT_TRUE(log.has("CommLMThread[ 0 ]: slot #0 closed: Peer close connection"));
    // Each side's thread has closed its only slot and ends on its own.
    for (SmemSide* side : {&server, &client}) {
        side->table.shutdown();
        EXPECT_TRUE(side->table.waitUntilTerminated(60));
    }
    EXPECT_GE(log.count("Exiting CommLMThread[ 0 ]"), 2);
}

TEST_F(CommLMThreadManagerLink, AReceiverThatStopsReadingNeverHoldsUpTheSender)
{
    server.recorder.hold();
    const uint32_t count = 2000; // far more than the rings hold
    const std::vector<uint8_t> payload = patternBytes(4000, 1);
    for (uint32_t seq = 0; seq < count; ++seq) {
        CommMsgBody body = ids(cliThisId, cliId);
        body.composeUINT32(session).composeUINT32(seq)._composeFixedBlock(payload.data(), payload.size());
        client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, body);
    }
    // Every send has returned while the receiver took one message at most.
    server.recorder.release();
    uint32_t inOrder = 0;
    for (uint32_t seq = 0; seq < count; ++seq) {
        RecordedMsg got;
        if (!server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, got))
            break;
        inOrder += got.u32(12) == seq && got.body.size() == 16 + payload.size();
    }
    EXPECT_EQ(inOrder, count);
}

TEST_F(CommLMThreadManagerLink, AcceptCancelAndReinstate)
{
    server.manager.acceptCancel();
    server.manager.acceptCancel();
    const std::string name = server.manager.getName();
    EXPECT_EQ(log.count(name + " acceptCancel() - acceptState=true"), 1);
    // The old thread ends on its own once stopped; reinstating waits for it.
    while (!server.manager.acceptReinstate()) {
        EXPECT_TRUE(log.has(name + " acceptReinstate() - thread not terminated"));
        std::this_thread::yield();
    }
    EXPECT_TRUE(log.has(name + " acceptReinstate() - acceptState=true"));
    EXPECT_TRUE(server.manager.acceptReinstate());
    EXPECT_TRUE(log.has(name + " acceptReinstate() - acceptState=false"));
}

TEST(CommLMThreadManagerThreads, TheThirtySecondConnectionStartsASecondThread)
{
    CommLogCapture log;
    const int port = uniquePort();
    SmemSide server("loc://obj");
    SmemSide client("loc://cli");
    CommRoutingTableTest::rules(server.table).addAlias("srv*", nullptr, "obj");
    server.send(_COMM_MSGTYPE_REGISTER_SERVEROBJECT, 4, CommMsgBody().composeUINT32(1).composeString("obj"));
    server.manager.listenPort(port);
    server.table.start();
    ASSERT_TRUE(waitForIpcFile(CommLMThreadManager::acceptPointName(port).append("sharedMemory"), 20000));
    client.table.start();
    const int links = CommLMThreadManager::slotsPerThread + 1;
    for (int i = 0; i < links; ++i) {
        CommRule rule;
        rule.name = formatString("srv%d", i);
        rule.targets.push_back({formatString("wyxsmem://host%d:%d", i, port), 1, PString()});
        CommRoutingTableTest::rules(client.table).addRule(rule);
        CommMsgBody body;
        body.composeUINT32(100 + i).composeString(rule.name.c_str()).composeString("obj").composeString("ch");
        body.composeString("guardA").composeString("").composeString("");
        client.send(_COMM_MSGTYPE_CONNECT_REQUEST, 5, body);
    }
    for (int i = 0; i < links; ++i) {
        RecordedMsg req;
        ASSERT_TRUE(server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_REQUEST, req)) << i;
    }
    EXPECT_TRUE(log.has("Point pushed into existing thread #0; --slotsLeft=0"));
    EXPECT_EQ(log.count("Started LM thread #1"), 2); // on each side
    EXPECT_TRUE(log.has("CommLMThread[ 1 ]: Socket placed to slot #0"));
}

// The client's half of the two-process exchange, run in a child process: opens one connection per
// priority and sends the messages the seed describes. Returns the exit code.
struct Exchange
{
    static constexpr int priorities = 16;
    static constexpr int messages = 10000;
    static constexpr size_t maxSize = 20 * 1024;

    // Priority and size of each message.
    static std::vector<std::pair<int, size_t>> plan()
    {
        std::mt19937 random(2026);
        std::vector<std::pair<int, size_t>> list;
        for (int i = 0; i < messages; ++i)
            list.emplace_back(static_cast<int>(random() % priorities), random() % (maxSize + 1));
        return list;
    }
};

bool waitByte(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    char byte;
    return poll(&p, 1, 60000) == 1 && read(fd, &byte, 1) == 1;
}

int runExchangeClient(int port, int readyFd, int doneFd)
{
    if (!waitByte(readyFd))
        return 10;
    int code = 0;
    {
        SmemSide client("loc://cli");
        routeToServer(client, port);
        client.table.start();
        uint32_t cliThisIds[Exchange::priorities];
        for (int p = 0; p < Exchange::priorities && code == 0; ++p) {
            cliThisIds[p] = request(client, 0x100 + p, p);
            RecordedMsg granted;
            if (!cliThisIds[p] || !guard(client, cliThisIds[p], 0x100 + p, 0x5E55) ||
                !client.recorder.waitFor(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, granted))
                code = 11 + p;
        }
        const std::vector<std::pair<int, size_t>> plan = Exchange::plan();
        for (int i = 0; i < Exchange::messages && code == 0; ++i) {
            const int p = plan[i].first;
            CommMsgBody body = ids(cliThisIds[p], 0x100 + p);
            body.composeUINT32(0x5E55).composeUINT32(i);
            const std::vector<uint8_t> bytes = patternBytes(plan[i].second, i);
            body._composeFixedBlock(bytes.data(), bytes.size());
            client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, 1, body);
        }
        if (code == 0 && !waitByte(doneFd))
            code = 40;
    } // the client's side closes here
    return code;
}

TEST(CommLMThreadManagerProcesses, TwoProcessesExchangeTenThousandMessages)
{
    const int port = uniquePort();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[1]);
        close(done[1]);
        _exit(runExchangeClient(port, ready[0], done[0]));
    }
    close(ready[0]);
    close(done[0]);
    {
        CommLogCapture log;
        SmemSide server("loc://obj");
        serveObject(server, port);
        server.table.start();
        ASSERT_TRUE(waitForIpcFile(CommLMThreadManager::acceptPointName(port).append("sharedMemory"), 20000));
        ASSERT_EQ(write(ready[1], "r", 1), 1);

        uint32_t srvThisIds[Exchange::priorities] = {};
        for (int i = 0; i < Exchange::priorities; ++i) {
            int p = -1;
            const uint32_t srvThisId = grant(server, 0x200 + i, p);
            ASSERT_TRUE(srvThisId != 0 && p >= 0 && p < Exchange::priorities) << i;
            srvThisIds[p] = srvThisId;
            ASSERT_TRUE(guardGranted(server, srvThisId, 0x200 + i, 0x5E55, p)) << i;
        }

        const std::vector<std::pair<int, size_t>> plan = Exchange::plan();
        std::vector<int> nextOfPriority(Exchange::priorities, -1);
        auto advance = [&](int p) {
            int i = nextOfPriority[p] + 1;
            while (i < Exchange::messages && plan[i].first != p)
                ++i;
            nextOfPriority[p] = i;
        };
        for (int p = 0; p < Exchange::priorities; ++p)
            advance(p);
        int received = 0, outOfOrder = 0, spoilt = 0;
        for (; received < Exchange::messages; ++received) {
            RecordedMsg got;
            if (!server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, got))
                break;
            const int p = got.priority;
            const uint32_t seq = got.u32(12);
            if (p >= Exchange::priorities || static_cast<int>(seq) != nextOfPriority[p]) {
                ++outOfOrder;
                continue;
            }
            const std::vector<uint8_t> bytes = patternBytes(plan[seq].second, seq);
            if (got.u32(4) != srvThisIds[p] || !std::equal(bytes.begin(), bytes.end(), got.body.begin() + 16) ||
                got.body.size() != bytes.size() + 16)
                ++spoilt;
            advance(p);
        }
        EXPECT_EQ(received, Exchange::messages);
        EXPECT_EQ(outOfOrder, 0);
        EXPECT_EQ(spoilt, 0);

        ASSERT_EQ(write(done[1], "d", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        RecordedMsg afterClose;
        EXPECT_TRUE(server.recorder.waitFor(_COMM_MSGTYPE_CONNECT_CLIENT_HIGHPRIORITY_TRANSITDISCONNECT, afterClose));
        EXPECT_TRUE(log.has("CommLMThread[ 0 ]: slot #0 closed: Peer close connection"));
    }
    close(ready[1]);
    close(done[1]);
}
}
