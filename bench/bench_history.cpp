// The hand-history store: 10,000 finished hands through AppModule::addHistoryItem, stored at once or
// held and then stored with AppModule::storeHistoryItem, with the file step off and on (the day's
// file appended to, opened and closed for every hand). Compared with what one would write instead
// for the file step: a plain fopen/fwrite/fclose append of the same bytes. Time per hand and bytes
// written; the stored set and the file's bytes are checked.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchappmodule.h"
#include "gui/localhistoryitem.h"
#include "platform/core/mainrunloop.h"

namespace
{
constexpr int handsPerRun = 10000;
constexpr size_t byteOrderMarkSize = 3;
constexpr size_t separatorSize = 3; // three line feeds

// A hand history of a usual length (about 1.2 KB).
std::string handText()
{
    std::string text = "Kestrune Hand #0000: Hold'em No Limit (0.05/0.10) - 2017/03/02 12:00:00\n"
                       "Table 'Aldebaran' 6-max Seat #1 is the button\n";
    for (int seat = 1; seat <= 6; ++seat)
        text += "Seat " + std::to_string(seat) + ": player" + std::to_string(seat) + " (10.00 in chips)\n";
    text += "*** HOLE CARDS ***\nDealt to player1 [Ah Kd]\n";
    for (int line = 0; line < 18; ++line)
        text += "player" + std::to_string(line % 6 + 1) + ": raises 0.20 to 0.30\n";
    text += "*** SUMMARY ***\nTotal pot 2.40 | Rake 0.10\nBoard [2c 7d Jh Qs 3c]\n";
    return text;
}

// A started module whose own files lie in a temporary folder; the file step writes below it.
class Setup : public BenchAppModule
{
public:
    explicit Setup(bool saveHands)
    {
        folder = root + "/hands/";
        std::ofstream(module.getUserIniPath().c_str())
            << "[VizuOption]\nSaveMyHands=" << (saveHands ? 1 : 0) << "\nSaveMyHandsPath=" << folder << "\n";
        module.createSignalEngine();
        module.createDialogEngine();
        module.readUserIni();
        if (!module.startLobbyModule())
            abort();
        module.loadUserOptions();
        AppModule::AuthCredentials credentials;
        credentials.userName = "jo";
        credentials.password = "secret";
        module.setAuth(credentials);
        hand.text = handText().c_str();
        hand.text2 = hand.text;
        hand.fileTitle = "Aldebaran.txt";
    }
    ~Setup()
    {
        // The cleaners the store started hand themselves to the main loop.
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.2, false);
    }

    // Each run writes a day of its own.
    void nextDay()
    {
        ++day;
        hand.date = 2017u | 3u << 16 | day << 24;
        std::filesystem::remove_all(folder);
    }
    std::string dayFile() const
    {
        char name[32];
        snprintf(name, sizeof name, "HH%04u%02u%02u ", 2017u, 3u, day);
        return folder + "jo/" + name + "Aldebaran.txt";
    }

    std::string folder;
    AppModule::LocalHistoryItem hand;
    uint64_t nextHandId = 1;
    uint32_t day = 0;
};

uint64_t fileSize(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void report(benchmark::State& state, uint64_t written)
{
    // Inverted rate of hands per nanosecond: nanoseconds per hand.
    state.counters["ns_per_hand"] = benchmark::Counter(double(state.iterations()) * handsPerRun * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_written"] = double(written);
}

// held: each hand first held (delay flag), then stored by index.
void storeHands(benchmark::State& state, bool saveHands, bool held)
{
    Setup setup(saveHands);
    const size_t handBytes = strlen(setup.hand.text.c_str()) + separatorSize;
    uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.nextDay();
        state.ResumeTiming();
        for (int n = 0; n < handsPerRun; ++n) {
            setup.hand.handId = setup.nextHandId++;
            std::vector<PString> lines;
            setup.module.addHistoryItem(setup.hand, lines, held);
            if (held)
                setup.module.storeHistoryItem(0);
        }
        state.PauseTiming();
        const uint64_t expected = saveHands ? byteOrderMarkSize + handBytes * handsPerRun : 0;
        const uint64_t size = fileSize(setup.dayFile());
        if (size != expected || setup.module.countStoredHands() != AppModule::maxStoredHands ||
            !setup.module.findStoredHand(setup.nextHandId - 1) || setup.module.countPendingHistoryItems() != 0) {
            state.SkipWithError("wrong store result");
            break;
        }
        written += size;
        state.ResumeTiming();
    }
    report(state, written);
}

void BM_StoreAtOnce_FileOff(benchmark::State& state)
{
    storeHands(state, false, false);
}
void BM_StoreAtOnce_FileOn(benchmark::State& state)
{
    storeHands(state, true, false);
}
void BM_HeldThenStored_FileOff(benchmark::State& state)
{
    storeHands(state, false, true);
}
void BM_HeldThenStored_FileOn(benchmark::State& state)
{
    storeHands(state, true, true);
}

// The file step as one would write it by hand: the same bytes appended, the file opened for each hand.
void BM_PlainFwrite(benchmark::State& state)
{
    Setup setup(false);
    std::string text = handText() + "\n\n\n";
    const unsigned char mark[] = {0xEF, 0xBB, 0xBF};
    uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.nextDay();
        std::filesystem::create_directories(setup.folder + "jo/");
        const std::string path = setup.dayFile();
        state.ResumeTiming();
        for (int n = 0; n < handsPerRun; ++n) {
            FILE* file = fopen(path.c_str(), "a");
            if (!file)
                break;
            if (fseek(file, 0, SEEK_END) == 0 && ftell(file) == 0)
                fwrite(mark, 1, sizeof mark, file);
            fwrite(text.data(), 1, text.size(), file);
            fclose(file);
        }
        state.PauseTiming();
        const uint64_t size = fileSize(path);
        if (size != sizeof mark + text.size() * handsPerRun) {
            state.SkipWithError("wrong file size");
            break;
        }
        written += size;
        state.ResumeTiming();
    }
    report(state, written);
}
}

BENCHMARK(BM_StoreAtOnce_FileOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldThenStored_FileOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAtOnce_FileOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldThenStored_FileOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond);
