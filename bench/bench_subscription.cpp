// Applying online updates to a subscription copy of a 5,000-leaf tree (50 nodes of 100 leaves):
// the time per update of one leaf, the path walk, the body copy and the revision stamps included.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/tests/commsubscrtesttree.h"

namespace
{
constexpr int nodes = 50;
constexpr int leavesPerNode = 100;
constexpr size_t batchSize = 4096;

void BM_SubscriptionOnlineUpdate(benchmark::State& state)
{
    CommSubscrTestPublisher pub;
    for (int n = 0; n < nodes; ++n) {
        pub.appendNode({});
        for (int l = 0; l < leavesPerNode; ++l)
            pub.appendLeaf({n}, "leaf " + std::to_string(l));
    }
    CommSubscription copy(true);
    {
        CommMsgBody request;
        copy.composeSyncRequest(request);
        CommMsgParser requestParser(request);
        CommMsgBody answer;
        pub.processSyncRequest(answer, requestParser);
        CommMsgParser answerParser(answer);
        copy.processSyncResponse(answerParser);
    }

    std::mt19937 rng(5000);
    std::vector<CommMsgBody> batch;
    auto makeBatch = [&] {
        batch.clear();
        for (size_t i = 0; i < batchSize; ++i) {
            pub.startUpdate();
            pub.updateLeaf({static_cast<int>(rng() % nodes), static_cast<int>(rng() % leavesPerNode)},
                           "value " + std::to_string(rng() % 1000000));
            batch.push_back(pub.finishUpdate());
        }
    };
    makeBatch();
    size_t next = 0;
    for (auto _ : state) {
        if (next == batch.size()) {
            state.PauseTiming();
            makeBatch();
            next = 0;
            state.ResumeTiming();
        }
        CommMsgParser parser(batch[next++]);
        copy.processOnlineUpdate(parser);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubscriptionOnlineUpdate);
}
