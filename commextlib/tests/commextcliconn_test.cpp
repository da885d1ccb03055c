#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/commextcliconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commrequesttest.h"

namespace
{
// What the test's requests saw: "<text> -> <reply text>" and how many messages had been posted then.
struct Replies
{
    std::vector<std::string> lines;
    std::vector<size_t> postedAtReply;
};

class TestRequest : public CommExtCliRequest
{
public:
    // body: STRING text, taken over.
    TestRequest(Replies& replies_, CliConnTestInterface& inter_, uint32_t msgId, const char* text, CommMsgBody& body)
        : CommExtCliRequest(msgId, body), replies(replies_), inter(inter_), name(text)
    {
    }
    void processReply(uint32_t, const CommMsgBody& body) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        replies.lines.push_back(name + " -> " + text);
        replies.postedAtReply.push_back(inter.posted.size());
    }

private:
    Replies& replies;
    CliConnTestInterface& inter;
    std::string name;
};

class TestPool : public CommExtCliConnPool
{
public:
    using CommExtCliConnPool::CommExtCliConnPool;
    const char* name() const override { return "TestPool"; }
    void onAvailable() override { events.push_back("available"); }
    void onUnavailable() override { events.push_back("unavailable"); }
    std::vector<std::string> events;
};

class CommExtCliConnPoolTest : public CliConnPoolFixture
{
protected:
    void SetUp() override { physicalConnect(); }

    // A connection of the pool to srv/obj/kind, up and running.
    CommExtProxyCliConn& addUp(int limit = 0)
    {
        proxies.addConnection("srv", "obj", "kind", limit);
        CommExtProxyCliConn& conn = proxies.connectionAt(proxies.connectionCount() - 1);
        expectConnectRequest(conn);
        bringUp(conn);
        return conn;
    }
    void bringUp(CommExtProxyCliConn& conn)
    {
        grant(conn);
        guardGranted(conn);
        EXPECT_TRUE(conn.isAvailable());
    }
    void send(const char* text, uint32_t msgId = 7)
    {
        CommMsgBody body;
        body.composeString(text);
        proxies.sendRequest(new TestRequest(replies, inter, msgId, text, body));
    }
    PostedRequest takePosted() { return parsePostedRequest(inter.take()); }
    void reply(CommExtProxyCliConn& conn, uint32_t requestId, const char* text)
    {
        EXPECT_TRUE(feed(serverUserMsg(conn, serverPeer, 8, requestBody(requestId, text))));
    }
    void closeByServer(CommExtProxyCliConn& conn)
    {
        CommMsgBody more;
        more.composeUINT16(3).composeString("gone");
        EXPECT_TRUE(feed(serverMsg(_COMM_MSGTYPE_CONNECT_SERVER_DISCONNECT,
                                   {conn.getThisId(), serverPeer, conn.getSessionId()}, std::move(more))));
    }
    void setLimit(int limit)
    {
        PIniFile::Section section;
        section.setValue("MaxOutstanding", std::to_string(limit).c_str());
        proxies.dynamicInit(&section);
        EXPECT_EQ(proxies.getMaxOutstanding(), limit);
    }

    CommClientNullGuardFactory factory;
    TestPool proxies{pool, factory};
    Replies replies;
};

TEST_F(CommExtCliConnPoolTest, ARequestGoesToTheLeastLoadedConnectionTheEarlierOnATie)
{
    setLimit(3);
    CommExtProxyCliConn& first = addUp();
    CommExtProxyCliConn& second = addUp();
    inter.posted.clear();
    send("r1"); // 0 and 0: the first
    send("r2"); // 1 and 0: the second
    send("r3"); // 1 and 1: the first
    send("r4"); // 2 and 1: the second
    EXPECT_EQ(first.outstandingCount(), 2);
    EXPECT_EQ(second.outstandingCount(), 2);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        _CommMsg msg = inter.take();
        const uint32_t thisId = leadingIds(msg, 2)[1];
        order.push_back(parsePostedRequest(msg).text + (thisId == first.getThisId() ? "@first" : "@second"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"r1@first", "r2@second", "r3@first", "r4@second"}));
}

TEST_F(CommExtCliConnPoolTest, AQueuedRequestIsSentBeforeTheReplyIsProcessed)
{
    setLimit(1);
    CommExtProxyCliConn& conn = addUp();
    inter.posted.clear();
    send("first");
    send("second");
    EXPECT_EQ(proxies.queuedCount(), 1u);
    const PostedRequest sent = takePosted();
    EXPECT_EQ(sent.text, "first");
    reply(conn, sent.requestId, "done");
    EXPECT_EQ(replies.lines, (std::vector<std::string>{"first -> done"}));
    EXPECT_EQ(replies.postedAtReply, (std::vector<size_t>{1}));
    EXPECT_EQ(takePosted().text, "second");
    EXPECT_EQ(proxies.queuedCount(), 0u);
}

