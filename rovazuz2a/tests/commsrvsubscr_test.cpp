#include <unistd.h>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/commclisubscrpooltest.h"
#include "rovazuz2a/tests/commconntest.h"

namespace
{
class CommServerPublisherPoolTest : public SubscrPoolsFixture
{
protected:
    CommServerPublisherPoolTest() { EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0))); }

    // A subscription request of client id peer for chan, from an empty copy.
    _CommMsg request(uint32_t peer, const char* chan = channel, uint8_t type = _COMM_MSGTYPE_SUBSCRIPTION_REQUEST)
    {
        CommMsgBody body;
        body.composeUINT32(peer).composeString("srv").composeString("obj").composeString(chan);
        CommSubscription empty(false);
        if (type == _COMM_MSGTYPE_SUBSCRIPTION_REQUEST)
            empty.composeSyncRequest(body);
        else
            empty.composeSyncRequestExPhase1(body);
        return _CommMsg(type, 6, body);
    }
    // Subscribes client id peer; returns the pool's id of the subscription.
    uint32_t subscribeAs(uint32_t peer)
    {
        EXPECT_TRUE(feedServer(request(peer)));
        _CommMsg accepted = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
        takeServer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
        return leadingIds(accepted, 2)[1];
    }
    _CommMsg takeServer(uint8_t type, uint8_t priority = 6)
    {
        _CommMsg msg = serverInter.take();
        EXPECT_EQ(msg.type, type);
        EXPECT_EQ(msg.priority, priority);
        return msg;
    }
    // The fatal error's ids, code and text.
    static std::string fatalText(const _CommMsg& msg)
    {
        CommMsgParser parser(msg.body);
        uint32_t peer;
        uint32_t id;
        uint16_t code;
        const char* text;
        parser.parseUINT32(peer).parseUINT32(id).parseUINT16(code).parseString(text);
        return formatLine("%X %X %d %s", peer, id, code, text);
    }
    using Update = CommServerPublisher::UpdateMsg;
};

TEST_F(CommServerPublisherPoolTest, ARequestIsAcceptedAndAnsweredWithThePublishersResponse)
{
    publisher.appendLeaf({}, "one");
    EXPECT_TRUE(feedServer(request(0x10)));
    _CommMsg accepted = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
    const uint32_t id = leadingIds(accepted, 2)[1];
    EXPECT_EQ(leadingIds(accepted, 2)[0], 0x10u);
    EXPECT_EQ(accepted.body._size(), 8u);
    _CommMsg answer = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    CommMsgBody expected;
    expected.composeUINT32(0x10).composeUINT32(id).composeBYTE(6);
    CommMsgBody req;
    CommSubscription(false).composeSyncRequest(req);
    CommMsgParser parser(req);
    publisher.processSyncRequest(expected, parser);
    EXPECT_EQ(subscrBodyText(answer.body), subscrBodyText(expected));
    EXPECT_TRUE(log.has(formatLine("CommServerPublisherPool: Subscription ('srv'/'obj'/'chan') accepted "
                                   "(thisId=%08X) and granted",
                                   id)));
    EXPECT_EQ(publisher.subscriptionCount(), 1u);
}

TEST_F(CommServerPublisherPoolTest, ARequestTooShortToAnswerRegistersNothing)
{
    CommMsgBody body;
    body.composeUINT32(0x14).composeString("srv").composeString("obj").composeString(channel).composeUINT32(0);
    _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 6, body);
    EXPECT_THROW(publishers._processMessage(msg), PParserError);
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_TRUE(serverInter.posted.empty());
}

TEST_F(CommServerPublisherPoolTest, RefusalsCarryTheirCodes)
{
    EXPECT_TRUE(feedServer(request(0x11, "nobody")));
    EXPECT_EQ(fatalText(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR)), "11 0 8 Unknown publisher channel");
    EXPECT_TRUE(log.has("CommServerPublisherPool: Subscription ('srv'/'obj'/'nobody') denied (unknown channel)"));
    EXPECT_TRUE(feedServer(request(0x12, channel, _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1)));
    EXPECT_EQ(fatalText(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR)), "12 0 16 Protocol not supported");
    EXPECT_EQ(publisher.subscriptionCount(), 0u);

    CommMsgBody body;
    body.composeUINT32(0x13).composeString("srv").composeString("obj").composeString("nobody");
    CommSubscription(false).composeSyncRequest(body);
    publishers.processSubscrRequest(body);
    EXPECT_EQ(fatalText(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR)), "13 0 8 Unknown publisher channel");
    EXPECT_TRUE(log.has("CommServerPublisherPool::processSubscrRequest: Subscription ('srv'/'obj'/'nobody') denied "
                        "(unknown channel)"));
}

