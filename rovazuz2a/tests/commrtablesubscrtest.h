#ifndef rovazuz2a_tests_commrtablesubscrtest_h_included
#define rovazuz2a_tests_commrtablesubscrtest_h_included

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/tests/commrtablerecorder.h"

inline CommMsgBody bodyOfBytes(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    CommMsgBody body;
    if (bytes.size() > from)
        memcpy(body._append(bytes.size() - from), bytes.data() + from, bytes.size() - from);
    return body;
}

inline std::string hex8(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof(text), "%08X", v);
    return text;
}

// The whole tree of a copy, leaf bodies included, behind its root revision.
inline std::vector<uint8_t> treeOf(const CommSubscription& copy)
{
    CommMsgBody body;
    body.composeUINT32(copy.getRootRevision());
    CommSubscription::_composeNode(body, copy._getRoot());
    return bytesOf(body);
}

// The publisher's tree: leaves 1..n at the root, each the text "leaf <id>"; changes are made as
// online updates that its own copy applies too.
class PublishedTree
{
public:
    explicit PublishedTree(int leaves)
    {
        CommMsgBody full;
        full.composeUINT32(0).composeUINT32(static_cast<uint32_t>(leaves)).composeBYTE('0');
        full.composeUINT32(0x0B0B).composeUINT32(1).composeUINT32(2).composeUINT32(3);
        full.composeUINT16(static_cast<uint16_t>(leaves));
        for (int id = 1; id <= leaves; ++id) {
            full.composeBYTE(CommSubscription::_kindLeaf).composeUINT32(id).composeUINT32(id);
            full.composeMsgBody(leafBody(("leaf " + std::to_string(id)).c_str()));
        }
        CommMsgParser parser(full);
        tree.processSyncResponse(parser);
    }

    // An update appending a leaf with this text at the root.
    std::vector<uint8_t> append(const char* text)
    {
        const uint32_t base = tree.getRootRevision();
        CommMsgBody update;
        update.composeUINT32(base).composeBYTE('a').composeUINT16(0).composeMsgBody(leafBody(text));
        update.composeBYTE('0').composeUINT32(base + 1);
        return apply(update);
    }
    // An update removing the leaf at this position of the root.
    std::vector<uint8_t> remove(uint16_t position)
    {
        const uint32_t base = tree.getRootRevision();
        CommMsgBody update;
        update.composeUINT32(base).composeBYTE('d').composeUINT16(0).composeUINT16(position);
        update.composeBYTE('0').composeUINT32(base + 1);
        return apply(update);
    }
    // The answer to a plain (or, second, first-phase) state.
    std::vector<uint8_t> answer(const std::vector<uint8_t>& state, bool phase1 = false) const
    {
        CommMsgBody request = bodyOfBytes(state);
        CommMsgParser parser(request);
        CommMsgBody out;
        if (phase1)
            tree.processSyncRequestExPhase1(out, parser);
        else
            tree.processSyncRequest(out, parser);
        return bytesOf(out);
    }

    CommSubscription tree{false};

private:
    static CommMsgBody leafBody(const char* text)
    {
        CommMsgBody body;
        body.composeString(text);
        return body;
    }
    std::vector<uint8_t> apply(const CommMsgBody& update)
    {
        CommMsgParser parser(update);
        tree.processOnlineUpdate(parser);
        return bytesOf(update);
    }
};

// One subscriber behind a link: its own copy, kept by what the routing table sends it.
struct Subscriber
{
    CommRoutingTable::_PhysConn* phys;
    uint32_t cliId;
    uint32_t cliThisId = 0;
    CommSubscription copy{false};

    std::vector<uint8_t> state() const
    {
        CommMsgBody body;
        copy.composeSyncRequest(body);
        return bytesOf(body);
    }
    // Applies a response (ids and priority byte first), a resync or an update (ids first).
    void take(const RecordedMsg& msg)
    {
        const std::vector<uint8_t> wire = msg.wire();
        ASSERT_EQ(u32At(wire, 0), cliId);
        ASSERT_EQ(u32At(wire, 4), cliThisId);
        if (msg.type == _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE) {
            CommMsgBody body = bodyOfBytes(wire, 9);
            CommMsgParser parser(body);
            copy.processSyncResponse(parser);
        }
        else if (msg.type == _COMM_MSGTYPE_SUBSCRIPTION_RESYNC) {
            CommMsgBody body = bodyOfBytes(wire, 8);
            CommMsgParser parser(body);
            copy.processSyncResponse(parser);
        }
        else {
            ASSERT_EQ(msg.type, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE);
            CommMsgBody body = bodyOfBytes(wire, 8);
            CommMsgParser parser(body);
            copy.processOnlineUpdate(parser);
        }
    }
};

// The state of a copy that has never been synchronised.
inline std::vector<uint8_t> freshState()
{
    CommSubscription empty(false);
    CommMsgBody body;
    empty.composeSyncRequest(body);
    return bytesOf(body);
}

// A routing table with a publisher behind "tcp://s1" (route rule "srv") and subscribers on the
// client link of RoutingFixture.
class SubscrFixture : public RoutingFixture
{
protected:
    static constexpr uint32_t srvId = 0x5E1;

    void SetUp() override
    {
        RoutingFixture::SetUp();
        addRoute("srv", {{"tcp://s1", 1, ""}});
    }