TEST_F(CommExtCliConnPoolTest, AClosingConnectionsRequestsMoveInOrderWithNewIdsTheRestQueued)
{
    setLimit(3);
    CommExtProxyCliConn& closing = addUp();
    inter.posted.clear();
    send("a");
    send("b");
    send("c");
    std::vector<uint32_t> oldIds;
    for (int i = 0; i < 3; ++i)
        oldIds.push_back(takePosted().requestId);
    proxies.addConnection("srv", "obj", "kind", 0);
    CommExtProxyCliConn& other = proxies.connectionAt(1);
    expectConnectRequest(other);
    bringUp(other);
    send("d");
    EXPECT_EQ(takePosted().text, "d");

    closeByServer(closing);
    EXPECT_TRUE(log.has("TestPool closed: server='srv/obj/kind', (3) gone"));
    const PostedRequest a = takePosted();
    const PostedRequest b = takePosted();
    EXPECT_EQ(a.text, "a");
    EXPECT_EQ(b.text, "b");
    EXPECT_NE(a.requestId, oldIds[0]);
    EXPECT_NE(b.requestId, oldIds[1]);
    EXPECT_TRUE(inter.posted.empty());
    EXPECT_EQ(other.outstandingCount(), 3);
    EXPECT_EQ(proxies.queuedCount(), 1u);

    reply(other, a.requestId, "ok");
    EXPECT_EQ(takePosted().text, "c");
    EXPECT_EQ(replies.lines, (std::vector<std::string>{"a -> ok"}));
}

TEST_F(CommExtCliConnPoolTest, UnknownAndZeroReplyIdsAreDropped)
{
    CommExtProxyCliConn& conn = addUp();
    inter.posted.clear();
    send("x");
    const PostedRequest sent = takePosted();
    reply(conn, 0, "broadcast answer");
    reply(conn, sent.requestId + 1, "stray");
    EXPECT_TRUE(log.has(formatLine("CommExtProxyCliConn: unexpected msg with requestId=%08X (msgId=%08X) - ignored",
                                   sent.requestId + 1, 8)));
    EXPECT_TRUE(replies.lines.empty());
    EXPECT_EQ(conn.outstandingCount(), 1);
}

TEST_F(CommExtCliConnPoolTest, BroadcastGoesToEveryAvailableConnectionWithRequestIdZero)
{
    addUp();
    addUp();
    inter.posted.clear();
    CommMsgBody body;
    body.composeString("all");
    proxies.broadcast(9, body);
    EXPECT_EQ(takePosted(), (PostedRequest{9, 0, "all"}));
    EXPECT_EQ(takePosted(), (PostedRequest{9, 0, "all"}));
}

TEST_F(CommExtCliConnPoolTest, AvailabilityIsReportedOnceEachWay)
{
    CommExtProxyCliConn& first = addUp();
    CommExtProxyCliConn& second = addUp();
    closeByServer(first);
    closeByServer(second);
    EXPECT_EQ(proxies.events, (std::vector<std::string>{"available", "unavailable"}));
}

struct ConnectCase
{
    const char* name;
    const char* value;
    bool valid;
    const char* server;
    const char* object;
    const char* type;
};

class CommExtCliConnPoolConnectTest : public CommExtCliConnPoolTest, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(CommExtCliConnPoolConnectTest, TheConnectValueNamesServerObjectAndType)
{
    const ConnectCase& c = GetParam();
    PIniFile::Section section;
    section.items.emplace_back("connect", c.value);
    proxies.dynamicInit(&section);
    if (!c.valid) {
        EXPECT_EQ(proxies.connectionCount(), 0);
        EXPECT_TRUE(log.has(std::string(c.value) + " - invalid format"));
        return;
    }
    ASSERT_EQ(proxies.connectionCount(), 1);
    EXPECT_STREQ(proxies.connectionAt(0).getServer(), c.server);
    EXPECT_STREQ(proxies.connectionAt(0).getServerObject(), c.object);
    EXPECT_STREQ(proxies.connectionAt(0).getConnType(), c.type);
    EXPECT_TRUE(log.has(formatLine("%s: server=%s, object=%s, type=%s", c.value, c.server, c.object, c.type)));
}

