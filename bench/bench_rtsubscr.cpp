// Fan-out of one online update by the routing table to 1, 100 and 1000 subscribers of one
// publication: the copy applies the update once and every leaf gets the same shared body, so the
// bytes copied per leaf stay at 0 whatever the number of leaves.

#include <cstring>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"

namespace
{
// Takes every message the table posts and counts what a receiver would have had to copy.
class CountingManager : public CommThreadManager
{
public:
    CountingManager(CommRoutingTable& table, const char* name, const char* prefix_)
        : CommThreadManager(table, flagOwnDelivery), prefix(prefix_)
    {
        setName(name);
    }

    void deliverMessage(_CommPhysicalConnection&, _CommMsg& msg) override { take(msg); }
    void deliverMessageLocked(_CommPhysicalConnection&, _CommMsg& msg) override { take(msg); }
    bool isMyAddress(const char* address) override { return strncmp(address, prefix, strlen(prefix)) == 0; }
    void connect(_CommPhysicalConnection&) override {}
    void forceDisconnect(_CommPhysicalConnection&) override {}

    uint32_t lastRequestId = 0;
    uint64_t updates = 0;
    uint64_t bytesCopied = 0;

private:
    void take(_CommMsg& msg)
    {
        if (msg.type == _COMM_MSGTYPE_SUBSCRIPTION_REQUEST)
            CommMsgParser(msg.body).parseUINT32(lastRequestId);
        if (msg.type == _COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE) {
            ++updates;
            if (!msg.body._isShared())
                bytesCopied += msg.body._size();
        }
        msg.body._release(); // the table may still share it with other receivers
    }

    const char* prefix;
};

CommMsgBody leafBody(uint32_t n)
{
    CommMsgBody body;
    body.composeString("table 17: seat 4 raises").composeUINT32(n);
    return body;
}

void BM_OnlineUpdateFanOut(benchmark::State& state)
{
    const int leaves = static_cast<int>(state.range(0));
    CommRoutingTable table;
    CountingManager cli(table, "cli", "cli://");
    CountingManager srv(table, "srv", "tcp://");
    CommRule rule;
    rule.name = "srv";
    rule.targets.push_back({PString("tcp://s1"), 1, PString()});
    CommRoutingTableTest::rules(table).addRule(rule);
    CommRoutingTable::_PhysConn* client = table.createIncomingPhysConn("cli://subscribers", &cli);
    table.physicalConnConnected(client, 0, 1, 7, 0);

    CommSubscription fresh(false);
    for (int i = 0; i < leaves; ++i) {
        CommMsgBody request;
        request.composeUINT32(static_cast<uint32_t>(i + 1)).composeString("srv").composeString("table.17").composeString("");
        fresh.composeSyncRequest(request);
        _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_REQUEST, 5, request);
        table.routeIncomingMessage(client, 0, 0, msg);
    }
    CommRoutingTable::_PhysConn* publisher = CommRoutingTableTest::outbound(table, "tcp://s1");
    table.physicalConnConnected(publisher, 0, 2, 9, 0);
    const uint32_t srvThisId = srv.lastRequestId;
    const uint32_t srvId = 0x5E1;

    // The whole tree: one leaf at revision 1.
    CommMsgBody response;
    response.composeUINT32(srvThisId).composeUINT32(srvId).composeBYTE(6);
    response.composeUINT32(0).composeUINT32(1).composeBYTE('0');
    response.composeUINT32(1).composeUINT32(2).composeUINT32(3).composeUINT32(4);
    response.composeUINT16(1).composeBYTE(0xFF).composeUINT32(1).composeUINT32(1).composeMsgBody(leafBody(0));
    _CommMsg answer(_COMM_MSGTYPE_SUBSCRIPTION_RESPONSE, 6, response);
    table.routeIncomingMessage(publisher, 0, 0, answer);

    uint32_t revision = 1;
    size_t updateSize = 0;
    for (auto _ : state) {
        CommMsgBody update;
        update.composeUINT32(srvThisId).composeUINT32(srvId);
        update.composeUINT32(revision).composeBYTE('u').composeUINT16(1).composeUINT16(0);
        update.composeMsgBody(leafBody(revision)).composeBYTE('0').composeUINT32(revision + 1);
        ++revision;
        updateSize = update._size();
        _CommMsg msg(_COMM_MSGTYPE_SUBSCRIPTION_ONLINE_UPDATE, 5, update);
        table.routeIncomingMessage(publisher, 0, 0, msg);
    }
    if (cli.updates != static_cast<uint64_t>(state.iterations()) * leaves)
        state.SkipWithError("not every leaf got every update");
    state.counters["leaves"] = leaves;
    state.counters["updateBytes"] = static_cast<double>(updateSize);
    state.counters["bytesCopiedPerLeaf"] =
        cli.updates ? static_cast<double>(cli.bytesCopied) / static_cast<double>(cli.updates) : 0;
    state.SetItemsProcessed(static_cast<int64_t>(cli.updates));
}
BENCHMARK(BM_OnlineUpdateFanOut)->Arg(1)->Arg(100)->Arg(1000);
} // namespace
