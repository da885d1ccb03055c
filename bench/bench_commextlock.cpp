// The lock manager: lock and unlock of uncontended keys against the bookkeeping a hand-written key
// lock table needs at least (an ordered map from key to holder); and a chain of 10 requests, each
// waiting for the next one's lock, closed by a request whose lock walks the whole chain and takes
// a lock over, against the same chain whose last request asks for a free key.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "commextlib/commextlock.h"

namespace
{
constexpr uint32_t keyCount = 1024;

class CountingRequest : public CommExtLockRequest
{
public:
    void onLockLost(uint32_t) override { ++lost; }

    int lost = 0;
};

void BM_LockUnlockUncontended(benchmark::State& state)
{
    CommExtLocking locking;
    CountingRequest request;
    locking.addRequest(request);
    uint32_t key = 1;
    for (auto _ : state) {
        uint32_t lockId = 0;
        if (!locking.lock("t", key, request.requestId, lockId)) {
            state.SkipWithError("an uncontended lock was refused");
            break;
        }
        locking.unlock(lockId, false);
        key = key == keyCount ? 1 : key + 1;
    }
    if (!request.havingLocks.empty())
        state.SkipWithError("a lock stayed held");
}
BENCHMARK(BM_LockUnlockUncontended);

void BM_StringLockUnlockUncontended(benchmark::State& state)
{
    CommExtLocking locking;
    CountingRequest request;
    locking.addRequest(request);
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < keyCount; ++i)
        keys.push_back("Account-" + std::to_string(i));
    size_t next = 0;
    for (auto _ : state) {
        uint32_t lockId = 0;
        if (!locking.lock("t", keys[next].c_str(), request.requestId, lockId)) {
            state.SkipWithError("an uncontended lock was refused");
            break;
        }
        locking.unlock(lockId, false);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    if (!request.havingLocks.empty())
        state.SkipWithError("a lock stayed held");
}
BENCHMARK(BM_StringLockUnlockUncontended);

void BM_OrderedMapLockUnlock(benchmark::State& state)
{
    std::map<uint32_t, uint32_t> holders;
    const uint32_t requestId = 1;
    uint32_t key = 1;
    for (auto _ : state) {
        if (!holders.emplace(key, requestId).second) {
            state.SkipWithError("an uncontended key was taken");
            break;
        }
        holders.erase(key);
        key = key == keyCount ? 1 : key + 1;
    }
    if (!holders.empty())
        state.SkipWithError("a key stayed held");
}
BENCHMARK(BM_OrderedMapLockUnlock);

// Requests 0 to 9 each hold lock i; request i waits for lock i + 1 (i < 9). Then request 9 asks
// for lock 0 (closing: a takeover after walking the chain) or for a free key; then all leave.
void runChain(benchmark::State& state, bool closeCycle)
{
    constexpr int chainLength = 10;
    CommExtLocking locking;
    int takeovers = 0;
    for (auto _ : state) {
        CountingRequest requests[chainLength];
        uint32_t lockId;
        for (int i = 0; i < chainLength; ++i) {
            locking.addRequest(requests[i]);
            locking.lock("t", static_cast<uint32_t>(i + 1), requests[i].requestId, lockId);
        }
        for (int i = 0; i + 1 < chainLength; ++i)
            locking.lock("t", static_cast<uint32_t>(i + 2), requests[i].requestId, lockId);
        const uint32_t asked = closeCycle ? 1u : static_cast<uint32_t>(chainLength + 1);
        benchmark::DoNotOptimize(locking.lock("t", asked, requests[chainLength - 1].requestId, lockId));
        takeovers += requests[0].lost;
        for (int i = chainLength - 1; i >= 0; --i)
            locking.removeRequest(requests[i].requestId);
    }
    if (takeovers != (closeCycle ? static_cast<int>(state.iterations()) : 0))
        state.SkipWithError("the chain was not broken as expected");
}

void BM_DeadlockChainOf10(benchmark::State& state)
{
    runChain(state, true);
}
BENCHMARK(BM_DeadlockChainOf10);

void BM_WaitChainOf10WithoutCycle(benchmark::State& state)
{
    runChain(state, false);
}
BENCHMARK(BM_WaitChainOf10WithoutCycle);
} // namespace
