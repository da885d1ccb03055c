// Targeting rules: parsing 1,000 rule texts of the published size (user and game rules naming
// keywords of every type), evaluating a list of 20 user rules and one of 20 game rules (only the
// last rule of each matches, so every rule is tried), and collectMatching over 200 lists. The
// comparison holds the same rules as a plain std::map of std::string (keyword to value text, no
// suffix sets or parsed ranges) and reads the values at each evaluation; both give the same answers,
// checked before timing. Reported: ns per rule or per evaluation, and allocations per operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <string>
#include <vector>

#include "bench/benchallocations.h"
#include "gui/appfeaturevisibility.h"
#include "gui/appfeaturevisibility_tables.h"
#include "gui/tests/targetingtestobjects.h"

namespace
{
// The bench's user: real money allowed, VIP level 3, web id ending in 42.
struct BenchInputs : TestTargetingInputs
{
    BenchInputs()
    {
        user.accountFlags = 0x8;
        user.userId = "player42";
        user.webId = "100042";
        user.country = "de";
        user.vipLevel = 3;
    }
};

// An Omaha pot-limit cash table of six in euros.
struct BenchGame : TestPokerFeature
{
    BenchGame()
    {
        bits = 0x10;
        currency = "EUR";
        stakesValue = 200;
        size = 6;
    }
};

// A user rule: the web id filter of every rule but the last fails the user (answer -1).
std::string userRule(int i, bool matching)
{
    return "class: 'user'; lang: 'en', 'de', 'fr'; country: 'at', 'de', 'ch'; vip: 1-3, 5; "
           "platform: 'mac', 'win'; from: 800; to: 2300; random: 100; velocity: 0; flag: 'real-money-ok'; "
           "no-priv: 'self-excluded'; user-filter: 'a', 'p'; web-id-filter: '" +
           std::string(matching ? "42" : "9") + "', '" + std::to_string(100 + i) + "1'; no-deposit";
}

// A game rule: the size range of every rule but the last excludes the table.
std::string gameRule(bool matching)
{
    return std::string("class: 'poker'; game: 'holdem', 'omaha'; currency: 'usd', 'eur'; stakes: 10-200, 400; "
                       "size: ") +
           (matching ? "2-9" : "8-10") + "; tourn: 'no'; cash; entrants: 0-100; buyin: 0";
}

// The plain holder: each rule a map from keyword to its value text.
using PlainRule = std::map<std::string, std::string>;
using PlainLists = std::map<std::string, std::vector<PlainRule>>;

PlainRule plainParse(const std::string& text)
{
    PlainRule rule;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string declaration = text.substr(at, end - at);
        const size_t colon = declaration.find(':');
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        if (colon == std::string::npos)
            rule[trim(declaration)] = "";
        else
            rule[trim(declaration.substr(0, colon))] = trim(declaration.substr(colon + 1));
        at = end + 1;
    }
    return rule;
}

std::vector<std::string> plainItems(const std::string& value)
{
    std::vector<std::string> items;
    size_t at = 0;
    while (at <= value.size()) {
        size_t end = value.find(',', at);
        if (end == std::string::npos)
            end = value.size();
        std::string item = value.substr(at, end - at);
        item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return c == ' ' || c == '\''; }),
                   item.end());
        items.push_back(item);
        at = end + 1;
    }
    return items;
}

bool plainInRanges(const std::string& value, int64_t x)
{
    for (const std::string& item : plainItems(value)) {
        const size_t dash = item.find('-');
        const int64_t low = atoll(item.c_str());
        const int64_t high = dash == std::string::npos ? low : atoll(item.c_str() + dash + 1);
        if (x >= low && x <= high)
            return true;
    }
    return false;
}

bool plainNamed(const std::string& value, const char* x)
{
    for (const std::string& item : plainItems(value))
        if (strcasecmp(item.c_str(), x) == 0)
            return true;
    return false;
}

int plainMatchUser(const PlainRule& rule, const TargetingUserData& user)
{
    auto has = [&](const char* key) { return rule.find(key) != rule.end(); };
    if (has("lang") && !plainNamed(rule.at("lang"), user.language))
        return 0;
    if (has("country") && !plainNamed(rule.at("country"), user.country))
        return 0;
    if (has("platform") && !plainNamed(rule.at("platform"), "mac"))
        return 0;
    if (has("vip") && !plainInRanges(rule.at("vip"), user.vipLevel))
        return 0;
    if (has("user-filter")) {
        bool found = false;
        for (const std::string& item : plainItems(rule.at("user-filter")))
            found = found || strncasecmp(user.userId, item.c_str(), item.size()) == 0;
        if (!found)
            return 0;
    }
    if (has("web-id-filter")) {
        const std::string id = user.webId;
        bool found = false;
        for (const std::string& item : plainItems(rule.at("web-id-filter")))
            found = found || (id.size() >= item.size() && id.compare(id.size() - item.size(), item.size(), item) == 0);
        if (!found)
            return -1;
    }
    return 1;
}

int plainMatchGame(const PlainRule& rule, const PokerFeatureInter& game)
{
    auto has = [&](const char* key) { return rule.find(key) != rule.end(); };
    if (has("game")) {
        uint64_t mask = 0;
        for (const std::string& item : plainItems(rule.at("game")))
            if (const TargetingMaskRow* row = findTargetingName(targetingGameCodes, item.c_str()))
                mask |= row->bits;
        const uint64_t bits = game.gameVariantBits();
        if (bits == 0 || (bits & ~mask) != 0)
            return 0;
    }
    if (has("currency") && !plainNamed(rule.at("currency"), game.currencyCode()))
        return 0;
    if (has("stakes") && !plainInRanges(rule.at("stakes"), game.stakes()))
        return 0;
    if (has("size") && !plainInRanges(rule.at("size"), game.tableSize()))
        return 0;
    if (has("entrants") && !plainInRanges(rule.at("entrants"), game.entrants()))
        return 0;
    return 1;
}

