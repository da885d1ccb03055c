// The composition of an analytics request body (a page view with every parameter form-encoded) in
// ns and heap allocations per call, against what a user would pick instead: the same parameters
// escaped with curl_easy_escape and appended to a std::string. curl keeps "-", ".", "_" and "~" and
// writes a space as "%20", so its body differs in those bytes; each case checks its own result.
// Without libcurl its case is left out.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#if KESTRUNE_HAVE_CURL
#include <curl/curl.h>
#endif

#include "bench/benchallocations.h"
#include "bench/benchappmodule.h"
#include "gui/googleanalyticsconnection.h"

namespace
{
const char* const page = "PM/sit&go/re_register";
const char* const cookie = "GA1.2.1234567890.1700000000";

// The module, a connection that is never registered (composing needs neither the network nor a
// thread) and a page-view hit.
struct Fixture
{
    Fixture() : connection("UA-1000000-1", "UA-1000000-2", "UA-1000000-3", "UA-1000000-4", "127.0.0.1", 80)
    {
        app.module.readUserIni();
        app.module.setAnalyticsCookie(cookie);
        hit.text = page;
        hit.trackingId = "UA-1000000-1";
        hit.hitType = "pageview";
    }
    BenchAppModule app;
    GoogleAnalyticsConnection connection;
    GoogleAnalyticsConnection::Hit hit;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void reportAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(benchAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_AnalyticsBody_Composer(benchmark::State& state)
{
    Fixture& f = fixture();
    PString body;
    f.connection.composeBody(body, f.hit);
    if (strncmp(body.c_str(), "v=1&tid=UA%2D1000000%2D1&cid=", 29) != 0 ||
        !strstr(body.c_str(), "&t=pageview&dp=PM%2Fsit%26go%2Fre%5Fregister&dh=") ||
        !strstr(body.c_str(), "&cd12=GA1%2E2%2E1234567890%2E1700000000"))
        state.SkipWithError(body.c_str());
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        PString out;
        f.connection.composeBody(out, f.hit);
        benchmark::DoNotOptimize(out.c_str());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_AnalyticsBody_Composer);

#if KESTRUNE_HAVE_CURL
// The same parameters in the same order, each value escaped by curl.
void composeWithCurl(CURL* curl, const std::vector<std::pair<const char*, std::string>>& params, std::string& out)
{
    for (const auto& [name, value] : params) {
        out += name;
        char* escaped = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        out += escaped;
        curl_free(escaped);
    }
}

void BM_AnalyticsBody_CurlEscape(benchmark::State& state)
{
    Fixture& f = fixture();
    AppModule& module = f.app.module;
    const std::string install = module.getInstallParam().c_str();
    const std::vector<std::pair<const char*, std::string>> params = {
        {"v=1&tid=", "UA-1000000-1"},
        {"&cid=", install},
        {"&an=", "Kestrune.be"},
        {"&av=", module.getVersionText().c_str()},
        {"&t=", "pageview"},
        {"&dp=", page},
        {"&dh=", "www.kestrune.local"},
        {"&cd=", page},
        {"&cd14=", ""},
        {"&cd20=", ""},
        {"&cd33=", "desktopClient"},
        {"&cd13=", install},
        {"&cd26=", install},
        {"&cd55=", f.connection.getVisitId().c_str()},
        {"&cd12=", cookie},
    };
    CURL* curl = curl_easy_init();
    std::string body;
    composeWithCurl(curl, params, body);
    if (body.rfind("v=1&tid=UA-1000000-1&cid=", 0) != 0 ||
        body.find("&t=pageview&dp=PM%2Fsit%26go%2Fre_register&dh=") == std::string::npos ||
        body.find("&cd12=GA1.2.1234567890.1700000000") == std::string::npos)
        state.SkipWithError(body.c_str());
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        std::string out;
        composeWithCurl(curl, params, out);
        benchmark::DoNotOptimize(out.data());
    }
    reportAllocations(state, before);
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_AnalyticsBody_CurlEscape);
#endif
} // namespace
