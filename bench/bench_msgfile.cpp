// The locale switch as the client runs it: i18nSetLocale reads a signed, scrambled message file of
// 34 locales x 11,042 keys, unscrambles it, checks its signature and loads the texts with the
// switch's filter; then 1,000 lookups in French. Allocations per switch and the bytes the loaded
// table holds are counted. Compared with what one would use instead: glibc gettext over a .mo of
// the same French texts made by msgfmt, its load (the first lookup) plus the same 1,000 lookups.
// Every text looked up is checked.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifdef KESTRUNE_HAVE_MSGFMT
#include <libintl.h>
#endif

#include "bench/benchallocations.h"
#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/i18n/i18n_str.h"
#include "plib/localetable.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslkeys.h"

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

std::filesystem::path benchFolder()
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrune-bench-msgfile." + std::to_string(getpid()));
    return dir;
}

struct PKeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// The install's signing step with a fresh RSA key: "#", the Base64 SHA-1 signature of the body, a
// line feed, the body. Its public half becomes "signedinikey".
std::string signedText(const std::string& body)
{
    std::unique_ptr<EVP_PKEY, PKeyFree> key(EVP_RSA_gen(2048));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    if (!key || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const uint8_t*>(body.data()), body.size()) != 1)
        return {};
    std::vector<uint8_t> signature(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const uint8_t*>(body.data()),
                       body.size()) != 1)
        return {};
    unsigned char* der = nullptr;
    const int derLength = i2d_PublicKey(key.get(), &der);
    if (derLength <= 0)
        return {};
    PString publicKey;
    CommSSLBase64::encode(publicKey, der, static_cast<size_t>(derLength));
    OPENSSL_free(der);
    CommSSLKeys::set("signedinikey", publicKey.c_str());
    PString line("#");
    CommSSLBase64::encode(line, signature.data(), length);
    return std::string(line.c_str()) + "\n" + body;
}

// The message file (the key index: the empty stub, then the keys numbered 1.. in order) written
// where the switch's hook finds it.
struct SyntheticMessages
{
    SyntheticMessages()
    {
        const LocaleTable& locales = i18nLocaleTable();
        for (uint32_t i = 0; i < keyCount; ++i)
            names.push_back(keyName(i));
        keys.push_back({CliMsgId(&i18nClientTable, 0), "TXTCLI_EMPTY_STUB"});
        for (uint32_t i = 0; i < keyCount; ++i)
            keys.push_back({CliMsgId(&i18nClientTable, i + 1), names[i].c_str()});
        std::string body;
        for (uint32_t l = 0; l < locales.count; ++l)
            for (uint32_t i = 0; i < keyCount; ++i)
                body += std::string(locales.locales[l].code) + " " + names[i] + " 0 " +
                        textOf(locales.locales[l].code, i) + "\n";
        for (uint32_t i = 0; i < keyCount; ++i)
            french.push_back(textOf(locales.locales[frenchLocale].code, i));
        for (uint32_t n = 0; n < lookupCount; ++n)
            probes.push_back((n * 7919u) % keyCount);
        i18nKeyIndexes()[0].setKeys(keys);

        const std::string text = signedText(body);
        PBlock file;
        i18nComposeMessageFile(file, text.data(), text.size(), I18nSettings::scrambleByte());
        std::filesystem::create_directories(benchFolder());
        path = (benchFolder() / "i18n.msg_cli.txt").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.ptr()),
                                                    static_cast<std::streamsize>(file.size()));
        hooks.messageFilePath = [] { return messages().path.c_str(); };
        i18nSetHooks(&hooks);
        ready = !text.empty();
    }
    ~SyntheticMessages() { std::filesystem::remove_all(benchFolder()); }

    static SyntheticMessages& messages()
    {
        static SyntheticMessages made;
        return made;
    }

    std::vector<std::string> names;
    std::vector<PMsgKey> keys;
    std::vector<std::string> french;
    std::vector<uint32_t> probes;
    std::string path;
    I18nHooks hooks;
    bool ready = false;
};

SyntheticMessages& messages()
{
    return SyntheticMessages::messages();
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
    if (!m.ready)
    {
        state.SkipWithError("the message file could not be signed");
        return;
    }
    uint64_t allocations = 0;
    size_t held = 0;
    for (auto _ : state)
    {
        // The switch frees the texts of the one before: what the table holds is measured from none.
        state.PauseTiming();
        i18nUnloadMessages();
        const size_t before = heldBytes();
        state.ResumeTiming();
        const uint64_t counted = benchAllocations.load();
        if (!i18nSetLocale(frenchLocale, true))
        {
            state.SkipWithError("the switch failed");
            break;
        }
        allocations += benchAllocations.load() - counted;
        held = heldBytes() - before;
        if (lookUp(m) != lookupCount)
        {
            state.SkipWithError("a looked-up text differs");
            break;
        }
    }
    i18nUnloadMessages();
    state.counters["allocs/switch"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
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
