#ifndef bench_benchi18nkeys_h_included
#define bench_benchi18nkeys_h_included

// The synthetic client keys of the lookup benchmark, sorted and unique; the same list for the
// benchmark and for the generator of its gperf hash.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Keys of the client table's form: the prefix, then words of the message.
inline std::vector<std::string> benchI18nKeys(uint32_t count, std::mt19937& rng)
{
    static const char* const words[] = {"Table", "Tournament", "Cancel", "Please", "Your", "N0", "X040",
                                        "Account", "Buy_In", "Cashier", "Seat", "Limit", "ELL"};
    std::vector<std::string> names;
    while (names.size() < count)
    {
        std::string name = "TXTCLI";
        for (int w = 0; w < 3 + static_cast<int>(rng() % 4); ++w)
            name.append("_").append(words[rng() % std::size(words)]);
        name.append("_").append(std::to_string(rng() % 100000));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

constexpr uint32_t benchI18nKeyCount = 11042;
constexpr uint32_t benchI18nSeed = 42;

#endif
