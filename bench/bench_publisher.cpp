// Online updates from a CommServerPublisher through its pool into subscriber copies, against what
// a subscriber would do without them: load the whole tree again after each change.
// - BM_OnlineUpdate / BM_WholeTreeReload: one leaf of bodySize bytes at depth (1, 4 or 15) in a
//   tree of 200 other leaves is changed; the time covers the publisher's change, composing the
//   update (or the whole tree), posting it and the subscriber pool applying it.
// - BM_PublisherFanOut / BM_PublisherFanOutWholeTree: one change sent to n subscriptions of one
//   publisher (n = 1, 10, 100, 1000); counts the bytes copied per subscription. Fan-out to local
//   subscribers behind one routing-table copy is measured by bench_rtsubscr.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvsubscr.h"

namespace
{
constexpr int otherLeaves = 200;

// Keeps what is posted, for the bench to hand on.
class CollectingInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg& msg) override { posted.push_back(std::move(msg)); }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }
    std::deque<_CommMsg> posted;
};

CommMsgBody bodyOf(size_t size, uint32_t n)
{
    CommMsgBody body;
    uint8_t* p = body._append(size);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(n + i);
    return body;
}

// A publisher with a chain of nodes down to depth - 1, the changing leaf at its end and
// otherLeaves leaves at the root, published in a pool; subscriber copies through a client pool.
class Setup
{
public:
    Setup(size_t leafSize_, int depth, int subscribers) : leafSize(leafSize_)
    {
        publishers.publish("chan", publisher);
        connect();
        for (int i = 0; i < otherLeaves; ++i) {
            CommMsgBody leaf = bodyOf(64, static_cast<uint32_t>(i));
            publisher.appendLeaf(nullptr, 0, leaf, nullptr);
        }
        for (int level = 0; level < depth - 1; ++level)
            path.push_back(publisher.appendNode(path.data(), static_cast<int>(path.size()), nullptr));
        CommMsgBody leaf = bodyOf(leafSize, 0);
        path.push_back(publisher.appendLeaf(path.data(), static_cast<int>(path.size()), leaf, nullptr));
        for (int i = 0; i < subscribers; ++i) {
            copies.push_back(std::make_unique<CommClientSubscriber>());
            clientPool.subscribe(*copies.back(), "srv", "obj", "chan");
        }
        deliver();
    }
    ~Setup()
    {
        for (const auto& copy : copies)
            clientPool.unsubscribe(*copy);
        publishers.unpublish("chan");
    }

    // One change of the leaf, as an online update (or with no update at all).
    void change(uint32_t n, bool online)
    {
        CommMsgBody leaf = bodyOf(leafSize, n);
        CommServerPublisher::UpdateMsg update;
        if (online)
            publisher.startUpdateMsg(update);
        publisher.updateLeaf(path.data(), static_cast<int>(path.size()), leaf, online ? &update : nullptr);
        if (online) {
            publisher.finishUpdateMsg(update);
            publisher.postUpdate(update);
        }
    }
    // Hands everything posted on to the other side until both are quiet.
    void deliver()
    {
        while (!clientInter.posted.empty() || !serverInter.posted.empty()) {
            while (!clientInter.posted.empty()) {
                publishers._processMessage(clientInter.posted.front());
                clientInter.posted.pop_front();
            }
            while (!serverInter.posted.empty()) {
                clientPool.processMessage(serverInter.posted.front());
                serverInter.posted.pop_front();
            }
        }
    }
    bool copiesEqual() const
    {
        for (const auto& copy : copies)
            if (copy->getRootRevision() != publisher.getRootRevision())
                return false;
        return true;
    }

    CollectingInterface clientInter;
    CollectingInterface serverInter;
    CommServerPublisherPool publishers{serverInter};
    CommClientSubscriberPool clientPool{clientInter};
    CommServerPublisher publisher;
    std::vector<std::unique_ptr<CommClientSubscriber>> copies;
    std::vector<int> path;
    size_t leafSize;

private:
    void connect()
    {
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        _CommMsg upServer(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        clientPool.processMessage(up);
        publishers._processMessage(upServer);
    }
};

// The same change brought to one fresh copy as a whole tree.
void reloadWhole(const CommServerPublisher& publisher)
{
    CommMsgBody answer;
    publisher.composeFullSyncResponse(answer, 0);
    CommSubscription fresh(true);
    CommMsgParser parser(answer);
    fresh.processSyncResponse(parser);
    benchmark::DoNotOptimize(fresh.getRootRevision());
}

void BM_OnlineUpdate(benchmark::State& state)
{
    Setup setup(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)), 1);
    uint32_t n = 1;
    for (auto _ : state) {
        setup.change(n++, true);
        setup.deliver();
    }
    if (!setup.copiesEqual())
        state.SkipWithError("the copy fell behind");
    state.SetItemsProcessed(state.iterations());
}

void BM_WholeTreeReload(benchmark::State& state)
{
    Setup setup(static_cast<size_t>(state.range(0)), static_cast<int>(state.range(1)), 0);
    uint32_t n = 1;
    for (auto _ : state) {
        setup.change(n++, false);
        reloadWhole(setup.publisher);
    }
    state.SetItemsProcessed(state.iterations());
}

void changeArgs(benchmark::internal::Benchmark* b)
{
    for (int size : {64, 1024, 16384})
        for (int depth : {1, 4, 15})
            b->Args({size, depth});
    b->ArgNames({"bodySize", "depth"});
}
BENCHMARK(BM_OnlineUpdate)->Apply(changeArgs);
BENCHMARK(BM_WholeTreeReload)->Apply(changeArgs);

// Only the publisher's side: the change, the update and one message per subscription.
void BM_PublisherFanOut(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    Setup setup(1024, 4, subscribers);
    uint32_t n = 1;
    uint64_t copied = 0;
    for (auto _ : state) {
        setup.change(n++, true);
        for (const _CommMsg& msg : setup.serverInter.posted)
            copied += msg.body._size();
        setup.serverInter.posted.clear();
    }
    // With one subscription the update's own body is sent: nothing is copied.
    if (subscribers == 1)
        copied = 0;
    state.counters["bytesCopiedPerSubscription"] =
        static_cast<double>(copied) / static_cast<double>(state.iterations() * subscribers);
    state.SetItemsProcessed(state.iterations() * subscribers);
}

void BM_PublisherFanOutWholeTree(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    Setup setup(1024, 4, 0);
    uint32_t n = 1;
    uint64_t bytes = 0;
    for (auto _ : state) {
        setup.change(n++, false);
        for (int i = 0; i < subscribers; ++i) {
            CommMsgBody answer;
            setup.publisher.composeFullSyncResponse(answer, 0);
            bytes += answer._size();
        }
    }
    state.counters["bytesCopiedPerSubscription"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations() * subscribers);
    state.SetItemsProcessed(state.iterations() * subscribers);
}
BENCHMARK(BM_PublisherFanOut)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_PublisherFanOutWholeTree)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
} // namespace
