#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/pcriticalsection.h"
#include "plib/plogfile.h"
#include "plib/tests/perrortestutil.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/stream0protocolhandler.h"
#include "rovazuz2a/tests/stream0testlink.h"

namespace
{

std::string be16(uint16_t v)
{
    return std::string{char(v >> 8), char(v)};
}

std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    stream0PutU32(s, 0, v);
    return s;
}

// A keep-alive block of a request (from the server role) or its echo.
std::string keepAliveBlock(uint8_t sequence, uint8_t role, uint32_t tick)
{
    return be16(9) + "\xC2" + std::string{char(sequence), char(role)} + be32(tick);
}

// A whole message in one block of protocol 3.
std::string dataBlock(const std::string& body)
{
    return be16(uint16_t(3 + 4 + body.size())) + "\xC1" + std::string("\x01\x00\x00\x07", 4) + body;
}

TEST(Stream0KeepAlive, TheClientEchoesARequestUnchanged)
{
    PFakeClock clock;
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000, 5000, 30000));
    const std::string request = keepAliveBlock(7, 1, 0x01020304);
    pair.peer->write(request);
    EXPECT_EQ(pair.collect(request.size()), request);
}

// A server handler probing a raw client with protocol 3.
class Stream0KeepAliveServer : public ::testing::Test
{
protected:
    void start(uint32_t interval, uint32_t timeout, bool strict = false)
    {
        Stream0ProtocolHandlerBase& h = handler();
        h.setKeepAlive(interval, timeout, strict);
        ASSERT_TRUE(h.setFrameSize(1000));
        pair.end->init();
        pair.peer->write(std::string("\x03\x03", 2) + be32(0) + be32(0) + be32(1000) + be32(0) + '\0' +
                         std::string(23, '\0'));
        ASSERT_TRUE(pair.drive([&] { return pair.end->started; }));
        ASSERT_EQ(pair.peer->read(42).size(), 42u);
    }
    Stream0ProtocolHandlerBase& handler() { return *pair.end->handler; }
    // Lets a request go out (due after the interval, sent by the next tick) and returns it.
    std::string probe(uint32_t afterMs)
    {
        uint32_t late = 0;
        const size_t before = pair.end->socket.sent.size();
        clock.advanceMs(afterMs);
        EXPECT_TRUE(handler().keepAlive_new(late));
        EXPECT_TRUE(handler().keepAlive_new(late));
        const std::string sent = pair.end->socket.sent.substr(before);
        EXPECT_EQ(pair.peer->read(sent.size()), sent);
        return sent;
    }
    // The client's echo of a request, read by the server.
    void answer(const std::string& request)
    {
        const int before = handler().getHistoryIndex();
        pair.peer->write(request);
        ASSERT_TRUE(pair.drive([&] { return handler().getHistoryIndex() != before; }));
    }

    PFakeClock clock;
    Stream0RawPair pair{true};
};

TEST_F(Stream0KeepAliveServer, RequestsLeaveAfterTheIntervalAndEchoesGiveTheRoundTrip)
{
    start(5000, 30000);
    const std::string request = probe(5000);
    ASSERT_EQ(request.size(), 9u);
    EXPECT_EQ(request.substr(0, 5), be16(9) + "\xC2" + std::string("\x00\x01", 2));
    EXPECT_EQ(handler().getHistoryIndex(), 0);
    clock.advanceMs(300);
    answer(request);
    EXPECT_EQ(handler().getLastRoundTrip(), 300u);
    EXPECT_EQ(handler().getAverageRoundTrip(), 300u);
    EXPECT_EQ(handler().getHistoryIndex(), -1);

    EXPECT_EQ(probe(4690).size(), 0u) << "not due before the interval";
    const std::string second = probe(10);
    EXPECT_EQ(second[3], 1) << "the sequence counts";
    clock.advanceMs(100);
    answer(second);
    EXPECT_EQ(handler().getAverageRoundTrip(), 200u);
}

