// The country and region lookups of the account and address forms: countryCodeByName for a name near
// the end of the English table and for an alias, regionCodeByNameOrCode over the 110 Italian
// provinces, and the membership tests (a code in the list and one outside it).
// Compared with what one would write instead: a std::unordered_map from the lower-cased names (and
// aliases, and codes) to the codes, the input lower-cased per call as it must be; a sorted
// std::vector of the same keys searched with std::lower_bound; a std::unordered_set of the member
// codes. Every result is checked.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gui/countries.h"
#include "gui/i18n/i18n_str.h"
#include "gui/regions.h"

namespace
{

const char* const aliases[][2] = {{"US", "US"},      {"U S", "US"},     {"USA", "US"},     {"USA.", "US"},
                                  {"U S A", "US"},   {"U.S.A", "US"},   {"U.S.A.", "US"},  {"U. S. A.", "US"},
                                  {"U.S", "US"},     {"U.S.", "US"},    {"U. S.", "US"},   {"UK", "GB"},
                                  {"U.K", "GB"},     {"U.K.", "GB"},    {"England", "GB"}, {"Scotland", "GB"},
                                  {"The Netherlands", "NL"}};

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The lookups one would build over the same rows: name or code (lower-cased) to code.
struct NameIndex
{
    std::unordered_map<std::string, const char*> hashed;
    std::vector<std::pair<std::string, const char*>> sorted;

    void add(std::string_view key, const char* code)
    {
        hashed.emplace(lowered(key), code);
        sorted.emplace_back(lowered(key), code);
    }
    void finish()
    {
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     sorted.end());
    }
    const char* findHashed(std::string_view text) const
    {
        const auto found = hashed.find(lowered(text));
        return found == hashed.end() ? "" : found->second;
    }
    const char* findSorted(std::string_view text) const
    {
        const std::string key = lowered(text);
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), key,
                                            [](const auto& row, const std::string& k) { return row.first < k; });
        return found != sorted.end() && found->first == key ? found->second : "";
    }
};

const NameIndex& countryIndex()
{
    static const NameIndex index = [] {
        NameIndex built;
        for (const NameCodeRow& row : countriesEnglish) {
            built.add(row.name, row.code);
            built.add(row.code, row.code);
        }
        for (const auto& alias : aliases)
            built.add(alias[0], alias[1]);
        built.finish();
        return built;
    }();
    return index;
}

const NameIndex& italianProvinceIndex()
{
    static const NameIndex index = [] {
        NameIndex built;
        for (const NameCodeRow& row : regionTable("IT", 9)) {
            built.add(row.name, row.code);
            built.add(row.code, row.code);
        }
        built.finish();
        return built;
    }();
    return index;
}

// The queries: a name near the end of the English table, an alias, the last province by name.
struct Query
{
    const char* text;
    const char* code;
};
const Query countryQueries[] = {{"vIRGIN ISLANDS (U.S.)", "VI"}, {"U. S. A.", "US"}};
const Query provinceQuery = {"viterbo", "VT"};

template <class Lookup>
void run(benchmark::State& state, const Query& query, Lookup&& lookup)
{
    for (auto _ : state) {
        const char* code = lookup(query.text);
        benchmark::DoNotOptimize(code);
        if (strcmp(code, query.code) != 0) {
            state.SkipWithError("wrong code");
            break;
        }
    }
}

void BM_CountryCodeByName(benchmark::State& state)
{
    run(state, countryQueries[state.range(0)], [](const char* text) { return countryCodeByName(text); });
}
BENCHMARK(BM_CountryCodeByName)->ArgName("alias")->Arg(0)->Arg(1);

void BM_CountryUnorderedMap(benchmark::State& state)
{
    const NameIndex& index = countryIndex();
    run(state, countryQueries[state.range(0)], [&](const char* text) { return index.findHashed(text); });
}
BENCHMARK(BM_CountryUnorderedMap)->ArgName("alias")->Arg(0)->Arg(1);

void BM_CountrySortedVector(benchmark::State& state)
{
    const NameIndex& index = countryIndex();
    run(state, countryQueries[state.range(0)], [&](const char* text) { return index.findSorted(text); });
}
BENCHMARK(BM_CountrySortedVector)->ArgName("alias")->Arg(0)->Arg(1);

void BM_RegionCodeByNameOrCode(benchmark::State& state)
{
    i18nCurrentLocale = 9;
    run(state, provinceQuery, [](const char* text) { return regionCodeByNameOrCode(text, "IT"); });
    i18nCurrentLocale = 0;
}
BENCHMARK(BM_RegionCodeByNameOrCode);

void BM_RegionUnorderedMap(benchmark::State& state)
{
    const NameIndex& index = italianProvinceIndex();
    run(state, provinceQuery, [&](const char* text) { return index.findHashed(text); });
}
BENCHMARK(BM_RegionUnorderedMap);

void BM_RegionSortedVector(benchmark::State& state)
{
    const NameIndex& index = italianProvinceIndex();
    run(state, provinceQuery, [&](const char* text) { return index.findSorted(text); });
}
BENCHMARK(BM_RegionSortedVector);

// Membership: a listed code and one outside the list, in turn.
const char* const memberProbes[] = {"VN", "ZW"};

template <class Test>
void runMembership(benchmark::State& state, Test&& test)
{
    size_t next = 0;
    for (auto _ : state) {
        const bool member = test(memberProbes[next]);
        benchmark::DoNotOptimize(member);
        if (member != (next == 0)) {
            state.SkipWithError("wrong membership");
            break;
        }
        next ^= 1;
    }
}

void BM_IsAddressCheckCountry(benchmark::State& state)
{
    runMembership(state, [](const char* code) { return isAddressCheckCountry(code); });
}
BENCHMARK(BM_IsAddressCheckCountry);

void BM_MembershipUnorderedSet(benchmark::State& state)
{
    std::unordered_set<std::string_view> members;
    for (const NameCodeRow& row : countriesEnglish)
        if (isAddressCheckCountry(row.code))
            members.insert(row.code);
    if (members.size() != 111) {
        state.SkipWithError("the list is not 111 codes");
        return;
    }
    runMembership(state, [&](const char* code) { return members.count(code) != 0; });
}
BENCHMARK(BM_MembershipUnorderedSet);

void BM_SmallMemberships(benchmark::State& state)
{
    for (auto _ : state) {
        const bool results[] = {isMigrationCheckCountry("IT"), isFrenchTerritory("RE"), isDiffAddressCountry("TR"),
                                isMigrationCheckCountry("DE")};
        benchmark::DoNotOptimize(results);
        if (!results[0] || !results[1] || !results[2] || results[3]) {
            state.SkipWithError("wrong membership");
            break;
        }
    }
}
BENCHMARK(BM_SmallMemberships);

} // namespace