class PublishingOnDemand : public CommServerPublisherPool
{
public:
    using CommServerPublisherPool::CommServerPublisherPool;
    bool publisherNotFound(const CommMsgBody&, const char* channel) override
    {
        asked.push_back(channel);
        if (late)
            publish(channel, *late);
        return true;
    }
    void lastSubscriberGone(const char* channel) override { gone.push_back(channel); }
    CommServerPublisher* late = nullptr;
    std::vector<std::string> asked;
    std::vector<std::string> gone;
};

TEST_F(CommServerPublisherPoolTest, AnOverrideMayPublishAMissingChannelAndHearsOfTheLastSubscriber)
{
    PublishingOnDemand pool2(serverInter);
    TestPublisher late;
    pool2.late = &late;
    _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
    pool2._processMessage(connect);
    _CommMsg req = request(0x20, "late");
    EXPECT_TRUE(pool2._processMessage(req));
    EXPECT_EQ(pool2.asked, (std::vector<std::string>{"late"}));
    _CommMsg accepted = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
    takeServer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    CommMsgBody body;
    body.composeUINT32(leadingIds(accepted, 2)[1]).composeUINT32(0x20);
    _CommMsg unsubscribe(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body);
    EXPECT_TRUE(pool2._processMessage(unsubscribe));
    EXPECT_EQ(pool2.gone, (std::vector<std::string>{"late"}));
    pool2.unpublish("late");
}

TEST_F(CommServerPublisherPoolTest, UpdatesReachEverySubscriptionWithItsOwnIds)
{
    const uint32_t first = subscribeAs(0x31);
    const uint32_t second = subscribeAs(0x32);
    Update update;
    publisher.startUpdateMsg(update);
    EXPECT_TRUE(update.active);
    EXPECT_TRUE(update.empty);
    CommMsgBody leaf = subscrTextBody("hello");
    EXPECT_EQ(publisher.CommServerPublisher::appendLeaf(nullptr, 0, leaf, &update), 0);
    EXPECT_FALSE(update.empty);
    publisher.finishUpdateMsg(update);
    publisher.postUpdate(update);
    EXPECT_GT(update.body._size(), 0u); // several: the update keeps its body
    CommMsgBody tail;
    tail.composeUINT32(0).composeBYTE('a').composeUINT16(0).composeMsgBody(subscrTextBody("hello"));
    tail.composeBYTE('0').composeUINT32(1);
    for (uint32_t peer : {0x31u, 0x32u}) {
        _CommMsg msg = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE);
        CommMsgBody expected;
        expected.composeUINT32(peer).composeUINT32(peer == 0x31 ? first : second).appendContent(tail);
        EXPECT_EQ(subscrBodyText(msg.body), subscrBodyText(expected));
    }
    EXPECT_EQ(publisher.getRootRevision(), 1u);

    // With one subscription the body itself goes.
    CommMsgBody body;
    body.composeUINT32(second).composeUINT32(0x32);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body)));
    publisher.startUpdateMsg(update);
    CommMsgBody other = subscrTextBody("bye");
    const int at[] = {0};
    publisher.CommServerPublisher::updateLeaf(at, 1, other, &update);
    publisher.finishUpdateMsg(update);
    publisher.postUpdate(update);
    EXPECT_EQ(update.body._size(), 0u);
    EXPECT_EQ(leadingIds(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE), 3),
              (std::vector<uint32_t>{0x31, first, 1}));
    EXPECT_TRUE(serverInter.posted.empty());
}

TEST_F(CommServerPublisherPoolTest, UpdatesWithoutSubscribersOrChangesAreNotSent)
{
    Update update;
    publisher.startUpdateMsg(update);
    EXPECT_FALSE(update.active);
    CommMsgBody leaf = subscrTextBody("x");
    publisher.CommServerPublisher::appendLeaf(nullptr, 0, leaf, &update);
    publisher.finishUpdateMsg(update);
    publisher.postUpdate(update);
    EXPECT_EQ(update.body._size(), 0u);
    EXPECT_TRUE(serverInter.posted.empty());
    EXPECT_EQ(publisher.getRootRevision(), 1u);

    subscribeAs(0x40);
    publisher.startUpdateMsg(update);
    publisher.addUpdateAttachment(5, subscrTextBody("att"), &update);
    EXPECT_TRUE(update.empty);
    publisher.finishUpdateMsg(update);
    publisher.postUpdate(update);
    EXPECT_TRUE(serverInter.posted.empty());
}

