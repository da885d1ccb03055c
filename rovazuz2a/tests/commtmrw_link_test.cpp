#include "rovazuz2a/commtmrw.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pipcfolder.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commtmclient.h"
#include "rovazuz2a/tests/commsharedmemtestutil.h"
#include "rovazuz2a/tests/commtmrwtestutil.h"

namespace
{
constexpr uint32_t cliId = 0x71;
constexpr uint32_t srvId = 0x81;
constexpr uint32_t session = 0x5E55;
// Compressed frames of every size from a small message to a full 64 KB one.
const size_t messageSizes[] = {100, 1000, 4096, 20000, 65536};
constexpr int rounds = 8;
constexpr int messageCount = rounds * static_cast<int>(sizeof messageSizes / sizeof messageSizes[0]);

size_t sizeOf(int seq)
{
    return messageSizes[seq % (sizeof messageSizes / sizeof messageSizes[0])];
}

CommMsgBody userMsg(uint32_t thisId, uint32_t id, int seq)
{
    CommMsgBody body = RwSide::ids(thisId, id);
    body.composeUINT32(session).composeUINT32(static_cast<uint32_t>(seq));
    const std::vector<uint8_t> bytes = patternBytes(sizeOf(seq), static_cast<uint32_t>(seq));
    body._composeFixedBlock(bytes.data(), bytes.size());
    return body;
}

// Every message of that type arrives complete and in order; the count that did.
int receiveInOrder(RwSide& side, uint8_t type)
{
    for (int seq = 0; seq < messageCount; ++seq) {
        RecordedMsg got;
        if (!side.recorder.waitFor(type, got, rwTestWaitMs))
            return seq;
        const std::vector<uint8_t> bytes = patternBytes(sizeOf(seq), static_cast<uint32_t>(seq));
        if (got.u32(12) != static_cast<uint32_t>(seq) || got.body.size() != bytes.size() + 16 ||
            !std::equal(bytes.begin(), bytes.end(), got.body.begin() + 16))
            return seq;
    }
    return messageCount;
}

bool readAll(int fd, void* out, size_t n)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, rwTestWaitMs) == 1 && read(fd, out, n) == static_cast<ssize_t>(n);
}

// Links the client side to the server side listening at the address and opens one logical
// connection; cliThisId, or 0.
uint32_t openLink(RwSide& server, RwSide& client, const PString& address)
{
    client.route(address);
    client.table.start();
    std::thread accepting([&] { server.accept(srvId, session); });
    const uint32_t cliThisId = client.open(cliId, session);
    accepting.join();
    return cliThisId;
}

// How one exchange is set up: the server's manager and where it listens (written to the pipe as
// the address text), the client's manager.
struct ExchangeKind
{
    RwSide::Factory server;
    std::function<PString(CommThreadManager&)> listen; // returns the address to connect to
    RwSide::Factory client;
};

// The server's half, in the child: answers one logical connection, takes the client's messages,
// sends as many back, and waits for the parent's word before it closes. Returns the exit code.
int runServer(const ExchangeKind& kind, int addressFd, int doneFd)
{
    RwSide server("loc://obj", kind.server);
    server.serve();
    const PString address = kind.listen(*server.manager);
    server.table.start();
    const uint32_t length = static_cast<uint32_t>(address.length());
    if (write(addressFd, &length, sizeof length) != sizeof length ||
        write(addressFd, address.c_str(), length) != static_cast<ssize_t>(length))
        return 10;
    const uint32_t srvThisId = server.accept(srvId, session);
    if (srvThisId == 0)
        return 11;
    if (receiveInOrder(server, _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG) != messageCount)
        return 12;
    for (int seq = 0; seq < messageCount; ++seq)
        server.send(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, userMsg(srvThisId, srvId, seq));
    char byte = 0;
    return readAll(doneFd, &byte, 1) ? 0 : 13;
}

