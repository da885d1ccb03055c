// One message from the routing table's side through a Mac transport's port to the receiving side
// and back out of the port record, for bodies of 16 bytes to 1 MiB. The body changes owner on the
// way and is never copied, so the time per message should not grow with its size.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/messageport.h"
#include "platform/core/runloop.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmmac.h"

namespace
{
void BM_MacTransportRoundTrip(benchmark::State& state)
{
    CommRoutingTable table;
    CommMac10XThreadManager manager(table);
    const std::string name = "bench-" + std::to_string(state.range(0));
    CommMsgBody body; // handed back and forth, never rebuilt
    body._allocEmpty(static_cast<size_t>(state.range(0)));
    auto port = platform::LocalMessagePort::create(name, [&](int32_t, const uint8_t* data, size_t size) {
        _CommMsg msg;
        CommMac10XThreadManager::readPortMessage(msg, data, size);
        body.moveFrom(msg.body);
    });
    platform::RunLoop loop;
    loop.addSource(port->runLoopSource(), platform::commonRunLoopModes);
    CommMac10XInterface inter;
    manager.createTransport(inter, name.c_str(), CommMac10XThreadManager::mainMessageId);
    loop.runInMode(platform::defaultRunLoopMode, 0, false);

    for (auto _ : state) {
        _CommMsg msg(0x40, 5, body);
        manager.postMessage(*inter.getPhysConn(), msg);
        loop.runInMode(platform::defaultRunLoopMode, 0, false);
    }
    benchmark::DoNotOptimize(body._size());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    manager.destroyTransport(inter);
    port->invalidate();
}
BENCHMARK(BM_MacTransportRoundTrip)->RangeMultiplier(64)->Range(16, 1 << 20);
}