// A forced request before the handshake is done is only noted; once connected it goes out at once,
// and its answer is reported to the routing table as service 2 without a body.
TEST_F(Stream0KeepAliveServer, AForcedRequestGoesOutAtOnceAndItsAnswerIsReported)
{
    Stream0RawPair early(true);
    early.end->init();
    EXPECT_TRUE(early.end->handler->serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_FORCE_KEEP_ALIVE, nullptr));
    EXPECT_EQ(early.end->handler->getHistoryIndex(), -1);
    EXPECT_EQ(early.end->socket.sent, "");

    start(0, 0);
    const size_t before = pair.end->socket.sent.size();
    EXPECT_TRUE(handler().serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_FORCE_KEEP_ALIVE, nullptr));
    const std::string request = pair.end->socket.sent.substr(before);
    ASSERT_EQ(request.size(), 9u);
    EXPECT_EQ(request.substr(0, 5), be16(9) + "\xC2" + std::string("\x00\x01", 2));
    EXPECT_EQ(pair.peer->read(9), request);
    EXPECT_TRUE(pair.end->record.services.empty());
    clock.advanceMs(40);
    answer(request);
    EXPECT_EQ(handler().getLastRoundTrip(), 40u);
    ASSERT_EQ(pair.end->record.services.size(), 1u);
    EXPECT_EQ(pair.end->record.services[0], (std::pair<uint32_t, int>{2, -1}));
}

struct BadAckCase
{
    const char* name;
    bool sendFirst;
    uint8_t role;
    uint32_t tickOffset;
    const char* error;
};

class Stream0BadAck : public Stream0KeepAliveServer, public ::testing::WithParamInterface<BadAckCase>
{
};

