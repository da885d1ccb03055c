// Push/pop throughput of the thread queues against a plain mutex + condition variable + deque.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commqueue.h"

namespace
{
constexpr int messagesPerProducer = 20000;

_CommMsg makeMsg(int i)
{
    _CommMsg msg(0x1E, static_cast<uint8_t>(i % 16));
    msg.body.composeUINT32(0).composeUINT32(0).composeUINT32(static_cast<uint32_t>(i));
    return msg;
}

// The usual hand-made queue: one lock, one condition variable, one FIFO.
class CondVarQueue
{
public:
    void push(_CommMsg& msg)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            fifo.push_back(std::move(msg));
        }
        ready.notify_one();
    }
    // Blocks without limit; the time-out only matches the thread queues' signature.
    int waitPop(_CommMsg& msg, int)
    {
        std::unique_lock<std::mutex> guard(mutex);
        ready.wait(guard, [this] { return !fifo.empty(); });
        msg = std::move(fifo.front());
        fifo.pop_front();
        return 0;
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<_CommMsg> fifo;
};

// One thread pushes a batch and pops it back: the uncontended cost of the two operations.
template <class Queue>
void BM_PushPopSameThread(benchmark::State& state)
{
    Queue q;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
        {
            _CommMsg msg = makeMsg(i);
            q.push(msg);
        }
        for (int i = 0; i < batch; ++i)
        {
            _CommMsg msg;
            q.waitPop(msg, -1);
            benchmark::DoNotOptimize(msg.body._size());
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// state.range(0) producer threads against one consumer blocked in its wait.
template <class Queue>
void BM_ProducersToConsumer(benchmark::State& state)
{
    const int producers = static_cast<int>(state.range(0));
    const int total = producers * messagesPerProducer;
    for (auto _ : state)
    {
        Queue q;
        std::thread consumer([&] {
            _CommMsg msg;
            for (int i = 0; i < total; ++i)
                q.waitPop(msg, -1);
        });
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&] {
                for (int i = 0; i < messagesPerProducer; ++i)
                {
                    _CommMsg msg = makeMsg(i);
                    q.push(msg);
                }
            });
        for (std::thread& t : threads)
            t.join();
        consumer.join();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
}

BENCHMARK(BM_PushPopSameThread<CommMsgQueue>)->Arg(1)->Arg(64);
BENCHMARK(BM_PushPopSameThread<CommMsgTimedQueue>)->Arg(1)->Arg(64);
BENCHMARK(BM_PushPopSameThread<CondVarQueue>)->Arg(1)->Arg(64);

BENCHMARK(BM_ProducersToConsumer<CommMsgQueue>)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProducersToConsumer<CommMsgTimedQueue>)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProducersToConsumer<CondVarQueue>)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
