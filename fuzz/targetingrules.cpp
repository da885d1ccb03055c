// Targeting rule texts as the global publication carries them, and the declaration parser under
// them: the first byte picks a user rule, a game rule, the class-only parse, a published rule body,
// or the declaration parser over a table of every value kind; the rest is the text or body. A
// parsed rule is valid exactly when its parse gave 0, and it is then matched against the
// tests' inputs and game object.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "gui/appfeaturevisibility.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/simpleparser.h"
#include "gui/tests/targetingtestobjects.h"
#include "plib/punireader.h"
#include "plib/punistream.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
struct AllKinds
{
    int32_t i32 = 0;
    int64_t i64 = 0;
    PString text;
    PString upper;
    bool yes = false;
    bool no = true;
    SimpleParser::TextSet names;
    SimpleParser::SuffixSet endings;
    std::vector<int32_t> v32;
    std::vector<int64_t> v64;
    SimpleParser::Intervals32 r32;
    SimpleParser::Intervals64 r64;
};

using P = SimpleParser;
constexpr SimpleParser::Property allKinds[] = {
    simpleProperty<P::kindTextSet, &AllKinds::names>("a"),   simpleProperty<P::kindSuffixSet, &AllKinds::endings>("b"),
    simpleProperty<P::kindVector32, &AllKinds::v32>("c"),    simpleProperty<P::kindVector64, &AllKinds::v64>("d"),
    simpleProperty<P::kindIntervals32, &AllKinds::r32>("e"), simpleProperty<P::kindIntervals64, &AllKinds::r64>("f"),
    simpleProperty<P::kindInt32, &AllKinds::i32>("i"),       simpleProperty<P::kindInt64, &AllKinds::i64>("j"),
    simpleProperty<P::kindFalse, &AllKinds::no>("n"),        simpleProperty<P::kindText, &AllKinds::text>("t"),
    simpleProperty<P::kindUpperText, &AllKinds::upper>("u"), simpleProperty<P::kindTrue, &AllKinds::yes>("y"),
};
static_assert(SimpleParser::isSorted(allKinds));

// Interval sets must come out sorted and disjoint.
template <class Ranges>
void checkIntervals(const Ranges& ranges)
{
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first > ranges[i].second)
            abort();
        if (i > 0 && ranges[i - 1].second >= ranges[i].first)
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string text(in.rest());
    TestTargetingInputs inputs;
    inputs.lastShown["list"] = inputs.clock.seconds - 7200;
    inputs.user.registered = CommSrvDate{2020, 2, 29};
    inputs.user.bdua[0] = 3;
    TestPokerFeature game;

    fuzzRun([&] {
        switch (mode % 5) {
        case 0: {
            TargetingRuleSet users(TargetingRuleSet::kindUser, &inputs);
            UserTargetingRule rule;
            const int32_t result = TargetingRuleSet::parseUserRule(rule, text.c_str());
            if (rule.invalid != (result != 0))
                abort();
            checkIntervals(rule.vip);
            users.addRule("list", text.c_str(), true);
            users.evaluate("list", 0);
            break;
        }
        case 1: {
            TargetingRuleSet games(TargetingRuleSet::kindGame, &inputs);
            GameTargetingRule rule;
            const int32_t result = TargetingRuleSet::parseGameRule(rule, text.c_str());
            if (rule.invalid != (result != 0))
                abort();
            checkIntervals(rule.stakes);
            games.addRule("deposit-assist-client-timeout-5", text.c_str(), true);
            games.evaluateOther(game, "deposit-assist-client-timeout", 0);
            break;
        }
        case 2: {
            PString cls;
            TargetingRuleSet::parseClass(text.c_str(), cls);
            break;
        }
        case 3: {
            CommMsgBody body;
            if (!text.empty())
                memcpy(body._append(text.size()), text.data(), text.size());
            TargetingRuleSet users(TargetingRuleSet::kindUser, &inputs);
            TargetingRuleSet games(TargetingRuleSet::kindGame, &inputs);
            TargetingRuleSet::load(body, users, &games);
            std::vector<PString> names;
            users.collectMatching("", names);
            games.collectMatching(game, "", names);
            break;
        }
        default: {
            PUniInputStreamFromString stream(text.c_str(), &i18nClientEncoding);
            PUniReader reader(&stream);
            AllKinds record;
            SimpleParser::parseStyleDeclarations(reader, &record, allKinds);
            checkIntervals(record.r32);
            checkIntervals(record.r64);
            break;
        }
        }
    });
    return 0;
}