void exchange(const ExchangeKind& kind)
{
    int addressPipe[2], donePipe[2];
    ASSERT_EQ(pipe(addressPipe), 0);
    ASSERT_EQ(pipe(donePipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(addressPipe[0]);
        close(donePipe[1]);
        _exit(runServer(kind, addressPipe[1], donePipe[0]));
    }
    close(addressPipe[1]);
    close(donePipe[0]);
    {
        uint32_t length = 0;
        ASSERT_TRUE(readAll(addressPipe[0], &length, sizeof length));
        std::string address(length, '\0');
        ASSERT_TRUE(readAll(addressPipe[0], address.data(), length));

        RwSide client("loc://cli", kind.client);
        client.route(address.c_str());
        client.table.start();
        const uint32_t cliThisId = client.open(cliId, session);
        ASSERT_NE(cliThisId, 0u);
        for (int seq = 0; seq < messageCount; ++seq)
            client.send(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, userMsg(cliThisId, cliId, seq));
        EXPECT_EQ(receiveInOrder(client, _COMM_MSGTYPE_CONNECT_SERVER_USERMSG), messageCount);
        ASSERT_EQ(write(donePipe[1], "d", 1), 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "server status " << status;
    close(addressPipe[0]);
    close(donePipe[1]);
}

TEST(CommRWThreadManagerProcesses, TcpClientManagerExchangesWithAListeningManager)
{
    exchange({[](CommRoutingTable& t) { return std::make_unique<CommRWThreadManager>(t, false); },
              [](CommThreadManager& m) {
                  auto& rw = static_cast<CommRWThreadManager&>(m);
                  rw.listenPort(0);
                  return formatString("wyxtcp0://127.0.0.1:%d", rw.boundPort(0));
              },
              [](CommRoutingTable& t) { return std::make_unique<CommClientThreadManager>(t); }});
}

TEST(CommRWThreadManagerProcesses, UnixConnectThreadExchangesWithAListeningManager)
{
    const PString path = PIpcFolder::path(formatString("rwtest-%d", static_cast<int>(getpid())).c_str());
    exchange({[](CommRoutingTable& t) { return std::make_unique<CommRWThreadManagerUnix>(t, false); },
              [path](CommThreadManager& m) {
                  m.listenPath(path.c_str());
                  return PString("wyxunix://").append(path);
              },
              [](CommRoutingTable& t) { return std::make_unique<CommRWThreadManagerUnix>(t, false); }});
    unlink(path.c_str());
}
// Orders to a slot, in one process: a client read/write manager's connect thread linked to a
// listening one. Orders for an old channel id leave the link alone; the current one closes it.
TEST(CommRWThreadManagerOrders, DisconnectAndServiceRequestsByChannel)
{
    CommLogCapture log;
    auto makeRw = [](CommRoutingTable& t) { return std::make_unique<CommRWThreadManager>(t, false); };
    RwSide server("loc://obj", makeRw);
    auto& listening = static_cast<CommRWThreadManager&>(*server.manager);
    server.serve();
    listening.listenPort(0);
    server.table.start();
    const PString address = formatString("wyxtcp0://127.0.0.1:%d", listening.boundPort(0));
    RwSide client("loc://cli", makeRw);
    ASSERT_NE(openLink(server, client, address), 0u);

    _CommPhysicalConnection current;
    {
        PLock lock(client.table.getTableLock());
        const _CommPhysicalConnection* link = CommRoutingTableTest::outbound(client.table, address.c_str());
        ASSERT_NE(link, nullptr);
        current.thread = link->thread;
        current.slot = link->slot;
        current.channelId = link->channelId;
    }
    const std::string thread = formatString("CommRWTCPThread[ %d ]", current.thread).c_str();
    _CommPhysicalConnection old = current;
    old.channelId = current.channelId - 1;

    client.manager->forceDisconnect(old);
    EXPECT_TRUE(waitForLog(log, thread + formatString(": forceDisconnect obsolete channelId=%08X - ignored",
                                                      old.channelId).c_str()));
    CommMsgBody unknown;
    unknown.composeINT32(2);
    _CommMsg request(_COMM_MSGTYPE_SERVICEREQUEST, 15, unknown);
    client.manager->postMessage(current, request);
    EXPECT_TRUE(waitForLog(log, "_CommRWThread : Unknown service request ID 2"));
    EXPECT_FALSE(log.contains("closed: error"));

    client.manager->forceDisconnect(current);
    EXPECT_TRUE(waitForLog(log, thread + formatString(": slot #%d closed: error 0 - forceSlotFailure: "
                                                      "forceDisconnect received", current.slot).c_str()));
}

// The level a read/write link reports with its connection: 2 for a peer on this host whatever
// islocal says, else 1 when the manager is marked local and 0 when not.
struct PeerLevelCase
{
    const char* name;
    const char* host; // null: a unix socket
    const char* islocal;
    int32_t level;
};

const PeerLevelCase peerLevelCases[] = {
    {"LoopbackIsThisHost", "127.0.0.1", "0", 2},
    {"LoopbackMarkedLocalIsThisHost", "127.0.0.1", "1", 2},
    {"UnixSocketIsThisHost", nullptr, "0", 2},
    {"OtherAddressMarkedLocal", "127.0.0.2", "1", 1},
    {"OtherAddress", "127.0.0.2", "0", 0},
};

class CommRWPeerLevel : public ::testing::TestWithParam<PeerLevelCase>
{
};

TEST_P(CommRWPeerLevel, ReportedWithTheConnection)
{
    const PeerLevelCase& tc = GetParam();
    const PString path = PIpcFolder::path(formatString("rwlevel-%d", static_cast<int>(getpid())).c_str());
    const RwSide::Factory make = [&tc](CommRoutingTable& t) -> std::unique_ptr<CommThreadManager> {
        if (tc.host)
            return std::make_unique<CommRWThreadManager>(t, false);
        return std::make_unique<CommRWThreadManagerUnix>(t, false);
    };
    RwSide server("loc://obj", make);
    server.serve();
    PString address;
    if (tc.host) {
        auto& rw = static_cast<CommRWThreadManager&>(*server.manager);
        rw.listenPort(0);
        address = formatString("wyxtcp0://%s:%d", tc.host, rw.boundPort(0));
    }
    else {
        server.manager->listenPath(path.c_str());
        address = PString("wyxunix://").append(path);
    }
    server.table.start();
    RwSide client("loc://cli", make);
    client.manager->setOption("islocal", tc.islocal);
    ASSERT_NE(openLink(server, client, address), 0u);
    {
        PLock lock(client.table.getTableLock());
        const _CommPhysicalConnection* link = CommRoutingTableTest::outbound(client.table, address.c_str());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->isLocal, tc.level);
    }
    if (!tc.host)
        unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Peers, CommRWPeerLevel, ::testing::ValuesIn(peerLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that completed its handshake and then stops answering: the server's keep-alive expires.
TEST(CommRWThreadManagerProcesses, StoppedPeerExpiresTheKeepAlive)
{
    int addressPipe[2];
    ASSERT_EQ(pipe(addressPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(addressPipe[1]);
        uint32_t length = 0;
        if (!readAll(addressPipe[0], &length, sizeof length))
            _exit(10);
        std::string address(length, '\0');
        if (!readAll(addressPipe[0], address.data(), length))
            _exit(11);
        RwSide client("loc://cli", [](CommRoutingTable& t) { return std::make_unique<CommRWThreadManager>(t, false); });
        client.route(address.c_str());
        client.table.start();
        client.open(cliId, session);
        pause(); // until the parent ends it
        _exit(0);
    }
    close(addressPipe[0]);
    {
        CommLogCapture log;
        PFakeClock clock;
        RwSide server("loc://obj", [](CommRoutingTable& t) { return std::make_unique<CommRWThreadManager>(t, false); });
        auto& rw = static_cast<CommRWThreadManager&>(*server.manager);
        rw.setOption("keepalive", "1000/3000");
        server.serve();
        rw.listenPort(0);
        server.table.start();
        const PString address = formatString("wyxtcp0://127.0.0.1:%d", rw.boundPort(0));
        const uint32_t length = static_cast<uint32_t>(address.length());
        ASSERT_EQ(write(addressPipe[1], &length, sizeof length), static_cast<ssize_t>(sizeof length));
        ASSERT_EQ(write(addressPipe[1], address.c_str(), length), static_cast<ssize_t>(length));
        ASSERT_NE(server.accept(srvId, session), 0u);
        ASSERT_EQ(kill(child, SIGSTOP), 0);
        const char* closed = "CommRWTCPThread[ 0 ]: slot #1 closed: error f001 - forceSlotFailure: keepAlive timeout expired";
        int dumps = 0;
        for (int second = 0; second < 10 && !log.contains(closed); ++second) {
            clock.advanceMs(1000);
            rw.dump();
            ASSERT_TRUE(waitForLog(log, "Dump=== size of queue", ++dumps));
        }
        EXPECT_TRUE(log.contains(closed));
        EXPECT_FALSE(log.contains("error f002"));
    }
    kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    close(addressPipe[1]);
}
} // namespace
