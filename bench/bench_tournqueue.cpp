// The close confirmation's walk over 200 registrations (isCloseSafe of every entry) and the three
// draw-round queries of a five-card hand after three draws. Compared with what one would write
// instead: a plain std::vector of {id, flags, start, shown, sit-and-go} records scanned by the
// same rule, and a hand-written rewind of the hand over arrays.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/benchappmodule.h"
#include "gui/drawhistory.h"
#include "gui/tournregisterqueue.h"
#include "plib/commsrvtime.h"

namespace
{
using Elem = AppModule::TournRegisterQueue::TournRegisterQueueElem;
constexpr uint32_t registrations = 200;

struct PlainEntry
{
    uint32_t id;
    uint32_t flags;
    uint64_t startTime;
    bool shown;
    bool sitAndGo;
};

// A started module whose queue holds 200 registrations: a mix of sit-and-gos, started, soon
// starting and later tournaments, some shown; and the same as plain records.
class Setup : public BenchAppModule
{
public:
    Setup()
    {
        startLobby();
        CommSrvTime time;
        time._year = 2026;
        time._month = 12;
        time._day = 18;
        module.setLobbyTime(time, 0);
        const uint64_t now = module.getLobbyTimeSeconds();
        for (uint32_t i = 0; i < registrations; ++i) {
            const uint32_t flags = (i % 5 == 0 ? Elem::flagSitAndGo : 0) | (i % 23 == 0 ? Elem::flagNoWarning : 0);
            const uint64_t start = i % 5 == 0 ? 0 : now - 600 + uint64_t{i} * 60;
            const bool shown = i % 3 == 0;
            module.getTournRegisterQueue().add(Elem(1000 + i, flags, shown, -1, start, nullptr, TournRecordInfo(), 0));
            plain.push_back({1000 + i, flags, start, shown, (flags & Elem::flagSitAndGo) != 0});
        }
        lobbySeconds = now;
    }

    std::vector<PlainEntry> plain;
    uint64_t lobbySeconds = 0;
};

// The count of entries that need no warning, by the queue.
size_t safeByQueue(const AppModule::TournRegisterQueue& queue)
{
    size_t safe = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        uint32_t id = 0;
        safe += queue.isCloseSafe(i, id);
        benchmark::DoNotOptimize(id);
    }
    return safe;
}

size_t safeByScan(const std::vector<PlainEntry>& entries, uint64_t now)
{
    size_t safe = 0;
    for (const PlainEntry& e : entries) {
        bool ok;
        if (e.flags & Elem::flagNoWarning)
            ok = true;
        else if (e.startTime != 0 && e.startTime < now + 1860)
            ok = e.shown;
        else
            ok = e.sitAndGo ? e.shown : true;
        safe += ok;
    }
    return safe;
}

void BM_IsCloseSafeOver200(benchmark::State& state)
{
    Setup setup;
    const size_t expected = safeByScan(setup.plain, setup.lobbySeconds);
    for (auto _ : state) {
        const size_t safe = safeByQueue(setup.module.getTournRegisterQueue());
        if (safe != expected)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(safe);
    }
    state.SetItemsProcessed(state.iterations() * registrations);
}

void BM_IsCloseSafeOver200PlainScan(benchmark::State& state)
{
    Setup setup;
    const size_t expected = safeByQueue(setup.module.getTournRegisterQueue());
    for (auto _ : state) {
        const size_t safe = safeByScan(setup.plain, setup.lobbySeconds);
        if (safe != expected)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(safe);
    }
    state.SetItemsProcessed(state.iterations() * registrations);
}

// Five cards after three draws: positions {0, 2}, {4}, {1, 2, 3}.
DrawHistory threeDraws()
{
    DrawHistory h;
    h.cardCount = 5;
    for (uint32_t i = 0; i < 5; ++i)
        h.currentCards[i] = DrawCard{100 + i, 1};
    const uint8_t masks[3] = {0b101, 0b10000, 0b1110};
    uint32_t next = 1;
    for (uint8_t mask : masks) {
        DrawRound round;
        round.mask = mask;
        for (int bits = __builtin_popcount(mask); bits > 0; --bits)
            round.cards.push_back(DrawCard{next++, 2});
        h.rounds.push_back(round);
    }
    return h;
}

// The hand after round r by hand: positions and values in plain arrays, rewound round by round.
size_t handByLoop(const uint8_t masks[3], const uint32_t stored[3][3], const uint32_t current[5], size_t r,
                  uint32_t out[5])
{
    memcpy(out, current, 5 * sizeof(uint32_t));
    for (size_t k = 3; k > r; --k) {
        size_t i = 0;
        for (size_t j = 0; j < 5; ++j)
            if (masks[k - 1] & (1u << j))
                out[j] = stored[k - 1][i++];
    }
    return 5;
}

void BM_DrawQueries(benchmark::State& state)
{
    const DrawHistory h = threeDraws();
    DrawCard out[DrawHistory::maxCards];
    for (auto _ : state) {
        size_t total = 0;
        for (size_t r = 0; r <= 3; ++r) {
            total += drawHandAfterRound(h, r, out);
            total += drawCardsReceivedInRound(h, r, out);
            total += drawCardsDiscardedInRound(h, r, out);
        }
        // 4 hands of 5; received 5, 2, 1, 3; discarded 0, 2, 1, 3.
        if (total != 20 + 11 + 6)
            state.SkipWithError("wrong card counts");
        benchmark::DoNotOptimize(out);
    }
}

void BM_DrawHandAfterRound(benchmark::State& state)
{
    const DrawHistory h = threeDraws();
    DrawCard out[DrawHistory::maxCards];
    for (auto _ : state) {
        if (drawHandAfterRound(h, 0, out) != 5 || out[0].value != 1 || out[4].value != 3)
            state.SkipWithError("wrong hand");
        benchmark::DoNotOptimize(out);
    }
}

void BM_DrawHandAfterRoundHandWritten(benchmark::State& state)
{
    const uint8_t masks[3] = {0b101, 0b10000, 0b1110};
    const uint32_t stored[3][3] = {{1, 2, 0}, {3, 0, 0}, {4, 5, 6}};
    const uint32_t current[5] = {100, 101, 102, 103, 104};
    uint32_t out[5];
    for (auto _ : state) {
        if (handByLoop(masks, stored, current, 0, out) != 5 || out[0] != 1 || out[4] != 3)
            state.SkipWithError("wrong hand");
        benchmark::DoNotOptimize(out);
    }
}
}

BENCHMARK(BM_IsCloseSafeOver200);
BENCHMARK(BM_IsCloseSafeOver200PlainScan);
BENCHMARK(BM_DrawQueries);
BENCHMARK(BM_DrawHandAfterRound);
BENCHMARK(BM_DrawHandAfterRoundHandWritten);
