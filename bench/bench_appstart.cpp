// The application module's start-up work that runs per log-in or per start: the rule building of the
// connection set-up over a server list of 20 hosts, the encoding and decoding of a stored credential, and
// the composing of the instance parameters (against the same reads and fields written by hand into a
// byte vector).
// Compared with what one would write instead: the same list built from a hash map of the settings into
// std::string addresses with a hash set for the duplicates, and the credential's cipher (DES-CBC, the
// servers' choice) driven directly through OpenSSL's EVP interface with the hexadecimal text made by hand.
#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/benchallocations.h"
#include "bench/benchappmodule.h"
#include "gui/connectionsetup.h"
#include "gui/wyxpoker.h"
#include "platform/sysinfo/netinterfaces.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commssl.h"

namespace
{
constexpr int hostCount = 20;
const char* const password = "correct-horse-battery";

std::string listSection()
{
    std::string text = "[ConnectR]\n";
    for (int n = 0; n < hostCount; ++n) {
        const std::string i = std::to_string(n);
        text += "host" + i + "=server" + i + ".kestrune.example\nweight" + i + "=" + std::to_string(n % 3 + 1) +
                "\nloc" + i + "=" + (n % 2 ? "eu" : "us") + "\nport" + i + "=" + std::to_string(4000 + n) + "\n";
    }
    return text;
}

// A module in a private temporary folder with the server list in its application ini.
class Setup : public BenchAppModule
{
public:
    Setup()
    {
        module.readUserIni();
        const std::string ini = listSection();
        module.appIniTable().loadFromBuffer(ini.data(), ini.size());
        CommSSL::init();
    }
};

template <class F>
void countAllocations(benchmark::State& state, F&& f)
{
    uint64_t allocated = 0;
    for (auto _ : state) {
        const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
        if (!f()) {
            state.SkipWithError("wrong result");
            return;
        }
        allocated += benchAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}

void BM_BuildConnectionSetup(benchmark::State& state)
{
    Setup setup;
    countAllocations(state, [&] {
        ConnectionSetup built;
        setup.module.buildConnectionSetup(built);
        return built.rules.size() == 2 && built.rules[0].targets.size() == hostCount &&
               built.rules[0].targets[hostCount - 1].text == "wyxssl0://server19.kestrune.example:4019";
    });
}

void BM_BuildListFromHashMap(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> settings;
    for (int n = 0; n < hostCount; ++n) {
        const std::string i = std::to_string(n);
        settings["host" + i] = "server" + i + ".kestrune.example";
        settings["weight" + i] = std::to_string(n % 3 + 1);
        settings["loc" + i] = n % 2 ? "eu" : "us";
        settings["port" + i] = std::to_string(4000 + n);
    }
    struct Target
    {
        std::string address;
        int weight;
        std::string location;
    };
    countAllocations(state, [&] {
        std::vector<Target> targets;
        std::unordered_set<std::string> seen;
        for (int n = 0;; ++n) {
            const std::string i = std::to_string(n);
            auto host = settings.find("host" + i);
            if (host == settings.end())
                break;
            std::string address = "wyxssl0://" + host->second + ":" + settings["port" + i];
            if (seen.insert(address).second)
                targets.push_back({std::move(address), atoi(settings["weight" + i].c_str()), settings["loc" + i]});
        }
        return targets.size() == hostCount && targets.back().address == "wyxssl0://server19.kestrune.example:4019";
    });
}

void BM_EncodeCredential(benchmark::State& state)
{
    Setup setup;
    AppModule::AuthCredentials credentials;
    credentials.userName = "alice";
    setup.module.setAuthCredentials(credentials);
    PString encoded;
    countAllocations(state, [&] {
        setup.module.encodeCredential(encoded, password);
        return encoded.length() > 2 * strlen(password);
    });
}

void BM_DecodeCredential(benchmark::State& state)
{
    Setup setup;
    AppModule::AuthCredentials credentials;
    credentials.userName = "alice";
    setup.module.setAuthCredentials(credentials);
    PString encoded, decoded;
    setup.module.encodeCredential(encoded, password);
    countAllocations(state, [&] {
        setup.module.decodeCredential(decoded, encoded.c_str(), "alice");
        return strcmp(decoded.c_str(), password) == 0;
    });
}

// DES-CBC of the secret and the user name under a fixed key, then two characters per byte, by hand.
void BM_EvpDesCbcWithHexText(benchmark::State& state)
{
    CommSSL::init();
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!des || !ctx) {
        state.SkipWithError("no DES-CBC");
        return;
    }
    const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char iv[8] = {};
    const std::string plain = std::string(password) + "alice";
    std::string text;
    countAllocations(state, [&] {
        unsigned char out[64];
        int n = 0, last = 0;
        if (!EVP_EncryptInit_ex(ctx, des, nullptr, key, iv) ||
            !EVP_EncryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(plain.c_str()),
                               static_cast<int>(plain.size() + 1)) ||
            !EVP_EncryptFinal_ex(ctx, out + n, &last))
            return false;
        text.clear();
        for (int i = 0; i < n + last; ++i) {
            text.push_back(static_cast<char>('0' + (out[i] >> 4)));
            text.push_back(static_cast<char>('0' + (out[i] & 15)));
        }
        return text.size() == static_cast<size_t>(2 * (n + last));
    });
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(des);
}

void BM_ComposeInstanceParam(benchmark::State& state)
{
    Setup setup;
    setup.module._composeInstanceParam(); // the system information is read once per process
    countAllocations(state, [&] {
        setup.module._composeInstanceParam();
        return setup.module.getInstanceParam()._size() > 18 * 4;
    });
}

// The same route and address reads and the 18 fields appended to a byte vector by hand.
void BM_InstanceParamByHand(benchmark::State& state)
{
    const auto appendText = [](std::vector<uint8_t>& out, const std::string& text) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    };
    const auto appendNumber = [](std::vector<uint8_t>& out, uint32_t value) {
        const uint32_t wire = htonl(value);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&wire);
        out.insert(out.end(), bytes, bytes + 4);
    };
    std::vector<uint8_t> body;
    countAllocations(state, [&] {
        const std::string address = sysinfo::interfaceMacAddress(sysinfo::routeInterface("server0.kestrune.example"));
        body.clear();
        for (const std::string& text : {address, std::string(32, 'S'), std::string(32, 'I'), std::string(),
                                        std::string("default,default,100 ## [0"), std::string()})
            appendText(body, text);
        for (uint32_t value : {512u, 2u, 3u | 0x2BA0u, 2u, 1u, 100u})
            appendNumber(body, value);
        appendText(body, address);
        for (uint32_t value : {1u, 2u, 1u, 1u})
            appendNumber(body, value);
        appendText(body, std::string(32, 'M'));
        return body.size() > 18 * 4;
    });
}
}

BENCHMARK(BM_ComposeInstanceParam)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstanceParamByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildConnectionSetup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildListFromHashMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeCredential)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeCredential)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvpDesCbcWithHexText)->Unit(benchmark::kMicrosecond);
