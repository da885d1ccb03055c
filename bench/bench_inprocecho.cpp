// In-process echo through one routing table: T client pools (one per benchmark thread, each on its
// own Mac transport served by that thread's run loop) talk to one server object on a local thread,
// 64-byte user messages, 16 in flight per client. Against the same pattern over what a user would
// write instead: a std::deque + std::mutex + std::condition_variable queue per client and one for a
// server thread that answers with a copy. Every answer is checked; items are answers received by all
// threads together, T = 1 and 4.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchechopeers.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmmac.h"

namespace
{
constexpr size_t messageSize = 64;
constexpr int inFlight = 16;

// The routing table with the echo object and the Mac manager of the client pools, built once.
struct RoutedWorld
{
    RoutedWorld()
    {
        table.start();
        up = BenchEcho::startServerObject(table, local, objects);
    }
    ~RoutedWorld()
    {
        table.shutdown();
        table.waitUntilTerminated(60);
    }

    CommRoutingTable table;
    CommLocalThreadManager local{table};
    CommMac10XThreadManager mac{table};
    BenchEcho::ServerObjectFactory objects;
    bool up = false;
};

void BM_RoutedEcho(benchmark::State& state)
{
    static RoutedWorld world;
    static std::atomic<int> transports{0};
    if (!world.up) {
        state.SkipWithError("echo object not registered");
        return;
    }
    BenchEcho::PortClient client(world.mac, "bench-echo-" + std::to_string(transports++));
    CommClientNullGuardFactory guards;
    BenchEcho::ClientConnection conn(guards, messageSize);
    if (!client.open(conn)) {
        state.SkipWithError("connection not granted");
        return;
    }
    conn.refill = true;
    for (int i = 0; i < inFlight; ++i)
        conn.send();
    uint64_t wanted = 0;
    for (auto _ : state) {
        ++wanted;
        if (!client.runUntil([&] { return conn.answered >= wanted; })) {
            state.SkipWithError("answers stopped");
            break;
        }
    }
    conn.refill = false;
    if (!client.runUntil([&] { return conn.answered == conn.sent; }) || conn.wrong != 0)
        state.SkipWithError("answer lost or changed");
    client.pool.disconnect(conn);
    state.SetItemsProcessed(state.iterations());
}

template <class T>
class NaiveQueue
{
public:
    void push(T item)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            items.push_back(std::move(item));
        }
        ready.notify_one();
    }
    T pop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return !items.empty(); });
        T item = std::move(items.front());
        items.pop_front();
        return item;
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
};

using NaiveMessage = std::vector<uint8_t>;

struct NaiveRequest
{
    NaiveQueue<NaiveMessage>* replyTo; // null: the server stops
    NaiveMessage body;
};

// One server thread answering every request with a copy of its bytes.
struct NaiveServer
{
    NaiveServer()
        : thread([this] {
              for (NaiveRequest request = inbox.pop(); request.replyTo; request = inbox.pop())
                  request.replyTo->push(NaiveMessage(request.body.begin(), request.body.end()));
          })
    {
    }
    ~NaiveServer()
    {
        inbox.push(NaiveRequest{nullptr, {}});
        thread.join();
    }

    NaiveQueue<NaiveRequest> inbox;
    std::thread thread;
};

void BM_NaiveQueueEcho(benchmark::State& state)
{
    static NaiveServer server;
    NaiveQueue<NaiveMessage> inbox;
    NaiveMessage payload(messageSize);
    for (size_t i = 0; i < messageSize; ++i)
        payload[i] = static_cast<uint8_t>(i * 131 + 7);
    for (int i = 0; i < inFlight; ++i)
        server.inbox.push(NaiveRequest{&inbox, payload});
    uint64_t wrong = 0;
    for (auto _ : state) {
        const NaiveMessage answer = inbox.pop();
        wrong += answer != payload;
        server.inbox.push(NaiveRequest{&inbox, payload});
    }
    for (int i = 0; i < inFlight; ++i)
        wrong += inbox.pop() != payload;
    if (wrong != 0)
        state.SkipWithError("answer changed");
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RoutedEcho)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_NaiveQueueEcho)->Threads(1)->Threads(4)->UseRealTime();
} // namespace