TEST_P(Stream0BadAck, IsRefused)
{
    const BadAckCase& c = GetParam();
    start(5000, 30000);
    uint32_t tick = 0;
    if (c.sendFirst)
        tick = stream0GetU32(probe(5000), 5);
    pair.peer->write(keepAliveBlock(0, c.role, tick + c.tickOffset));
    EXPECT_EQ(errorOf([&] { pair.drive([] { return false; }); }), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream0BadAck,
    ::testing::Values(BadAckCase{"FromTheClientRole", true, 0, 0, "Stream0ProtocolHandler: Invalid keepalive header"},
                      BadAckCase{"NothingOutstanding", false, 1, 0,
                                 "Stream0ProtocolHandler: Unexpected keepalive acknowledge"},
                      BadAckCase{"AnotherTick", true, 1, 10, "Stream0ProtocolHandler: Invalid keepalive acknowledge"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stream0KeepAliveServer, SixtyUnansweredRequestsEndTheConnection)
{
    start(5000, 0);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(probe(5000).size(), 9u) << i;
    EXPECT_EQ(handler().getHistoryIndex(), 59);
    uint32_t late = 0;
    clock.advanceMs(5000);
    EXPECT_TRUE(handler().keepAlive_new(late));
    _CommMsg msg = stream0Msg(1, 1, "x");
    EXPECT_EQ(errorOf([&] { handler()._writeMsg(0, 0, msg); }),
              "Stream0ProtocolHandler: keepalive timeout exceeds limits");
    EXPECT_FALSE(handler().keepAlive_new(late));
}

struct SlowCase
{
    const char* name;
    uint32_t roundTrip;
    bool recovers;
};

class Stream0Slow : public Stream0KeepAliveServer, public ::testing::WithParamInterface<SlowCase>
{
};

TEST_P(Stream0Slow, ALateAnswerTurnsTheLinkSlowUntilATripOf2000)
{
    start(5000, 30000);
    ASSERT_TRUE(handler().serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY, nullptr));
    std::vector<std::pair<uint32_t, int>> expected = {{3, 100}};
    EXPECT_EQ(pair.end->record.services, expected);
    const std::string first = probe(5000);
    uint32_t late = 0;
    clock.advanceMs(2500);
    EXPECT_TRUE(handler().keepAlive_new(late));
    expected.push_back({3, 110});
    EXPECT_EQ(pair.end->record.services, expected);
    EXPECT_EQ(handler().getSlowCount(), 1u);
    answer(first); // a trip of 2500 keeps it slow
    EXPECT_EQ(pair.end->record.services, expected);

    const std::string second = probe(5000);
    clock.advanceMs(GetParam().roundTrip);
    answer(second);
    if (GetParam().recovers)
        expected.push_back({3, 111});
    EXPECT_EQ(pair.end->record.services, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0Slow,
                         ::testing::Values(SlowCase{"Trip2000Recovers", 2000, true},
                                           SlowCase{"LongerTripStaysSlow", 2010, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ServerTimeoutCase
{
    const char* name;
    bool strict;
    bool dataFlows;
    bool alive;
};

class Stream0ServerTimeout : public Stream0KeepAliveServer, public ::testing::WithParamInterface<ServerTimeoutCase>
{
};

TEST_P(Stream0ServerTimeout, AnUnansweredRequestExpiresUnlessDataStillFlows)
{
    const ServerTimeoutCase& c = GetParam();
    start(5000, 30000, c.strict);
    ASSERT_EQ(probe(5000).size(), 9u);
    clock.advanceMs(29000);
    if (c.dataFlows) {
        pair.peer->write(dataBlock("data"));
        ASSERT_TRUE(pair.drive([&] { return pair.end->record.messages.size() == 1; }));
    }
    clock.advanceMs(1010);
    uint32_t late = 0;
    EXPECT_EQ(handler().keepAlive_new(late), c.alive);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0ServerTimeout,
                         ::testing::Values(ServerTimeoutCase{"SilentClient", false, false, false},
                                           ServerTimeoutCase{"DataStillFlows", false, true, true},
                                           ServerTimeoutCase{"StrictTimeOut", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream0KeepAlive, ClientLatenessAndQualityFollowTheSilence)
{
    PFakeClock clock;
    Stream0RawPair pair(false);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    h.setKeepAliveAllowance(1000);
    ASSERT_TRUE(pair.connectClient(3, 1000, 5000, 30000));
    ASSERT_TRUE(h.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUALITY, nullptr));
    struct Row
    {
        uint32_t silence;
        uint32_t late;
        int quality;
    };
    const Row rows[] = {{6000, 0, 10000}, {7000, 1000, 10000}, {18500, 12500, 5000}, {30000, 24000, 0}};
    uint32_t now = 0;
    for (const Row& r : rows) {
        clock.advanceMs(r.silence - now);
        now = r.silence;
        uint32_t late = 99;
        EXPECT_TRUE(h.keepAlive_new(late)) << r.silence;
        EXPECT_EQ(late, r.late) << r.silence;
        EXPECT_EQ(h.getQuality(), r.quality) << r.silence;
    }
    std::vector<std::pair<uint32_t, int>> reports = {{3, 100}, {3, 50}, {3, 0}};
    EXPECT_EQ(pair.end->record.services, reports);

    // A rise moves 1% of the gap a second.
    const std::string request = keepAliveBlock(1, 1, 0);
    pair.peer->write(request);
    EXPECT_EQ(pair.collect(request.size()), request);
    clock.advanceMs(1000);
    uint32_t late = 0;
    EXPECT_TRUE(h.keepAlive_new(late));
    EXPECT_EQ(h.getQuality(), 100);

    clock.advanceMs(29010);
    EXPECT_FALSE(h.keepAlive_new(late));
}

struct LimitCase
{
    const char* name;
    uint32_t maxSize;
    uint32_t maxRate;
    int messages;
    size_t body;
    const char* error;
    bool debug = false;      // an exceeded limit is only logged
    std::string before = ""; // raw blocks ahead of the messages
    size_t beforeMessages = 0;
};

// A keep-alive request and a message of two blocks: three blocks for the rate.
const std::string threeBlocks = keepAliveBlock(1, 1, 0) + be16(3 + 4 + 4 + 2) + "\x81" + be32(8) +
                                std::string("\x01\x00\x00\x07", 4) + "ab" + be16(3 + 1 + 2) + "\x41\x01" + "cd";

class Stream0Limit : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(Stream0Limit, FiresWithItsText)
{
    const LimitCase& c = GetParam();
    PFakeClock clock;
    Stream0RawPair pair(false);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    h.setMaxMessageSize(c.maxSize, c.debug);
    h.setMaxMessageRate(c.maxRate, 1000, c.debug);
    ASSERT_TRUE(pair.connectClient(3, 2000));
    std::string wire = c.before;
    for (int i = 0; i < c.messages; ++i)
        wire += dataBlock(std::string(c.body, 'x'));
    pair.peer->write(wire);
    const size_t want = size_t(c.messages) + c.beforeMessages;
    EXPECT_EQ(errorOf([&] { pair.drive([&] { return pair.end->record.messages.size() == want; }); }), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream0Limit,
    ::testing::Values(LimitCase{"SizeAtTheLimit", 1000, 0, 1, 996, ""},
                      LimitCase{"SizeAboveTheLimit", 1000, 0, 1, 997,
                                "Stream0ProtocolHandler: Message size exceeds limit 1000, msg size = 1001"},
                      LimitCase{"RateAtTheLimit", 0, 100, 100, 1, ""},
                      LimitCase{"RateAboveTheLimit", 0, 100, 101, 1,
                                "Stream0ProtocolHandler: Message rate exceeds limit 100 per 1000 ms: 101 messages in "
                                "0 ms"},
                      LimitCase{"SizeAboveTheLimitOnlyLoggedInDebug", 1000, 0, 1, 997, "", true},
                      LimitCase{"RateAboveTheLimitOnlyLoggedInDebug", 0, 100, 250, 1, "", true},
                      LimitCase{"RateCountsKeepAlivesAndEveryBlock", 0, 100, 97, 1, "", false, threeBlocks, 1},
                      LimitCase{"RateCountsKeepAlivesAndEveryBlockAboveTheLimit", 0, 100, 98, 1,
                                "Stream0ProtocolHandler: Message rate exceeds limit 100 per 1000 ms: 101 messages in "
                                "0 ms",
                                false, threeBlocks, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A client handler that writes its lines to a log file of its own.
class Stream0Statistics : public ::testing::Test
{
protected:
    Stream0Statistics() { handler().setLog(&log, &mutex); }
    Stream0ProtocolHandlerBase& handler() { return *pair.end->handler; }
    std::string logText() const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    PFakeClock clock;
    LogTestDir dir;
    const std::string path = dir.path("traffic.log");
    PLogFile log{path.c_str(), 0};
    PCriticalSection mutex;
    Stream0RawPair pair{false};
};

TEST_F(Stream0Statistics, LinesCarryTheConnectionsPrefixAndTheMinutesCounts)
{
    Stream0ProtocolHandlerBase& h = handler();
    ASSERT_TRUE(pair.connectClient(3, 1000));
    CommMsgBody connecting;
    connecting.composeINT32(7).composeString("host");
    EXPECT_TRUE(h.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_CONNECTING, &connecting));
    EXPECT_EQ(errorOf([&] { h.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_CONNECTING, nullptr); }),
              "Body");
    _CommMsg msg = stream0Msg(1, 7, "hello");
    h._writeMsg(0, 0, msg);
    clock.advanceMs(60000);
    h.printStatistics(false);
    clock.advanceMs(10);
    h.printStatistics(false);
    CommMsgBody queue;
    EXPECT_TRUE(h.serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_QUEUE_STATISTICS, &queue));
    int32_t length = -1, time = -1;
    CommMsgParser(queue).parseINT32(length).parseINT32(time);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(time, 0);

    const std::string log = logText();
    EXPECT_NE(log.find("-host-7- client connecting: protocol 3(ne), BlockSize 1000, Compression 0, keepAlives - "
                       "0(0), muxEnabled = no"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("-host-7-Received packets(bytes) 0(42), sent 1(54), keepalive 0, read inactivity 0, write "
                       "inactivity 0, queue 0, time in queue 0\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Received packets", log.find("Received packets") + 1), std::string::npos)
        << "one line a minute";
}

// A client whose keep-alive interval came from the server writes its line only when the timer call
// forces it; the timer call appends the lateness to its body.
TEST_F(Stream0Statistics, AClientWithKeepAlivesWritesItsLineOnlyWhenForced)
{
    ASSERT_TRUE(pair.connectClient(3, 1000, 5000, 0));
    clock.advanceMs(60010);
    handler().printStatistics(false);
    for (uint8_t force : {0, 1}) {
        CommMsgBody timer;
        timer.composeBYTE(force);
        EXPECT_TRUE(handler().serviceCall(Stream0ProtocolHandlerBase::_SERVICE_REQUEST_TIMER, &timer));
        uint8_t flag = 9;
        int32_t late = -1;
        CommMsgParser(timer).parseBYTE(flag).parseINT32(late);
        EXPECT_EQ(late, 0);
    }
    const std::string log = logText();
    const size_t line = log.find("Received packets(bytes) 0(42), sent 0(42), keepalive 0");
    EXPECT_NE(line, std::string::npos) << log;
    EXPECT_EQ(log.find("Received packets", line + 1), std::string::npos) << "only the forced line";
}

} // namespace