TEST_F(CommServerPublisherPoolTest, ChangesTakeNumberedRevisionsAlongTheirPath)
{
    const int node = publisher.appendNode({});
    publisher.appendLeaf({node}, "a");
    publisher.appendLeaf({node}, "b");
    publisher.appendLeaf({node}, "c");
    EXPECT_EQ(publisher.getRootRevision(), 4u);
    EXPECT_EQ(publisher._getRoot().children[0]->revision, 4u);
    EXPECT_EQ(publisher._getRoot().children[0]->children[2]->id, 4u);

    // An identical body takes no revision.
    publisher.updateLeaf({0, 1}, "b");
    EXPECT_EQ(publisher.getRootRevision(), 4u);
    EXPECT_EQ(publisher.getNextRevision(), 5);
    publisher.updateLeaf({0, 1}, "B");
    EXPECT_EQ(publisher.getRootRevision(), 5u);
    EXPECT_EQ(publisher._getRoot().children[0]->children[1]->revision, 5u);

    // Removing index 0 of three moves the others up; the command names index 0.
    subscribeAs(0x50);
    Update update;
    publisher.startUpdateMsg(update);
    const int path[] = {0, 0};
    publisher.CommServerPublisher::removeLeaf(path, 2, &update);
    publisher.finishUpdateMsg(update);
    CommMsgBody expected;
    expected.composeUINT32(0).composeUINT32(0).composeUINT32(5);
    expected.composeBYTE('d').composeUINT16(1).composeUINT16(0).composeUINT16(0).composeBYTE('0').composeUINT32(6);
    EXPECT_EQ(subscrBodyText(update.body), subscrBodyText(expected));
    EXPECT_EQ(CommSubscrRecorder::leafText(publisher._getRoot().children[0]->children[0]->body), "B");
    EXPECT_EQ(publisher._getRoot().children[0]->children.size(), 2u);
}

TEST_F(CommServerPublisherPoolTest, BadPathsAndElementsDeeperThanCopiesAcceptAreRefused)
{
    PathIndexes path;
    for (int depth = 0; depth < CommServerPublisher::maxElementDepth; ++depth)
        path.push_back(publisher.appendNode(path));
    EXPECT_EQ(path.size(), 15u);
    const uint32_t revision = publisher.getRootRevision();
    EXPECT_THROW(publisher.appendNode(path), PAssert);
    EXPECT_THROW(publisher.appendLeaf(path, "deep"), PAssert);
    EXPECT_EQ(publisher.getRootRevision(), revision);
    PathIndexes above(path.begin(), path.end() - 1);
    publisher.appendLeaf(above, "fifteen");

    EXPECT_THROW(publisher.appendNode({3}), PAssert);
    EXPECT_THROW(publisher.removeLeaf({0}), PAssert);
    EXPECT_THROW(publisher.removeNode({}), PAssert);
    EXPECT_THROW(publisher.updateLeaf({0}, "x"), PAssert);
    EXPECT_EQ(publisher.getRootRevision(), revision + 1);
}

TEST_F(CommServerPublisherPoolTest, TheInstanceIdNamesProcessStartAndTicks)
{
    CommMsgBody id;
    id._composeFixedBlock(publisher.getInstanceId(), 16);
    CommMsgParser parser(id);
    uint32_t pid, start, ticks, reserved;
    parser.parseUINT32(pid).parseUINT32(start).parseUINT32(ticks).parseUINT32(reserved);
    EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(start, static_cast<uint32_t>(PClock::wallTime().sec));
    EXPECT_EQ(ticks, static_cast<uint32_t>(PClock::monotonicUsec() / 1000));
    EXPECT_EQ(reserved, 0u);
}

