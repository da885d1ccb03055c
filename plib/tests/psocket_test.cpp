#include "plib/psocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"
#include "plib/tests/psockettestutil.h"

namespace
{
struct ResolveRow
{
    const char* name;
    const char* host;
    const char* address;
};

const ResolveRow resolveRows[] = {
    {"Null", nullptr, "127.0.0.1"},
    {"Empty", "", "127.0.0.1"},
    {"Dotted", "10.0.0.1", "10.0.0.1"},
    {"ShortDottedIsConvertedNotLookedUp", "1.2.3", "1.2.0.3"},
    {"HostName", "localhost", "127.0.0.1"},
};

class PBaseSocketResolve : public testing::TestWithParam<ResolveRow>
{
};

TEST_P(PBaseSocketResolve, GivesTheAddress)
{
    EXPECT_STREQ(PBaseSocket::resolveToText(GetParam().host).c_str(), GetParam().address);
    EXPECT_EQ(PBaseSocket::resolve(GetParam().host), inet_addr(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(Rows, PBaseSocketResolve, testing::ValuesIn(resolveRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResolveErrorRow
{
    const char* name;
    const char* host;
    bool hostNameError;
    const char* message;
};

const ResolveErrorRow resolveErrorRows[] = {
    {"AllOnes", "255.255.255.255", false, "invalid IP address: inet_addr() failed"},
    {"TooManyParts", "1.2.3.4.5", false, "invalid IP address: inet_addr() failed"},
    {"UnknownName", "no-such-host.invalid", true, "Host name not found: gethostbyname() failed"},
};

class PBaseSocketResolveError : public testing::TestWithParam<ResolveErrorRow>
{
};

TEST_P(PBaseSocketResolveError, RaisesItsKind)
{
    const ResolveErrorRow& row = GetParam();
    try {
        PBaseSocket::resolve(row.host);
        ADD_FAILURE() << "no error";
    }
    catch (const PHostNameError& e) {
        EXPECT_TRUE(row.hostNameError);
        EXPECT_STREQ(e.message(), row.message);
    }
    catch (const PSystemError& e) {
        EXPECT_FALSE(row.hostNameError);
        EXPECT_STREQ(e.message(), row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PBaseSocketResolveError, testing::ValuesIn(resolveErrorRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PBaseSocketAddress, TextIsNetworkOrderAndPortIsHostOrder)
{
    EXPECT_STREQ(PBaseSocket::addressToText(htonl(0xC0A80102)).c_str(), "192.168.1.2");
    sockaddr_storage address{};
    reinterpret_cast<sockaddr_in&>(address).sin_port = htons(4321);
    EXPECT_EQ(PBaseSocket::portOf(address), 4321);
}

// Connects with the blocking call (ms 0) or the timed one.
class PBaseSocketConnect : public testing::TestWithParam<int>
{
};

TEST_P(PBaseSocketConnect, ConnectsAndTalks)
{
    LoopbackListener server;
    PBaseSocket client;
    EXPECT_TRUE(client.connectTimeout("127.0.0.1", server.port, GetParam()));
    EXPECT_EQ(fcntl(client.getSocket(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(PBaseSocket::portOf(client.getAddress()), server.port);

    PAcceptedSocket accepted;
    server.listener.accept(accepted);
    PBaseSocket peer(accepted);
    EXPECT_STREQ(PBaseSocket::peerAddressText(accepted).c_str(), "127.0.0.1");
    EXPECT_TRUE(PBaseSocket::isLocalPeer(accepted));
    EXPECT_NE(fcntl(accepted.sock, F_GETFD) & FD_CLOEXEC, 0);

    client.sendAll("ping", 4);
    char buf[4];
    peer.recvAll(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(peer.send("pong", 4), 4u);
    EXPECT_EQ(client.recvTimeout(buf, sizeof buf, 10000), 4u);
    EXPECT_EQ(std::string(buf, 4), "pong");
}

TEST_P(PBaseSocketConnect, RefusedConnectionRaises)
{
    // Bound but not listening: the system refuses connections to the port.
    PBaseSocket closedPort;
    closedPort.bind(0);
    PBaseSocket client;
    EXPECT_EQ(errorOf([&] { client.connectTimeout("127.0.0.1", boundPort(closedPort.getSocket()), GetParam()); }),
              systemErrorText("Unable to connect", ECONNREFUSED));
}

TEST(PBaseSocketBind, ARestartedServerTakesItsPortBackWhileOldConnectionsLinger)
{
    int port = 0;
    {
        LoopbackPair pair;
        port = pair.server.port;
        pair.peer->close(); // the server side closes first, so its end lingers in TIME_WAIT
        char byte;
        EXPECT_THROW(pair.client.recv(&byte, 1), PSystemError);
    }
    PListeningSocket again;
    again.bind(port);
    again.listen(8);
    EXPECT_EQ(boundPort(again.getSocket()), port);

    PListeningSocket second;
    EXPECT_EQ(errorOf([&] {
                  second.bind(port);
                  second.listen(8);
              }),
              systemErrorText("Unable to bind socket", EADDRINUSE));
}

INSTANTIATE_TEST_SUITE_P(Modes, PBaseSocketConnect, testing::Values(0, 10000),
                         [](const auto& info) { return info.param ? "Timed" : "Blocking"; });

TEST(PBaseSocketConnectTimeout, GivesUpOnAPeerThatNeverAnswers)
{
    // A listener that accepts nothing drops the connections beyond its backlog unanswered.
    LoopbackListener server(0);
    std::vector<std::unique_ptr<PBaseSocket>> clients;
    bool timedOut = false;
    for (int i = 0; i < 16 && !timedOut; ++i) {
        clients.push_back(std::make_unique<PBaseSocket>());
        auto start = std::chrono::steady_clock::now();
        timedOut = !clients.back()->connectTimeout("127.0.0.1", server.port, 200);
        if (timedOut) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        }
    }
    EXPECT_TRUE(timedOut);
}

// How the peer's end of stream shows in each receive call: after the bytes that came before it.
struct ClosedRow
{
    const char* name;
    void (*receive)(PBaseSocket& socket, char* buf);
};

const ClosedRow closedRows[] = {
    {"Recv", [](PBaseSocket& s, char* buf) { s.recv(buf, 8); }},
    {"RecvTimeout", [](PBaseSocket& s, char* buf) { s.recvTimeout(buf, 8, 10000); }},
    {"RecvAll", [](PBaseSocket& s, char* buf) { s.recvAll(buf, 8); }},
};

class PBaseSocketClosed : public testing::TestWithParam<ClosedRow>
{
};

TEST_P(PBaseSocketClosed, ReadsThenRaisesConnectionClosed)
{
    LoopbackPair pair;
    pair.client.sendAll("abc", 3);
    pair.client.close();
    char buf[8] = {};
    std::string message;
    for (int call = 0; call < 2 && message.empty(); ++call)
        message = errorOf([&] { GetParam().receive(*pair.peer, buf); });
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(message, systemErrorText("Socket: connection closed", 0));
}

INSTANTIATE_TEST_SUITE_P(Calls, PBaseSocketClosed, testing::ValuesIn(closedRows),
                         [](const auto& info) { return std::string(info.param.name); });

std::atomic<int> signalsHandled{0};

TEST(PBaseSocketRecvAll, ASignalDuringTheWaitNeitherFailsNorLosesBytes)
{
    // A handler without SA_RESTART: the signal ends the waiting recv with EINTR.
    struct sigaction action = {}, previous = {};
    action.sa_handler = [](int) { ++signalsHandled; };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    signalsHandled = 0;

    LoopbackPair pair;
    // Waiting: the first bytes are there at once, so the wait is the second read's.
    pair.client.sendAll("abc", 3);
    std::atomic<pid_t> readerId{0};
    char buf[8] = {};
    std::string error;
    std::thread reader([&] {
        readerId = gettid();
        error = errorOf([&] { pair.peer->recvAll(buf, 8); });
    });
    while (readerId == 0)
        std::this_thread::yield();
    const long recvfromCall = 45;
    ASSERT_TRUE(waitUntilBlockedIn(getpid(), readerId, {recvfromCall}));
    pthread_kill(reader.native_handle(), SIGUSR2);
    while (signalsHandled == 0)
        std::this_thread::yield();
    pair.client.sendAll("defgh", 5);
    reader.join();
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");
}

TEST(PBaseSocketRecvTimeout, GivesZeroWhenNothingArrives)
{
    LoopbackPair pair;
    char buf[4];
    EXPECT_EQ(pair.peer->recvTimeout(buf, sizeof buf, 0), 0u);
    EXPECT_EQ(pair.peer->recvTimeout(buf, sizeof buf, 20), 0u);
}

TEST(PBaseSocketSend, PeerGoneRaisesWithoutSignal)
{
    LoopbackPair pair;
    pair.client.sendAll("unread", 6);
    pair.peer->close(); // unread data: the peer resets the connection
    std::vector<char> block(1 << 16, 'x');
    std::string message;
    for (int i = 0; i < 64 && message.empty(); ++i)
        message = errorOf([&] { pair.client.sendAll(block.data(), block.size()); });
    // Still running: a broken pipe is an error, never a signal.
    EXPECT_EQ(message.rfind("Error writing to socket: ", 0), 0u) << message;
}

TEST(PBaseSocketOptions, KeepAliveAndNoDelayAreSet)
{
    PBaseSocket socket;
    EXPECT_TRUE(socket.setKeepAlive());
    EXPECT_TRUE(socket.setNoDelay());
    int value = 0;
    socklen_t len = sizeof value;
    getsockopt(socket.getSocket(), SOL_SOCKET, SO_KEEPALIVE, &value, &len);
    EXPECT_EQ(value, 1);
    getsockopt(socket.getSocket(), IPPROTO_TCP, TCP_NODELAY, &value, &len);
    EXPECT_EQ(value, 1);
}

struct BufferRow
{
    const char* name;
    int side;
    int size;
    bool closedDescriptor;
    bool result;
    const char* line; // %d: the value the system reports afterwards; "" for no line
};

const BufferRow bufferRows[] = {
    {"SendSet", 1, 65536, false, true, ""},
    {"RecvSet", 0, 65536, false, true, ""},
    {"SendRaisedToTheMinimum", 1, 1, false, false,
     "PBaseSocket::setBuffer(send) getsockopt error 0, tried to set 1, result %d"},
    {"RecvRaisedToTheMinimum", 0, 1, false, false,
     "PBaseSocket::setBuffer(recv) getsockopt error 0, tried to set 1, result %d"},
    {"Refused", 1, 65536, true, false, "PBaseSocket::setBuffer(send) error -1, tried to set 65536"},
};

class PBaseSocketSetBuffer : public testing::TestWithParam<BufferRow>
{
protected:
    void TearDown() override { PLogDestroy(); }

    LogTestDir dir;
};

TEST_P(PBaseSocketSetBuffer, ReportsAndLogsWhatTheSystemDid)
{
    const BufferRow& row = GetParam();
    std::string path = dir.path("log");
    PLogInit(new PLogFile(path.c_str(), 0));
    PBaseSocket socket;
    int fd = row.closedDescriptor ? -1 : socket.getSocket();

    EXPECT_EQ(PBaseSocket::setBuffer(fd, row.size, row.side), row.result);

    int value = 0;
    socklen_t len = sizeof value;
    getsockopt(socket.getSocket(), SOL_SOCKET, row.side ? SO_SNDBUF : SO_RCVBUF, &value, &len);
    std::string log = readFile(path);
    if (*row.line) {
        EXPECT_NE(log.find(std::string(formatString(row.line, value).c_str()) + "\n"), std::string::npos) << log;
    }
    else {
        EXPECT_EQ(log.find("setBuffer"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PBaseSocketSetBuffer, testing::ValuesIn(bufferRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PBaseSocketDescriptor, CloseOnceAndHandOver)
{
    int kept;
    {
        PBaseSocket socket;
        kept = socket.releaseSocket();
        EXPECT_EQ(socket.getSocket(), -1);
    }
    EXPECT_NE(fcntl(kept, F_GETFD), -1); // the object did not close what it handed over
    {
        PBaseSocket socket;
        int fd = socket.getSocket();
        socket.close();
        socket.close();
        EXPECT_EQ(socket.getSocket(), -1);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    }
    close(kept);
}
}
