// Loading the client's texts on a locale switch: i18nLoadDynamicTable with the switch's filter over
// a message body of 34 locales x 11,042 keys (the step that holds the time and the memory; the
// signature check and the unscrambling are left out), then 1,000 lookups in French. Allocations
// per load and the bytes the loaded table holds are counted. Compared with what one would use
// instead: glibc gettext over a .mo of the same French texts made by msgfmt, its load (the first
// lookup) plus the same 1,000 lookups. Every text looked up is checked.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef KESTRUNE_HAVE_MSGFMT
#include <libintl.h>
#endif

#include "bench/benchallocations.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_str.h"
#include "plib/localetable.h"
#include "plib/pblock.h"
#include "plib/pstream.h"
#include "plib/pstring.h"

namespace
{
constexpr uint32_t keyCount = 11042;
constexpr uint32_t lookupCount = 1000;
constexpr uint32_t frenchLocale = 3;

std::string keyName(uint32_t i)
{
    char name[32];
    snprintf(name, sizeof name, "TXTCLI_Bench_%05u", i);
    return name;
}

std::string textOf(const std::string& code, uint32_t i)
{
    return "Text " + std::to_string(i) + " in " + code;
}

// The message body and the key index (the empty stub, then the keys numbered 1.. in order).
struct SyntheticMessages
{
    SyntheticMessages()
    {
        const LocaleTable& locales = i18nLocaleTable();
        for (uint32_t i = 0; i < keyCount; ++i)
            names.push_back(keyName(i));
        keys.push_back({CliMsgId(&table, 0), "EMPTY_STUB"});
        for (uint32_t i = 0; i < keyCount; ++i)
            keys.push_back({CliMsgId(&table, i + 1), names[i].c_str()});
        for (uint32_t l = 0; l < locales.count; ++l)
            for (uint32_t i = 0; i < keyCount; ++i)
                body += std::string(locales.locales[l].code) + " " + names[i] + " 0 " +
                        textOf(locales.locales[l].code, i) + "\n";
        for (uint32_t i = 0; i < keyCount; ++i)
            french.push_back(textOf(locales.locales[frenchLocale].code, i));
        for (uint32_t n = 0; n < lookupCount; ++n)
            probes.push_back((n * 7919u) % keyCount);
        i18nKeyIndexes()[0].setKeys(keys);
    }

    PMsgDataTable table{nullptr, keyCount + 1, false};
    std::vector<std::string> names;
    std::vector<PMsgKey> keys;
    std::string body;
    std::vector<std::string> french;
    std::vector<uint32_t> probes;
};

SyntheticMessages& messages()
{
    static SyntheticMessages made;
    return made;
}

int32_t load(SyntheticMessages& m)
{
    PBlock bytes;
    memcpy(bytes.alloc(m.body.size()), m.body.data(), m.body.size());
    PMemInputStream input(bytes);
    PString error;
    return i18nLoadDynamicTable(i18nLocaleTable(), m.table, m.keys, input, error, i18nMessageFilter, frenchLocale);
}

// The French texts of the probes, each checked; the number found.
size_t lookUp(SyntheticMessages& m)
{
    size_t found = 0;
    PString text;
    for (uint32_t i : m.probes)
    {
        text.clear();
        PMsg(text, i18nLocaleTable(), frenchLocale, CliMsgId::find(m.names[i].c_str()));
        found += m.french[i] == text.c_str();
    }
    return found;
}

size_t heldBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_SwitchLoadAndLookups(benchmark::State& state)
{
    SyntheticMessages& m = messages();
    uint64_t allocations = 0;
    size_t held = 0;
    for (auto _ : state)
    {
        const size_t before = heldBytes();
        const uint64_t counted = benchAllocations.load();
        if (load(m) < 1)
        {
            state.SkipWithError("the load failed");
            break;
        }
        allocations += benchAllocations.load() - counted;
        held = heldBytes() - before;
        if (lookUp(m) != lookupCount)
        {
            state.SkipWithError("a looked-up text differs");
            break;
        }
        state.PauseTiming();
        i18nUnloadTable(m.table, m.table.count);
        m.table.count = keyCount + 1;
        state.ResumeTiming();
    }
    state.counters["allocs/load"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["bytes held"] = static_cast<double>(held);
}
BENCHMARK(BM_SwitchLoadAndLookups)->Unit(benchmark::kMillisecond);

#ifdef KESTRUNE_HAVE_MSGFMT
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The French texts as a .mo made by msgfmt under a folder of the program's message locale; the
// folder, or empty when msgfmt failed.
std::string makeCatalog()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kestrune-bench-mo." + std::to_string(getpid()));
    const std::filesystem::path messagesDir = dir / setlocale(LC_MESSAGES, nullptr) / "LC_MESSAGES";
    std::filesystem::create_directories(messagesDir);
    std::ofstream po(dir / "fr.po");
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (uint32_t i = 0; i < keyCount; ++i)
        po << "msgid " << quoted(keyName(i)) << "\nmsgstr " << quoted(messages().french[i]) << "\n\n";
    po.close();
    const std::string command = "msgfmt -o '" + (messagesDir / "bench.mo").string() + "' '" + (dir / "fr.po").string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return dir.string();
}

// Each load needs a domain glibc has not seen (it never unloads one): a link per iteration.
void BM_GettextLoadAndLookups(benchmark::State& state)
{
    setlocale(LC_ALL, "C.UTF-8");
    unsetenv("LANGUAGE");
    const std::string dir = makeCatalog();
    if (dir.empty())
    {
        state.SkipWithError("msgfmt failed");
        return;
    }
    const std::string messagesDir = dir + "/" + setlocale(LC_MESSAGES, nullptr) + "/LC_MESSAGES/";
    uint32_t round = 0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string domain = "bench" + std::to_string(round++);
        std::filesystem::create_symlink(messagesDir + "bench.mo", messagesDir + domain + ".mo");
        bindtextdomain(domain.c_str(), dir.c_str());
        state.ResumeTiming();
        const uint64_t counted = benchAllocations.load();
        size_t found = 0;
        for (uint32_t i : messages().probes)
            found += std::strcmp(messages().french[i].c_str(), dgettext(domain.c_str(), messages().names[i].c_str())) == 0;
        allocations += benchAllocations.load() - counted;
        if (found != lookupCount)
        {
            state.SkipWithError("a looked-up text differs");
            break;
        }
    }
    state.counters["allocs/load"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GettextLoadAndLookups)->Unit(benchmark::kMillisecond)->Iterations(50);
#endif
}