template <class Match>
int plainEvaluate(const PlainLists& lists, const std::string& name, Match match)
{
    auto found = lists.find(name);
    if (found == lists.end())
        return 0;
    int answer = 0;
    for (const PlainRule& rule : found->second) {
        const int a = match(rule);
        if (a == 1)
            return 1;
        if (a < 0)
            answer = -1;
    }
    return answer;
}

struct Fixture
{
    BenchInputs inputs;
    BenchGame game;
    TargetingUserData user;
    TargetingRuleSet users{TargetingRuleSet::kindUser, &inputs};
    TargetingRuleSet games{TargetingRuleSet::kindGame, &inputs};
    PlainLists plainUsers;
    PlainLists plainGames;

    Fixture()
    {
        inputs.readUser(user);
        for (int i = 0; i < 20; ++i) {
            const std::string u = userRule(i, i == 19);
            users.addRule("offer", u.c_str(), true);
            plainUsers["offer"].push_back(plainParse(u));
            const std::string g = gameRule(i == 19);
            games.addRule("offer", g.c_str(), true);
            plainGames["offer"].push_back(plainParse(g));
        }
        for (int i = 0; i < 200; ++i) {
            const std::string name = "--table-theme-" + std::to_string(1000 + i);
            const std::string g = gameRule(i % 2 == 0);
            games.addRule(name.c_str(), g.c_str(), true);
            plainGames[name].push_back(plainParse(g));
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<std::string> publishedTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(i % 2 ? gameRule(i % 4 == 1) : userRule(i, i % 4 == 0));
    return texts;
}

void BM_ParseRules(benchmark::State& state)
{
    const std::vector<std::string> texts = publishedTexts();
    for (auto _ : state) {
        TargetingRuleSet users(TargetingRuleSet::kindUser, &fixture().inputs);
        TargetingRuleSet games(TargetingRuleSet::kindGame, &fixture().inputs);
        for (size_t i = 0; i < texts.size(); ++i)
            (i % 2 ? games : users).addRule("list", texts[i].c_str(), true);
        const auto* list = users.findList("list");
        if (!list || (*list)[0]->invalid)
            state.SkipWithError("a published rule did not parse");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

void BM_ParseRulesPlainMap(benchmark::State& state)
{
    const std::vector<std::string> texts = publishedTexts();
    for (auto _ : state) {
        PlainLists lists;
        for (const std::string& text : texts)
            lists["list"].push_back(plainParse(text));
        benchmark::DoNotOptimize(lists);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

template <class Evaluate>
void runEvaluations(benchmark::State& state, int expected, Evaluate evaluate)
{
    if (evaluate() != expected) {
        state.SkipWithError("the list does not give the expected answer");
        return;
    }
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate());
    state.counters["allocations_per_op"] =
        static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_EvaluateUserList(benchmark::State& state)
{
    Fixture& f = fixture();
    runEvaluations(state, 1, [&] { return f.users.evaluate("offer", 0); });
}

void BM_EvaluateUserListPlainMap(benchmark::State& state)
{
    Fixture& f = fixture();
    runEvaluations(state, 1, [&] {
        TargetingUserData user;
        f.inputs.readUser(user);
        return plainEvaluate(f.plainUsers, "offer", [&](const PlainRule& rule) { return plainMatchUser(rule, user); });
    });
}

void BM_EvaluateGameList(benchmark::State& state)
{
    Fixture& f = fixture();
    runEvaluations(state, 1, [&] { return f.games.evaluateOther(f.game, "offer", 0); });
}

void BM_EvaluateGameListPlainMap(benchmark::State& state)
{
    Fixture& f = fixture();
    runEvaluations(state, 1, [&] {
        return plainEvaluate(f.plainGames, "offer", [&](const PlainRule& rule) { return plainMatchGame(rule, f.game); });
    });
}

void BM_CollectMatching(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<PString> out;
    out.reserve(200);
    runEvaluations(state, 100, [&] { return static_cast<int>(f.games.collectMatching(f.game, "--table-theme-", out)); });
}

void BM_CollectMatchingPlainMap(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<std::string> out;
    out.reserve(200);
    const std::string prefix = "--table-theme-";
    runEvaluations(state, 100, [&] {
        out.clear();
        for (auto it = f.plainGames.upper_bound(prefix); it != f.plainGames.end() && it->first.starts_with(prefix);
             ++it)
            for (const PlainRule& rule : it->second)
                if (plainMatchGame(rule, f.game) == 1) {
                    out.push_back(it->first);
                    break;
                }
        return static_cast<int>(out.size());
    });
}

BENCHMARK(BM_ParseRules);
BENCHMARK(BM_ParseRulesPlainMap);
BENCHMARK(BM_EvaluateUserList);
BENCHMARK(BM_EvaluateUserListPlainMap);
BENCHMARK(BM_EvaluateGameList);
BENCHMARK(BM_EvaluateGameListPlainMap);
BENCHMARK(BM_CollectMatching);
BENCHMARK(BM_CollectMatchingPlainMap);
} // namespace
