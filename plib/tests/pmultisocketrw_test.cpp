#include "plib/pmultisocketrw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pposix.h"
#include "plib/tests/psockettestutil.h"

namespace
{
// A poller over a vizu, fed with real sockets.
class MultiSocket : public testing::Test
{
protected:
    MultiSocket()
    {
        EXPECT_EQ(pipe2(vizu, O_NONBLOCK | O_CLOEXEC), 0);
        poller = std::make_unique<PMultiSocketRW>(vizu[0]);
    }

    ~MultiSocket() override
    {
        poller.reset();
        close(vizu[0]);
        close(vizu[1]);
    }

    // Hands the server side of a loopback connection to the poller; its client stays with the pair.
    int add(LoopbackPair& pair)
    {
        return poller->addSocket(pair.peer->releaseSocket());
    }

    void wake() { ASSERT_EQ(write(vizu[1], "", 1), 1); }

    int wait(int timeoutMs = -1)
    {
        slot = -1;
        return poller->wait(slot, timeoutMs);
    }

    int vizu[2] = {-1, -1};
    std::unique_ptr<PMultiSocketRW> poller;
    int slot = -1;
    char buf[64] = {};
};

struct RecvRow
{
    const char* name;
    bool anyData;
    size_t size;
    const char* waiting; // already there when the receive starts
    size_t atOnce;
    const char* later; // sent while the receive is pending
};

const RecvRow recvRows[] = {
    {"AnyDataTakesWhatIsWaiting", true, 10, "abc", 3, ""},
    {"AllWaitingCompletesAtOnce", false, 3, "abc", 3, ""},
    {"PartWaitingStaysPendingUntilAll", false, 10, "abc", 0, "defghij"},
    {"NothingWaitingCompletesOnAnyData", true, 10, "", 0, "abc"},
};

class MultiSocketRecv : public MultiSocket, public testing::WithParamInterface<RecvRow>
{
};

TEST_P(MultiSocketRecv, CompletesByItsRule)
{
    const RecvRow& row = GetParam();
    LoopbackPair pair;
    const int fd = pair.peer->getSocket();
    const int s = add(pair);
    std::string sent = row.waiting;
    if (!sent.empty()) {
        pair.client.sendAll(sent.data(), sent.size());
        ASSERT_EQ(waitReadable(fd, -1), 0);
    }

    EXPECT_EQ(poller->recv(s, buf, row.size, row.anyData), row.atOnce);
    if (row.atOnce == 0) {
        EXPECT_EQ(wait(0), PMultiSocketRW::waitTimeout);
        sent += row.later;
        pair.client.sendAll(row.later, strlen(row.later));
        EXPECT_EQ(wait(), PMultiSocketRW::waitRecv);
        EXPECT_EQ(slot, s);
    }
    EXPECT_EQ(poller->bytesReceived(s), sent.size());
    EXPECT_EQ(std::string(buf, sent.size()), sent);
}

INSTANTIATE_TEST_SUITE_P(Rows, MultiSocketRecv, testing::ValuesIn(recvRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A send too big for the socket's buffers: without anyProgress it completes when all went, with it
// as soon as some went.
class MultiSocketSend : public MultiSocket, public testing::WithParamInterface<bool>
{
};

TEST_P(MultiSocketSend, CompletesByItsRule)
{
    const bool anyProgress = GetParam();
    LoopbackPair pair;
    const int s = add(pair);
    std::vector<char> data(16 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);

    // With anyProgress every send completes at once until the socket is full.
    size_t offered = 0;
    for (size_t n; anyProgress && (n = poller->send(s, data.data() + offered, data.size() - offered, true)) > 0;)
        offered += n;
    EXPECT_EQ(poller->send(s, data.data() + offered, data.size() - offered, anyProgress), 0u);
    ASSERT_LT(poller->bytesSent(s), data.size() - offered);
    // Without anyProgress everything must arrive; with it, the peer only makes room.
    std::vector<char> got(anyProgress ? offered : data.size());
    std::thread reader([&] { pair.client.recvAll(got.data(), got.size()); });

    EXPECT_EQ(wait(), PMultiSocketRW::waitSend);
    EXPECT_EQ(slot, s);
    if (anyProgress) {
        EXPECT_GT(poller->bytesSent(s), 0u);
    }
    else {
        EXPECT_EQ(poller->bytesSent(s), data.size());
    }
    reader.join();
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
}

INSTANTIATE_TEST_SUITE_P(Modes, MultiSocketSend, testing::Bool(),
                         [](const auto& info) { return info.param ? "AnyProgress" : "AllOrNothing"; });

TEST_F(MultiSocket, EmptyTransfersCompleteAtOnce)
{
    LoopbackPair pair;
    const int s = add(pair);
    EXPECT_EQ(poller->send(s, "", 0, false), 0u);
    EXPECT_EQ(poller->recv(s, buf, 0, false), 0u);
    EXPECT_EQ(wait(0), PMultiSocketRW::waitTimeout); // nothing pending, nothing failed
}

TEST_F(MultiSocket, WakeUpComesBeforeReadySockets)
{
    LoopbackPair pair;
    const int fd = pair.peer->getSocket();
    const int s = add(pair);
    EXPECT_EQ(poller->recv(s, buf, 4, false), 0u);
    pair.client.sendAll("data", 4);
    ASSERT_EQ(waitReadable(fd, -1), 0);
    wake();

    EXPECT_EQ(wait(), PMultiSocketRW::waitWoken);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(wait(), PMultiSocketRW::waitRecv);
    EXPECT_EQ(slot, s);
    EXPECT_EQ(std::string(buf, 4), "data");
    // The wake-up byte is its owner's to drain: until then every poll sees it.
    EXPECT_EQ(wait(0), PMultiSocketRW::waitWoken);
}

TEST_F(MultiSocket, IdleWaitTimesOut)
{
    LoopbackPair pair;
    EXPECT_EQ(poller->recv(add(pair), buf, 4, false), 0u);
    EXPECT_EQ(wait(0), PMultiSocketRW::waitTimeout);
    EXPECT_EQ(wait(20), PMultiSocketRW::waitTimeout);
}

struct FailRow
{
    const char* name;
    void (*fail)(PMultiSocketRW& poller, int slot, PBaseSocket& client, char* buf);
    const char* where;
    int errNo;          // the text is the system's text of this number when text is null
    const char* text;
    int code;
};

const FailRow failRows[] = {
    {"PeerClosedDuringRecv",
     [](PMultiSocketRW& p, int s, PBaseSocket& client, char* buf) {
         EXPECT_EQ(p.recv(s, buf, 4, false), 0u);
         client.close();
     },
     "recv", 0, "Connection closed by peer", 0},
    {"Forced", [](PMultiSocketRW& p, int s, PBaseSocket&, char*) { p.forceSlotFailure(s, "Handshake timeout expired", 0xF002); },
     "forceSlotFailure", 0, "Handshake timeout expired", 0xF002},
    {"CallersErrno", [](PMultiSocketRW& p, int s, PBaseSocket&, char*) { p.setSlotErrno(s, "connect", ECONNREFUSED); },
     "connect", ECONNREFUSED, nullptr, ECONNREFUSED},
    {"CallersError", [](PMultiSocketRW& p, int s, PBaseSocket&, char*) { p.setSlotError(s, "guard", "bad peer", 7); },
     "guard", 0, "bad peer", 7},
};

class MultiSocketFailure : public MultiSocket, public testing::WithParamInterface<FailRow>
{
};

TEST_P(MultiSocketFailure, IsReportedFirstAndUntilRemoved)
{
    const FailRow& row = GetParam();
    LoopbackPair failing, healthy;
    const int bad = add(failing);
    const int good = add(healthy);
    char goodBuf[4];
    EXPECT_EQ(poller->recv(good, goodBuf, 4, false), 0u);
    healthy.client.sendAll("fine", 4);
    row.fail(*poller, bad, failing.client, buf);

    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(wait(), PMultiSocketRW::waitFailed);
        EXPECT_EQ(slot, bad);
    }
    PString text;
    if (!row.text)
        PSystemError::errnoText(text, row.errNo);
    EXPECT_STREQ(poller->errWhere(bad), row.where);
    EXPECT_STREQ(poller->errText(bad), row.text ? row.text : text.c_str());
    EXPECT_EQ(poller->errCode(bad), row.code);

    // The first failure stays; transfers on a failed slot do nothing.
    poller->forceSlotFailure(bad, "later", 1);
    EXPECT_STREQ(poller->errWhere(bad), row.where);
    EXPECT_EQ(poller->errCode(bad), row.code);
    EXPECT_EQ(poller->recv(bad, buf, 4, true), 0u);
    EXPECT_EQ(poller->send(bad, "x", 1, true), 0u);

    poller->removeSocket(bad);
    EXPECT_EQ(wait(), PMultiSocketRW::waitRecv);
    EXPECT_EQ(slot, good);
    EXPECT_EQ(wait(0), PMultiSocketRW::waitTimeout);
}

INSTANTIATE_TEST_SUITE_P(Rows, MultiSocketFailure, testing::ValuesIn(failRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A unix peer that writes and hangs up: its last bytes reach a pending receive before the slot fails.
struct HangUpRow
{
    const char* name;
    size_t size; // 0: no receive pending
    int outcome;
    const char* where;
    const char* text;
};

const HangUpRow hangUpRows[] = {
    {"ShortReceiveGetsTheBytesThenTheEnd", 10, PMultiSocketRW::waitFailed, "recv", "Connection closed by peer"},
    {"ReceiveOfAllCompletes", 5, PMultiSocketRW::waitRecv, "", ""},
    {"NoReceivePending", 0, PMultiSocketRW::waitFailed, "POLLHUP", "Connection closed"},
};

class MultiSocketHangUp : public MultiSocket, public testing::WithParamInterface<HangUpRow>
{
};

TEST_P(MultiSocketHangUp, DeliversTheLastBytesFirst)
{
    const HangUpRow& row = GetParam();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int s = poller->addSocket(pair[0]);
    if (row.size) {
        EXPECT_EQ(poller->recv(s, buf, row.size, false), 0u);
    }
    ASSERT_EQ(write(pair[1], "hello", 5), 5);
    close(pair[1]);

    EXPECT_EQ(wait(), row.outcome);
    EXPECT_EQ(slot, s);
    EXPECT_STREQ(poller->errWhere(s), row.where);
    EXPECT_STREQ(poller->errText(s), row.text);
    if (row.size) {
        EXPECT_EQ(poller->bytesReceived(s), 5u);
        EXPECT_EQ(std::string(buf, 5), "hello");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MultiSocketHangUp, testing::ValuesIn(hangUpRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiSocket, PeerGoneDuringPendingSendFails)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.peer->setSendBuffer(4096));
    ASSERT_TRUE(pair.client.setRecvBuffer(4096));
    const int s = add(pair);
    std::vector<char> data(1 << 20, 'x');
    EXPECT_EQ(poller->send(s, data.data(), data.size(), false), 0u);
    pair.client.close(); // unread data: the peer resets the connection

    EXPECT_EQ(wait(), PMultiSocketRW::waitFailed);
    EXPECT_EQ(slot, s);
    EXPECT_STREQ(poller->errWhere(s), "POLLERR");
}

TEST_F(MultiSocket, SendResultComesBeforeReceiveOfTheSameSlot)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_TRUE(PBaseSocket::setBuffer(pair[0], 4096, 1));
    const int s = poller->addSocket(pair[0]);
    std::vector<char> data(1 << 20, 'x');
    const size_t first = poller->send(s, data.data(), data.size(), true);
    ASSERT_GT(first, 0u);
    EXPECT_EQ(poller->send(s, data.data() + first, data.size() - first, true), 0u);
    EXPECT_EQ(poller->recv(s, buf, 1, false), 0u);

    // The peer makes room and answers: both directions are ready in one poll.
    std::vector<char> drained(first);
    for (size_t got = 0; got < first;) {
        ssize_t n = read(pair[1], drained.data() + got, first - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    ASSERT_EQ(write(pair[1], "y", 1), 1);

    EXPECT_EQ(wait(), PMultiSocketRW::waitSend);
    EXPECT_EQ(slot, s);
    EXPECT_EQ(wait(), PMultiSocketRW::waitRecv);
    EXPECT_EQ(slot, s);
    EXPECT_EQ(buf[0], 'y');
    close(pair[1]);
}

TEST_F(MultiSocket, SlotsAreReusedLowestFirstAndA32ndIsRefused)
{
    std::vector<int> fds;
    for (int i = 1; i < PMultiSocketRW::maxSlots; ++i) {
        fds.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(poller->addSocket(fds.back()), i);
    }
    int extra = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(errorOf([&] { poller->addSocket(extra); }), "PMultiSocketRW: all 31 socket slots are in use");
    EXPECT_NE(fcntl(extra, F_GETFD), -1); // still the caller's, in its own mode
    EXPECT_EQ(fcntl(extra, F_GETFL) & O_NONBLOCK, 0);

    poller->removeSocket(31);
    EXPECT_EQ(fcntl(fds[30], F_GETFD), -1);
    poller->removeSocket(5);
    EXPECT_EQ(poller->addDescriptor(extra), 5); // the hole first
    int top = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(poller->addSocket(top), 31);
}

TEST_F(MultiSocket, OnlyAddSocketMakesTheDescriptorNonBlocking)
{
    int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    poller->addSocket(a);
    poller->addDescriptor(b);
    EXPECT_NE(fcntl(a, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(fcntl(b, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(MultiSocket, RemoveAllAndDestructionCloseTheSocketsOnly)
{
    int a = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int b = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    poller->addSocket(a);
    poller->removeAll();
    EXPECT_EQ(fcntl(a, F_GETFD), -1);
    EXPECT_THROW(wait(0), PAssert); // must be constructed again

    poller = std::make_unique<PMultiSocketRW>(vizu[0]);
    poller->addSocket(b);
    poller.reset();
    EXPECT_EQ(fcntl(b, F_GETFD), -1);
    EXPECT_NE(fcntl(vizu[0], F_GETFD), -1);
}

TEST(MultiSocketVizu, ErrorOnTheWakeUpDescriptorRaises)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    PMultiSocketRW poller(fds[0]); // closed: the poll reports it invalid
    int slot;
    EXPECT_EQ(errorOf([&] { poller.wait(slot, 0); }), "vizu failed: POLLERR");
    close(fds[1]);
}

TEST_F(MultiSocket, SlotOutsideTheRangeFailsAnAssertion)
{
    EXPECT_THROW(poller->recv(0, buf, 1, true), PAssert);
    EXPECT_THROW(poller->send(PMultiSocketRW::maxSlots, "x", 1, true), PAssert);
    EXPECT_THROW(poller->recv(3, buf, 1, true), PAssert); // not in use
}
}