INSTANTIATE_TEST_SUITE_P(Values, CommExtCliConnPoolConnectTest,
                         ::testing::Values(ConnectCase{"ThreeWords", "srv/obj/kind", true, "srv", "obj", "kind"},
                                           ConnectCase{"TwoWords", "srv/obj", true, "srv", "obj", ""},
                                           ConnectCase{"SlashesInType", "srv/obj/a/b", true, "srv", "obj", "a/b"},
                                           ConnectCase{"NoSlash", "srvobj", false, "", "", ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CommExtCliConnPoolTest, DynamicInitTwiceCreatesAndDeletesNothing)
{
    PIniFile::Section section;
    section.items.emplace_back("connect", "srv/obj/kind");
    section.items.emplace_back("connect", "srv2/obj2");
    section.items.emplace_back("Connect", "ignored/because/of/case");
    proxies.dynamicInit(&section);
    ASSERT_EQ(proxies.connectionCount(), 2);
    CommExtProxyCliConn* before[] = {&proxies.connectionAt(0), &proxies.connectionAt(1)};
    proxies.dynamicInit(&section);
    ASSERT_EQ(proxies.connectionCount(), 2);
    EXPECT_EQ(&proxies.connectionAt(0), before[0]);
    EXPECT_EQ(&proxies.connectionAt(1), before[1]);
    EXPECT_TRUE(log.has("Dynamic init TestPool: found server='srv2' serverObject='obj2', type=''"));
    EXPECT_FALSE(log.contains("deleted:"));

    PIniFile::Section fewer;
    fewer.items.emplace_back("connect", "srv2/obj2");
    proxies.dynamicInit(&fewer);
    EXPECT_EQ(proxies.connectionCount(), 1);
    EXPECT_TRUE(log.has("Dynamic init TestPool: deleted:  server='srv' serverObject='obj', type='kind'"));
}

TEST_F(CommExtCliConnPoolTest, StatisticsFollowTheFormulasOfThePeriod)
{
    CommExtProxyCliConn& conn = addUp();
    inter.posted.clear();
    send("answered"); // the period begins now
    const PostedRequest first = takePosted();
    clock.advanceMs(100);
    reply(conn, first.requestId, "ok"); // reply 100, total 100
    send("in flight");
    clock.advanceMs(50); // in flight for 50
    uint32_t avgReply, avgTotal, maxTotal, maxQueued, answered, load;
    proxies.getStatistics(avgReply, avgTotal, maxTotal, maxQueued, answered, load);
    EXPECT_EQ(avgReply, 100u);      // max(100 / 1, 150 / 2)
    EXPECT_EQ(avgTotal, 100u);      // max(100 / 1, 150 / 2)
    EXPECT_EQ(maxTotal, 100u);
    EXPECT_EQ(answered, 1u);
    EXPECT_EQ(maxQueued, 0u);
    EXPECT_EQ(load, 100u);          // 150 busy of 150 on one connection

    clock.advanceMs(150);
    proxies.getStatistics(avgReply, avgTotal, maxTotal, maxQueued, answered, load);
    EXPECT_EQ(answered, 0u);
    EXPECT_EQ(avgReply, 200u); // the request in flight alone: 200 / 1
    EXPECT_EQ(load, 100u);     // only the part inside the new period counts
}

TEST_F(CommExtCliConnPoolTest, LoadAfterMoreThanTwelveHoursOfBusyTimeIsRight)
{
    CommExtProxyCliConn& conn = addUp();
    addUp(); // idle: the load is one half
    inter.posted.clear();
    send("long");
    const PostedRequest sent = takePosted();
    clock.advanceSec(13 * 3600);
    reply(conn, sent.requestId, "finally");
    uint32_t avgReply, avgTotal, maxTotal, maxQueued, answered, load;
    proxies.getStatistics(avgReply, avgTotal, maxTotal, maxQueued, answered, load);
    EXPECT_EQ(load, 50u);
    EXPECT_EQ(avgReply, 13u * 3600 * 1000);
}

TEST_F(CommExtCliConnPoolTest, StatisticsBeforeAnyRequestStartTheFirstPeriod)
{
    uint32_t avgReply, avgTotal, maxTotal, maxQueued, answered, load;
    proxies.getStatistics(avgReply, avgTotal, maxTotal, maxQueued, answered, load);
    EXPECT_EQ(load, 0u);
    EXPECT_EQ(avgReply, 0u);
    EXPECT_EQ(avgTotal, 0u);
}
} // namespace