TEST_F(CommServerPublisherPoolTest, CountsAreRequestedFromEverySubscriptionAndReported)
{
    const uint32_t first = subscribeAs(0x61);
    publisher.requestSubscriberCounts();
    EXPECT_EQ(leadingIds(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST), 2),
              (std::vector<uint32_t>{0x61, first}));
    publisher.requestSubscriberCounts();
    EXPECT_TRUE(serverInter.posted.empty());

    // A second subscriber: both get the request.
    EXPECT_TRUE(feedServer(request(0x62)));
    _CommMsg accepted = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED);
    const uint32_t second = leadingIds(accepted, 2)[1];
    takeServer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE);
    std::vector<std::vector<uint32_t>> requests;
    while (!serverInter.posted.empty()) {
        _CommMsg msg = takeServer(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_REQUEST);
        EXPECT_EQ(msg.body._readPtr()[8], 1);
        requests.push_back(leadingIds(msg, 2));
    }
    EXPECT_EQ(requests.size(), 2u);

    CommMsgBody update;
    update.composeUINT32(second).composeUINT32(0x62).composeUINT32(17);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, 6, update)));
    EXPECT_EQ(publisher.getSubscriberCount(), 17u);
    update.composeUINT32(0).composeUINT32(0x62).composeUINT32(3);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, 6, update)));
    EXPECT_TRUE(log.has("CommServerPublisherPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE "
                        "with cliId=00000062"));
    update.composeUINT32(second).composeUINT32(0x99).composeUINT32(3);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_COUNT_UPDATE, 6, update)));
    EXPECT_TRUE(log.has(formatLine("CommServerPublisherPool: msg type=4E for subscrId=%08X with msg.peerId=00000099 "
                                   "!= subscr.peerId=00000062 - ignored",
                                   second)));
    EXPECT_EQ(publisher.getSubscriberCount(), 17u);

    publisher.stopSubscriberCounts();
    EXPECT_EQ(serverInter.posted.size(), 2u);
    EXPECT_EQ(serverInter.posted.front().body._readPtr()[8], 0);
}

TEST_F(CommServerPublisherPoolTest, UnsubscribeFindsTheSubscriptionByIdOrByTheClientsId)
{
    subscribeAs(0x71);
    const uint32_t second = subscribeAs(0x72);
    CommMsgBody body;
    body.composeUINT32(0).composeUINT32(0x71);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body)));
    EXPECT_TRUE(log.has("CommServerPublisherPool: _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE: thisId=00000000 "
                        "peerId=00000071"));
    EXPECT_EQ(publisher.subscriptionCount(), 1u);
    body.composeUINT32(0).composeUINT32(0x71);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body)));
    EXPECT_TRUE(log.has("CommServerPublisherPool: Unable to find subscr for _COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE "
                        "with cliId=00000071"));
    body.composeUINT32(second + 1).composeUINT32(0x72);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body)));
    EXPECT_TRUE(log.has(formatLine("CommServerPublisherPool: msg type=34 for unknown subscrId=%08X - ignored",
                                   second + 1)));
    body.composeUINT32(second).composeUINT32(0x72);
    EXPECT_TRUE(feedServer(_CommMsg(_COMM_MSGTYPE_SUBSCRIPTION_UNSUBSCRIBE, 6, body)));
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_TRUE(serverInter.posted.empty());
}

TEST_F(CommServerPublisherPoolTest, UnpublishEndsEverySubscriptionWithCode11AndFreesTheChannel)
{
    const uint32_t first = subscribeAs(0x81);
    const uint32_t second = subscribeAs(0x82);
    publishers.unpublish(channel);
    std::vector<std::string> errors;
    while (!serverInter.posted.empty())
        errors.push_back(fatalText(takeServer(_COMM_MSGTYPE_SUBSCRIPTION_FATALERROR)));
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{formatLine("81 %X 11 Subscription no longer exists", first),
                                                formatLine("82 %X 11 Subscription no longer exists", second)}));
    EXPECT_FALSE(publisher.isPublished());
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    publishers.unpublish(channel);
    EXPECT_TRUE(log.has("CommServerPublisherPool::unpublish: subscription 'chan' not found"));
    publishers.publish(channel, publisher);
    EXPECT_THROW(publishers.publish(channel, publisher), PAssert);
}

TEST_F(CommServerPublisherPoolTest, APhysicalDisconnectDropsEverySubscriptionSilently)
{
    subscribeAs(0x91);
    subscribeAs(0x92);
    EXPECT_FALSE(feedServer(_CommMsg(_COMM_MSGTYPE_PHYSICAL_DISCONNECT, 0)));
    EXPECT_EQ(publisher.subscriptionCount(), 0u);
    EXPECT_TRUE(serverInter.posted.empty());
    EXPECT_FALSE(feedServer(request(0x93)));
    EXPECT_TRUE(log.has("CommServerPublisherPool: msgType = 30 when !connected - ignored"));
    EXPECT_TRUE(serverInter.posted.empty());
}
} // namespace