    static CommMsgBody request(uint32_t cliId, const std::vector<uint8_t>& state, const char* object = "obj")
    {
        CommMsgBody body;
        body.composeUINT32(cliId).composeString("srv").composeString(object).composeString("ch");
        memcpy(body._append(state.size()), state.data(), state.size());
        return body;
    }
    // A subscription request of s; its acceptance gives its cliThisId.
    void subscribe(Subscriber& s, uint8_t type = _COMM_MSGTYPE_SUBSCRIPTION_REQUEST, const char* object = "obj")
    {
        const size_t before = postsOn(s.phys).size();
        send(s.phys, type, 5, request(s.cliId, s.state(), object));
        const std::vector<RecordedMsg> after = postsOn(s.phys);
        ASSERT_GT(after.size(), before);
        if (after[before].type == _COMM_MSGTYPE_SUBSCRIPTION_REQUEST_ACCEPTED)
            s.cliThisId = after[before].u32(4);
    }
    // Every post to a subscriber's link, in order.
    std::vector<RecordedMsg> postsOn(Table::_PhysConn* phys) const
    {
        std::vector<RecordedMsg> out;
        for (const RecordingManager* m : {&cli, &srv, &loc}) {
            for (const RecordedMsg& msg : m->posts) {
                if (msg.phys == phys)
                    out.push_back(msg);
            }
        }
        return out;
    }
    std::vector<RecordedMsg> postsOn(Table::_PhysConn* phys, uint8_t type) const
    {
        std::vector<RecordedMsg> out;
        for (const RecordedMsg& msg : postsOn(phys)) {
            if (msg.type == type)
                out.push_back(msg);
        }
        return out;
    }
    // Applies to s every message of its leaf that it has not taken yet.
    void deliver(Subscriber& s, size_t& taken)
    {
        const std::vector<RecordedMsg> all = postsOn(s.phys);
        for (; taken < all.size(); ++taken) {
            const RecordedMsg& msg = all[taken];
            const bool tree = msg.type == _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE ||
                              msg.type == _COMM_MSGTYPE_SUBSCRIPTION_RESYNC ||
                              msg.type == _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE;
            if (tree && msg.wireU32(0) == s.cliId)
                s.take(msg);
        }
    }

    // The publisher's link brought up; the request it received.
    void publisherUp()
    {
        server = linkUp("tcp://s1");
        ASSERT_NE(server, nullptr);
        lastRequest();
    }
    // The last subscription request the publisher received; srvThisId taken from it.
    RecordedMsg lastRequest()
    {
        std::vector<RecordedMsg> requests = srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST);
        for (const RecordedMsg& m : srv.ofType(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST_EX_PHASE1))
            requests.push_back(m);
        EXPECT_FALSE(requests.empty());
        if (requests.empty())
            return {};
        srvThisId = requests.back().u32(0);
        return requests.back();
    }
    // The plain state a request carried (after the id and the three names).
    static std::vector<uint8_t> stateOf(const RecordedMsg& request)
    {
        size_t at = 4;
        for (int i = 0; i < 3; ++i)
            at = static_cast<size_t>(std::find(request.body.begin() + at, request.body.end(), 0) -
                                     request.body.begin()) + 1;
        return std::vector<uint8_t>(request.body.begin() + at, request.body.end());
    }
    // The publisher answers the last request from its tree.
    void respond(uint8_t priority = 6)
    {
        const RecordedMsg req = lastRequest();
        CommMsgBody body = ids(srvThisId, srvId);
        body.composeBYTE(priority);
        const std::vector<uint8_t> answer = published.answer(stateOf(req));
        memcpy(body._append(answer.size()), answer.data(), answer.size());
        send(server, _COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, priority, body);
    }
    void update(const std::vector<uint8_t>& change)
    {
        CommMsgBody body = ids(srvThisId, srvId);
        memcpy(body._append(change.size()), change.data(), change.size());
        send(server, _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 5, body);
    }
    // A subscriber taken to a synchronised subscription: publisher up and answered.
    void synchronised(Subscriber& s)
    {
        subscribe(s);
        publisherUp();
        respond();
    }
    // An incoming link whose posts fail as a broken transport's would: those of one type, or all (-1).
    Table::_PhysConn* brokenLink(int failingType)
    {
        Table::_PhysConn* broken = table.createIncomingPhysConn("cli://broken", &cli);
        table.physicalConnConnected(broken, 0, 5, 12, 0);
        cli.onPost = [broken, failingType](const RecordedMsg& m) {
            if (m.phys == broken && (failingType < 0 || m.type == failingType))
                throw PInternalError("link broken");
        };
        return broken;
    }
    int timersOf(uint8_t type) const
    {
        int n = 0;
        for (const RecordingTable::Timer& t : table.timers)
            n += t.type == type ? 1 : 0;
        return n;
    }
    size_t lastTimer(uint8_t type) const
    {
        for (size_t i = table.timers.size(); i-- > 0;) {
            if (table.timers[i].type == type)
                return i;
        }
        ADD_FAILURE() << "no timer of type " << int(type);
        return 0;
    }

    RecordingManager loc{table, "loc", "loc://"};
    PublishedTree published{3};
    Table::_PhysConn* server = nullptr;
    uint32_t srvThisId = 0;
};

#endif
