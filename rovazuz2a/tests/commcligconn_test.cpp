#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commcligconn.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commrequesttest.h"

namespace
{
// Tells the test when it is deleted.
class TestCallback : public CommClientGConnection::RequestCallback
{
public:
    explicit TestCallback(bool& deleted_) : deleted(deleted_) {}
    ~TestCallback() override { deleted = true; }

private:
    bool& deleted;
};

// Records "g <requestId> <msgId> <text> <callback or none>"; may cancel everything or throw.
class TestGConnection : public CommClientGConnection
{
public:
    using CommClientGConnection::CommClientGConnection;

    void processGMessage(uint32_t requestId, uint32_t msgId, const CommMsgBody& body,
                         RequestCallback* callback) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        events.push_back("g " + std::to_string(requestId) + " " + std::to_string(msgId) + " " + text +
                         (callback ? " callback" : " none"));
        if (cancelAllInReply)
            cancelAllRequests();
        if (throwInReply)
            throw PError("reply failure");
    }
    void connected() override { events.push_back("connected"); }

    std::vector<std::string> events;
    bool cancelAllInReply = false;
    bool throwInReply = false;
};

class CommClientGConnectionTest : public CliConnPoolFixture
{
protected:
    void TearDown() override
    {
        if (gconn.connection().isRegistered())
            pool.disconnect(gconn.connection());
    }
    uint32_t post(uint32_t msgId, const char* text, CommClientGConnection::RequestCallback* cb = nullptr)
    {
        CommMsgBody body;
        body.composeString(text);
        const uint32_t id = gconn.postRequest(msgId, body, cb);
        EXPECT_EQ(body._size(), 0u);
        return id;
    }
    void openChannel()
    {
        open(gconn.connection());
        gconn.events.clear();
    }
    void reply(uint32_t requestId, uint32_t msgId, const char* text)
    {
        EXPECT_TRUE(feed(serverUserMsg(gconn.connection(), serverPeer, msgId, requestBody(requestId, text))));
    }

    CommClientNullGuardFactory factory;
    TestGConnection gconn{factory};
};

TEST_F(CommClientGConnectionTest, RequestsPostedWhileDisconnectedGoOutAtConnectInPostingOrder)
{
    const uint32_t first = post(10, "one");
    const uint32_t second = post(11, "two");
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(gconn.pendingCount(), 2);
    EXPECT_EQ(gconn.requestIdAt(0), first);
    EXPECT_EQ(gconn.requestIdAt(1), second);
    CommMsgBody stored;
    gconn.requestBodyAt(1, stored);
    const char* text;
    CommMsgParser(stored).parseString(text);
    EXPECT_STREQ(text, "two");

    open(gconn.connection());
    EXPECT_EQ(parsePostedRequest(inter.take()), (PostedRequest{10, first, "one"}));
    EXPECT_EQ(parsePostedRequest(inter.take()), (PostedRequest{11, second, "two"}));
    EXPECT_EQ(gconn.events, (std::vector<std::string>{"connected"}));
    EXPECT_TRUE(inter.posted.empty());
}

TEST_F(CommClientGConnectionTest, OneReplyEndsItsRequestAndReleasesItsCallback)
{
    openChannel();
    bool deleted = false;
    const uint32_t id = post(20, "ask", new TestCallback(deleted));
    EXPECT_EQ(parsePostedRequest(inter.take()), (PostedRequest{20, id, "ask"}));

    reply(id, 21, "answer");
    EXPECT_EQ(gconn.events, (std::vector<std::string>{"g " + std::to_string(id) + " 21 answer callback"}));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gconn.pendingCount(), 0);

    reply(id, 21, "again");
    EXPECT_TRUE(log.has(formatLine("CommClientGConnection: unexpected msg with requestId=%08X (msgId=%08X) - ignored",
                                   id, 21)));
    EXPECT_EQ(gconn.events.size(), 1u);
}

TEST_F(CommClientGConnectionTest, ACallbackThatCancelsAllRequestsIsSafe)
{
    openChannel();
    bool deleted[2] = {false, false};
    const uint32_t id = post(30, "a", new TestCallback(deleted[0]));
    post(31, "b", new TestCallback(deleted[1]));
    gconn.cancelAllInReply = true;
    reply(id, 32, "done");
    EXPECT_TRUE(deleted[0]);
    EXPECT_TRUE(deleted[1]);
    EXPECT_EQ(gconn.pendingCount(), 0);
}

TEST_F(CommClientGConnectionTest, RequestIdZeroReachesTheHandlerWithoutCallbackAndEndsNothing)
{
    openChannel();
    bool deleted = false;
    post(40, "wait", new TestCallback(deleted));
    reply(0, 41, "notice");
    EXPECT_EQ(gconn.events, (std::vector<std::string>{"g 0 41 notice none"}));
    EXPECT_EQ(gconn.pendingCount(), 1);
    EXPECT_FALSE(deleted);
}

TEST_F(CommClientGConnectionTest, AHandlerThatThrowsIsLoggedAndTheRequestStillEnds)
{
    openChannel();
    const uint32_t id = post(50, "x");
    gconn.throwInReply = true;
    reply(id, 51, "y");
    EXPECT_TRUE(log.has("CommClientGConnection: exception in processGMessage (msgId=51=0x33) caught: reply failure"));
    EXPECT_EQ(gconn.pendingCount(), 0);
}

TEST_F(CommClientGConnectionTest, RequestsAreSentAgainWithTheirIdsAfterAReconnect)
{
    openChannel();
    const uint32_t id = post(60, "keep");
    inter.posted.clear();
    EXPECT_FALSE(feed(serverMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, {})));
    inter.posted.clear();
    physicalConnect();
    expectConnectRequest(gconn.connection());
    grant(gconn.connection());
    guardGranted(gconn.connection());
    EXPECT_EQ(parsePostedRequest(inter.take()), (PostedRequest{60, id, "keep"}));
}

TEST_F(CommClientGConnectionTest, CancellingAnIdThatIsNotPendingIsAnInternalError)
{
    const uint32_t id = post(70, "z");
    EXPECT_THROW(gconn.cancelRequest(0), PAssert);
    EXPECT_THROW(gconn.cancelRequest(id + 1), PAssert);
    gconn.cancelRequest(id);
    EXPECT_EQ(gconn.pendingCount(), 0);
    EXPECT_THROW(gconn.cancelRequest(id), PAssert);
}
} // namespace
