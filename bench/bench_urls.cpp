// Page addresses and URI escaping as the client composes them: a logged-in user's page address
// with every standard parameter and a handler adding five pairs, and the escaping of 1 KB of mixed
// text. The escaping is compared with what one would use instead, libcurl's curl_easy_escape over
// the same text in UTF-8 (its allowed set is RFC 3986's, four characters smaller than the
// client's).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

#include "bench/benchallocations.h"
#include "bench/benchappmodule.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/uriescape.h"
#include "gui/uriparserimpl.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

#if KESTRUNE_HAVE_CURL
#include <curl/curl.h>
#endif

namespace
{
// About 1 KB in the client encoding (code page 1252): letters, digits, spaces, separators of
// addresses and accented letters.
std::string mixedText()
{
    const std::string piece = "Caf\xe9 cr\xe8me & tarte/fa\xe7on? 100% s\xfbr = ja! (x*y) ~ 2024-01-31_ok. ";
    std::string text;
    while (text.size() < 1024)
        text += piece;
    return text.substr(0, 1024);
}

class FivePairs : public ResolveUrlHandler
{
public:
    void extraParams(std::map<PString, PString>& params) const override
    {
        params[PString("campaign")] = "spring sale";
        params[PString("origin")] = "lobby/banner";
        params[PString("pos")] = "3";
        params[PString("ref")] = "news#12";
        params[PString("variant")] = "b";
    }
    void deliverUrl(const PString&) override {}
};

// A logged-in module with the prefix list of web.example.
class UrlSetup : public BenchAppModule
{
public:
    UrlSetup()
    {
        module.createSignalEngine();
        module.createDialogEngine();
        module.readUserIni();
        // The log-in is announced to the lobby.
        if (!module.startLobbyModule())
            abort();
        module.appIniTable().getOrCreateSection("App")->setValue("Domain", "web.example");
        module.fillRedirectorList();
        module.setUserIniString("User", "Country", "DE");
        module.setAuthUserName("john", nullptr);
        currentUserAccount.webId = "W-7";
        currentUserAccount.email = "john@mail.example";
        module.confirmAuth(nullptr, 1, false);
        module.setIpCountry("PL");
    }
    ~UrlSetup() { currentUserAccount.clear(); }
};

void BM_ComposeWebUrl(benchmark::State& state)
{
    UrlSetup setup;
    FivePairs handler;
    PString url;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        url.clear();
        composeWebUrl(url, 17, 3, "cashier/deposit?amount=10#top", "T0KEN-0123456789abcdef", "S1GN/ATURE=", &handler);
        benchmark::DoNotOptimize(url.c_str());
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    const char* const start = "https://web.example/REDIRECTOR/fr/DE/cashier/deposit?campaign=spring%20sale&";
    if (strncmp(url.c_str(), start, strlen(start)) != 0 ||
        !strstr(url.c_str(), "&token=T0KEN-0123456789abcdef&signature=S1GN%2FATURE%3D") ||
        !strstr(url.c_str(), "&_n=1&amount=10#top"))
        state.SkipWithError("unexpected address");
}

void BM_UriEscape(benchmark::State& state)
{
    const std::string text = mixedText();
    PString out;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        out.clear();
        uriEscape(out, text.c_str());
        benchmark::DoNotOptimize(out.c_str());
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    PString back;
    uriUnescape(back, out.c_str());
    if (text != back.c_str())
        state.SkipWithError("escaped text does not come back");
}

#if KESTRUNE_HAVE_CURL
std::string utf8Of(const std::string& clientText)
{
    PString out;
    i18nToUtf8(out, clientText.c_str());
    return out.c_str();
}

void BM_CurlEasyEscape(benchmark::State& state)
{
    const std::string text = utf8Of(mixedText());
    CURL* curl = curl_easy_init();
    char* escaped = nullptr;
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        curl_free(escaped);
        escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(escaped);
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    const std::string last = escaped ? escaped : "";
    curl_free(escaped);
    int length = 0;
    char* back = curl_easy_unescape(curl, last.c_str(), static_cast<int>(last.size()), &length);
    if (std::string(back, static_cast<size_t>(length)) != text)
        state.SkipWithError("escaped text does not come back");
    curl_free(back);
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_CurlEasyEscape);
#endif
}

BENCHMARK(BM_ComposeWebUrl);
BENCHMARK(BM_UriEscape);
