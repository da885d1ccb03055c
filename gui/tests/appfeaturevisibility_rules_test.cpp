#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gui/appfeaturevisibility.h"
#include "gui/appfeaturevisibility_tables.h"
#include "gui/tests/rulebodyutil.h"
#include "gui/tests/targetingtestobjects.h"
#include "gui/useraccount.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using TestInputs = TestTargetingInputs;
using TestGame = TestPokerFeature;

class TargetingRulesTest : public testing::Test
{
protected:
    int32_t userAnswer(const char* text)
    {
        TargetingRuleSet set(TargetingRuleSet::kindUser, &inputs);
        set.addRule("list", text, true);
        return set.evaluate("list", 99);
    }
    int32_t gameAnswer(const char* text)
    {
        TargetingRuleSet set(TargetingRuleSet::kindGame, &inputs);
        set.addRule("list", text, true);
        return set.evaluateOther(game, "list", 99);
    }

    TestInputs inputs;
    TestGame game;
    TargetingRuleSet users{TargetingRuleSet::kindUser, &inputs};
    TargetingRuleSet games{TargetingRuleSet::kindGame, &inputs};
};

TEST_F(TargetingRulesTest, FirstRuleAnsweringOneDecidesAndMinusOneWaits)
{
    users.addRule("deposit-assist-cashier-timeout-10", "web-id-filter: '7'", true);
    users.addRule("deposit-assist-cashier-timeout-20", "lang: 'en'", true);
    int64_t number = -1;
    EXPECT_EQ(users.evaluate("deposit-assist-cashier-timeout", 0, &number), 1);
    EXPECT_EQ(number, 20);

    users.addRule("deposit-assist-client-timeout-30", "web-id-filter: '7'", true);
    users.addRule("deposit-assist-client-timeout-40", "lang: 'fr'", true);
    number = -1;
    EXPECT_EQ(users.evaluate("deposit-assist-client-timeout", 0, &number), -1);
    EXPECT_EQ(number, 30);
}

TEST_F(TargetingRulesTest, LastExcludingRuleGivesTheNumberAndNoMatchGivesNone)
{
    users.addRule("deposit-assist-client-timeout-1", "web-id-filter: '7'", true);
    users.addRule("deposit-assist-client-timeout-2", "user-int-filter: '9'", true);
    int64_t number = -1;
    EXPECT_EQ(users.evaluate("deposit-assist-client-timeout", 0, &number), -1);
    EXPECT_EQ(number, 2);
    users.addRule("none", "lang: 'fr'", true);
    number = -1;
    EXPECT_EQ(users.evaluate("none", 5, &number), 0);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(users.evaluate("unknown", 5, &number), 5);
    EXPECT_EQ(number, -1);
}

TEST_F(TargetingRulesTest, TimeOutListsTakeTheNumberAfterTheDash)
{
    users.addRule("deposit-assist-cashier-timeout-30", "", true);
    users.addRule("deposit-assist-cashier-timeout30", "", true);
    users.addRule("Deposit-assist-cashier-timeout-5", "", true);
    const auto* list = users.findList("deposit-assist-cashier-timeout");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]->number, 30);
    EXPECT_NE(users.findList("deposit-assist-cashier-timeout30"), nullptr);
    EXPECT_NE(users.findList("deposit-assist-cashier-timeout-5"), nullptr);
    EXPECT_EQ(users.allLists().size(), 3u);
}

TEST_F(TargetingRulesTest, ListNamesIgnoreCaseAndKeepTheOrderOfRules)
{
    users.addRule("PromoA", "lang: 'fr'", true);
    users.addRule("promoa", "lang: 'en'", true);
    EXPECT_EQ(users.evaluate("PROMOA", 0), 1);
    EXPECT_EQ(users.findList("promoA")->size(), 2u);
}

TEST_F(TargetingRulesTest, RuleAddedWithoutParseStaysInvalid)
{
    users.addRule("list", "lang: 'en'", false);
    EXPECT_TRUE(users.findList("list")->front()->invalid);
    EXPECT_EQ(users.evaluate("list", 7), 0);
}

TEST_F(TargetingRulesTest, SamplingRandomZeroNeverAndHundredAlways)
{
    EXPECT_EQ(userAnswer("random: 0"), 0);
    EXPECT_EQ(userAnswer("random: 100"), 1);
    EXPECT_EQ(userAnswer(""), 1);
    EXPECT_EQ(inputs.draws, 0);
}

TEST_F(TargetingRulesTest, SamplingRandomFiftyVariesOverEvaluations)
{
    users.addRule("list", "random: 50", true);
    int ones = 0;
    for (int i = 0; i < 100; ++i)
        ones += users.evaluate("list", 0);
    EXPECT_EQ(ones, 50);
    EXPECT_EQ(inputs.draws, 100);
}

struct WindowCase
{
    const char* name;
    const char* rule;
    int32_t hour;
    int32_t minute;
    int32_t answer;
};

class TargetingWindow : public TargetingRulesTest, public testing::WithParamInterface<WindowCase>
{
};

TEST_P(TargetingWindow, TimeOfDayWindowInServerTime)
{
    const WindowCase& c = GetParam();
    inputs.setClock(c.hour, c.minute);
    EXPECT_EQ(userAnswer(c.rule), c.answer);
    EXPECT_EQ(gameAnswer(c.rule), c.answer);
}

const WindowCase windowCases[] = {
    {"OvernightLate", "from: 2200; to: 600", 23, 30, 1},
    {"OvernightEarly", "from: 2200; to: 600", 5, 0, 1},
    {"OvernightNoon", "from: 2200; to: 600", 12, 0, 0},
    {"EqualBoundsMorning", "from: 900; to: 900", 3, 0, 1},
    {"EqualBoundsEvening", "from: 900; to: 900", 21, 15, 1},
    {"OnlyFromAtItsStart", "from: 1200", 12, 0, 1},
    {"OnlyFromLate", "from: 1200", 23, 59, 1},
    {"OnlyFromAtMidnight", "from: 1200", 0, 0, 1},
    {"OnlyFromBefore", "from: 1200", 11, 59, 0},
    {"DayWindowInside", "from: 900; to: 1700", 17, 0, 1},
    {"DayWindowAfter", "from: 900; to: 1700", 17, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TargetingWindow, testing::ValuesIn(windowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST_F(TargetingRulesTest, VelocityCountsWholeHoursSinceTheListWasShown)
{
    users.addRule("shown23", "velocity: 24", true);
    users.addRule("shown24", "velocity: 24", true);
    users.addRule("never", "velocity: 24", true);
    users.addRule("future", "velocity: 1", true);
    inputs.lastShown["shown23"] = inputs.clock.seconds - 23 * 3600 - 3599;
    inputs.lastShown["shown24"] = inputs.clock.seconds - 24 * 3600;
    inputs.lastShown["future"] = inputs.clock.seconds;
    EXPECT_EQ(users.evaluate("shown23", 5), 0);
    EXPECT_EQ(users.evaluate("shown24", 5), 1);
    EXPECT_EQ(users.evaluate("never", 5), 1);
    EXPECT_EQ(users.evaluate("future", 5), 0);
}

TEST_F(TargetingRulesTest, CountryListsIgnoreCaseAndAnUnknownCountryFailsBoth)
{
    EXPECT_EQ(userAnswer("country: 'de', 'AT'"), 1);
    EXPECT_EQ(userAnswer("no-country: 'de', 'AT'"), 0);
    inputs.user.country = "";
    EXPECT_EQ(userAnswer("country: 'de', 'AT'"), 0);
    EXPECT_EQ(userAnswer("no-country: 'de', 'AT'"), 0);
    EXPECT_EQ(userAnswer("lang: 'EN'"), 1);
}

TEST_F(TargetingRulesTest, ClientConstantsAreMacDesktopWebKrAndBe)
{
    EXPECT_EQ(userAnswer("platform: 'mac'; device: 'desktop'; store: 'web'; brand: 'kr'; site: 'BE'"), 1);
    EXPECT_EQ(userAnswer("platform: 'win'"), 0);
    EXPECT_EQ(userAnswer("no-platform: 'mac'"), 0);
    EXPECT_EQ(userAnswer("no-site: 'it', 'es'"), 1);
}

TEST_F(TargetingRulesTest, GameListOfOmahaNeedsBitsAllAmongItsOwn)
{
    game.bits = (1u << 3) | (1u << 8);
    EXPECT_EQ(gameAnswer("game: 'omaha'"), 1);
    game.bits = (1u << 3) | 1u;
    EXPECT_EQ(gameAnswer("game: 'omaha'"), 0);
    game.bits = 0;
    EXPECT_EQ(gameAnswer("game: 'omaha'"), 0);
    game.bits = 1u << 4;
    EXPECT_EQ(gameAnswer("no-game: 'OMAHA.PL'"), 0);
    EXPECT_EQ(gameAnswer("no-game: 'holdem'"), 1);
}

struct GameFlagCase
{
    const char* name;
    const char* rule;
    bool quop;
    bool playMoney;
    bool replay;
    int32_t answer;
};

class TargetingGameFlags : public TargetingRulesTest, public testing::WithParamInterface<GameFlagCase>
{
};

TEST_P(TargetingGameFlags, FlagsTestOnlyWhenOneOfTheirPairIsSet)
{
    const GameFlagCase& c = GetParam();
    game.quop = c.quop;
    game.playMoney = c.playMoney;
    game.replay = c.replay;
    EXPECT_EQ(gameAnswer(c.rule), c.answer);
}

const GameFlagCase gameFlagCases[] = {
    {"QuopOnQuop", "quop", true, false, false, 1},
    {"QuopOnOther", "quop", false, false, false, 0},
    {"NoQuopOnQuop", "no-quop", true, false, false, 0},
    {"CashOnQuop", "cash", true, false, false, 0},
    {"CashOnOther", "cash", false, false, false, 1},
    {"BothQuopFlagsTestNothing", "quop; cash", true, false, false, 1},
    {"RealMoneyOnPlayMoney", "real-money", false, true, false, 0},
    {"PlayMoneyOnPlayMoney", "play-money", false, true, false, 1},
    {"PlayMoneyOnRealMoney", "play-money", false, false, false, 0},
    {"CurrencyMakesItRealMoney", "currency: 'usd'", false, true, false, 0},
    {"ReplayOnReplay", "replay", false, false, true, 1},
    {"NoReplayOnReplay", "no-replay", false, false, true, 0},
    {"BothReplayFlagsTestNothing", "replay; no-replay", false, false, false, 1},
    {"FlagWithAValueIsInvalid", "quop: 1", true, false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TargetingGameFlags, testing::ValuesIn(gameFlagCases),
                         [](const testing::TestParamInfo<GameFlagCase>& info) { return info.param.name; });

TEST_F(TargetingRulesTest, CurrencyRangesAndTournamentKinds)
{
    EXPECT_EQ(gameAnswer("currency: 'usd'"), 1);
    EXPECT_EQ(gameAnswer("currency: 'EUR'"), 0);
    game.currency = "";
    EXPECT_EQ(gameAnswer("currency: 'eur'"), 1);
    game.playMoney = true;
    EXPECT_EQ(gameAnswer("currency: 'gbp'; play-money"), 1);
    game.playMoney = false;

    EXPECT_EQ(gameAnswer("stakes: 50-100"), 1);
    EXPECT_EQ(gameAnswer("stakes: 101-5000000000"), 0);
    game.buyInValue = 4000000000u;
    EXPECT_EQ(gameAnswer("buyin: 3000000000-5000000000"), 1);
    EXPECT_EQ(gameAnswer("size: 2, 6"), 0);
    EXPECT_EQ(gameAnswer("size: 2, 6-9"), 1);
    EXPECT_EQ(gameAnswer("entrants: 1-10"), 0);

    EXPECT_EQ(gameAnswer("tourn: 'no'"), 1);
    EXPECT_EQ(gameAnswer("tourn: 'all'"), 0);
    game.kind = 4;
    EXPECT_EQ(gameAnswer("tourn: 'any'"), 1);
    EXPECT_EQ(gameAnswer("tourn: 'sitgo', 'scheduled'"), 0);
    EXPECT_EQ(gameAnswer("tourn: 'RALLO'"), 1);
}

TEST_F(TargetingRulesTest, UnknownKeywordMakesTheRuleNeverMatch)
{
    TargetingRuleSet set(TargetingRuleSet::kindUser, &inputs);
    set.addRule("list", "lang: 'en'; colour: 'red'", true);
    EXPECT_TRUE(set.findList("list")->front()->invalid);
    EXPECT_EQ(set.evaluate("list", 9), 0);
    EXPECT_EQ(gameAnswer("size: 9; lang: 'en'"), 0);
}

TEST_F(TargetingRulesTest, CasinoVisibleNeverMatchesAndTheSwitchesDecideTheOthers)
{
    EXPECT_EQ(userAnswer("casino-visible"), 0);
    EXPECT_EQ(userAnswer("social-casino-visible"), 0);
    EXPECT_EQ(userAnswer("sports-visible"), 0);
    inputs.socialCasinoOn = true;
    inputs.sportsOn = true;
    EXPECT_EQ(userAnswer("social-casino-visible; sports-visible"), 1);
    EXPECT_EQ(userAnswer("casino-visible"), 0);
}

// Computing a switch evaluates rules itself: a rule that does not name it never asks for it.
TEST_F(TargetingRulesTest, TheSwitchesAreReadOnlyForARuleThatNamesThem)
{
    EXPECT_EQ(userAnswer("lang: 'en'; casino-mail-list"), 0);
    EXPECT_EQ(userAnswer("lang: 'en'"), 1);
    EXPECT_EQ(inputs.switchReads, 0);
    EXPECT_EQ(userAnswer("sports-visible"), 0);
    EXPECT_EQ(inputs.switchReads, 1);
}

TEST_F(TargetingRulesTest, MailingListsNeedTheConsent)
{
    inputs.user.mailCasino = true;
    EXPECT_EQ(userAnswer("casino-mail-list"), 1);
    EXPECT_EQ(userAnswer("poker-mail-list"), 0);
    EXPECT_EQ(userAnswer("sports-mail-list"), 0);
}

TEST_F(TargetingRulesTest, WebIdFilterAnswersMinusOneOnAMismatch)
{
    inputs.user.webId = "1233";
    EXPECT_EQ(userAnswer("web-id-filter: '7'"), -1);
    inputs.user.webId = "1237";
    EXPECT_EQ(userAnswer("web-id-filter: '7'"), 1);
    EXPECT_EQ(userAnswer("no-web-id-filter: '37', '5'"), -1);
    EXPECT_EQ(userAnswer("no-web-id-filter: '5'"), 1);
}

TEST_F(TargetingRulesTest, OnlyTheLastSuffixNotGreaterIsExamined)
{
    inputs.user.userIntId = "27";
    EXPECT_EQ(userAnswer("user-int-filter: '7', '17'"), -1);
    EXPECT_EQ(userAnswer("user-int-filter: '7'"), 1);
}

TEST_F(TargetingRulesTest, InstallationBucketIsReadOnlyWhenARuleNeedsIt)
{
    EXPECT_EQ(userAnswer("lang: 'en'"), 1);
    EXPECT_EQ(inputs.bucketReads, 0);
    EXPECT_EQ(userAnswer("int-filter: '11', '1'"), 1);
    EXPECT_EQ(userAnswer("no-int-filter: '711'"), -1);
    EXPECT_EQ(inputs.bucketReads, 2);
}

TEST_F(TargetingRulesTest, UserFilterExaminesTheLastEntryNotGreater)
{
    inputs.user.userId = "abd";
    EXPECT_EQ(userAnswer("user-filter: 'ab', 'abc'"), 0);
    EXPECT_EQ(userAnswer("user-filter: 'ab'"), 1);
    inputs.user.userId = "ABcx";
    EXPECT_EQ(userAnswer("user-filter: 'ab', 'abc'"), 1);
    EXPECT_EQ(userAnswer("no-user-filter: 'abc'"), 0);
    EXPECT_EQ(userAnswer("no-user-filter: 'b'"), 1);
}

TEST_F(TargetingRulesTest, RegistrationAgeInDays)
{
    inputs.user.registered = CommSrvDate{2026, 12, 7};
    EXPECT_EQ(userAnswer("min-registered-age: 10; max-registered-age: 10"), 1);
    EXPECT_EQ(userAnswer("min-registered-age: 11"), 0);
    EXPECT_EQ(userAnswer("max-registered-age: 9"), 0);
    inputs.user.registered = CommSrvDate{2026, 12, 18};
    EXPECT_EQ(userAnswer("max-registered-age: 100"), 0);
    inputs.user.registered = CommSrvDate{};
    EXPECT_EQ(userAnswer("max-registered-age: 100"), 0);
    EXPECT_EQ(userAnswer(""), 1);
}

TEST_F(TargetingRulesTest, MaximumAgeOf32767AdmitsOnly32760Days)
{
    const int64_t today = targetingDayNumber(inputs.clock.today);
    auto registeredDaysAgo = [&](int64_t days) {
        // Walk back from today to the calendar date that many days before.
        CommSrvDate date{1937, 1, 1};
        while (targetingDayNumber(date) < today - days) {
            CommSrvDate next = date;
            if (++next._day > 28) {
                next._day = 1;
                if (++next._month > 12) {
                    next._month = 1;
                    ++next._year;
                }
            }
            if (targetingDayNumber(next) > today - days)
                break;
            date = next;
        }
        return date;
    };
    inputs.user.registered = registeredDaysAgo(32760);
    ASSERT_EQ(today - targetingDayNumber(inputs.user.registered), 32760);
    EXPECT_EQ(userAnswer("max-registered-age: 32767"), 1);
    inputs.user.registered = registeredDaysAgo(32761);
    ASSERT_EQ(today - targetingDayNumber(inputs.user.registered), 32761);
    EXPECT_EQ(userAnswer("max-registered-age: 32767"), 0);
}

TEST_F(TargetingRulesTest, FlagsAndPrivilegesAllRequiredNoneForbidden)
{
    inputs.user.accountFlags = 0x88;
    inputs.user.accountFlagsEx = 0x4000000000;
    EXPECT_EQ(userAnswer("flag: 'affiliate', 'Real-Money-OK', 'freemium'"), 1);
    EXPECT_EQ(userAnswer("flag: 'affiliate', 'banned'"), 0);
    EXPECT_EQ(userAnswer("no-flag: 'subsequent'"), 1);
    EXPECT_EQ(userAnswer("no-flag: 'freemium'"), 0);
    EXPECT_EQ(userAnswer("no-deposit"), 1);
    inputs.user.accountFlags |= 0x100;
    EXPECT_EQ(userAnswer("no-deposit"), 0);

    inputs.user.privileges = 0x81;
    inputs.user.privilegesEx = 0x2000;
    EXPECT_EQ(userAnswer("priv: 'admin', 'play', 'affiliate-do-not-pay'"), 1);
    EXPECT_EQ(userAnswer("no-priv: 'test-cashier', 'self-excluded', 'beta-tester', 'safe-deposit'"), 1);
    EXPECT_EQ(userAnswer("no-priv: 'play'"), 0);
}

TEST_F(TargetingRulesTest, AnyPremiumBitCountsAsAllThree)
{
    EXPECT_EQ(userAnswer("priv: 'premium'"), 0);
    inputs.user.privileges3 = 0x80000;
    EXPECT_EQ(userAnswer("priv: 'premium'"), 1);
    EXPECT_EQ(userAnswer("no-priv: 'premium'"), 0);
}

TEST_F(TargetingRulesTest, LoyaltyCountersAndVipLevel)
{
    inputs.user.counterD = 10;
    inputs.user.counterLt = 4000000000u;
    inputs.user.counterM = 1599;
    inputs.user.counterY = 100000000000ull;
    inputs.user.vipLevel = 3;
    EXPECT_EQ(userAnswer("min-d-vpp: 10; max-d-vpp: 10"), 1);
    EXPECT_EQ(userAnswer("min-d-vpp: 11"), 0);
    EXPECT_EQ(userAnswer("min-lt-vpp: 2000000000"), 1);
    EXPECT_EQ(userAnswer("max-lt-vpp: 4000000000"), 1);
    EXPECT_EQ(userAnswer("max-lt-vpp: 3990000000"), 0);
    EXPECT_EQ(userAnswer("max-m-vpp: 15"), 1);
    EXPECT_EQ(userAnswer("min-m-vpp: 16"), 0);
    EXPECT_EQ(userAnswer("min-y-vpp: 1000000000; max-y-vpp: 1000000000"), 1);
    EXPECT_EQ(userAnswer("vip: 1-2, 4"), 0);
    EXPECT_EQ(userAnswer("vip: 1-3"), 1);
}

TEST_F(TargetingRulesTest, BduaRangesNeedAKnownValue)
{
    EXPECT_EQ(userAnswer("bdua2: 0-10"), 0);
    inputs.user.bdua[1] = 5;
    EXPECT_EQ(userAnswer("bdua2: 0-10"), 1);
    EXPECT_EQ(userAnswer("bdua2: 6-10"), 0);
    EXPECT_EQ(userAnswer("bdua4: 0-10"), 0);
}

TEST_F(TargetingRulesTest, EvaluateAnyPrefersOneThenMinusOneThenZero)
{
    users.addRule("yes", "", true);
    users.addRule("no", "lang: 'fr'", true);
    users.addRule("excluded", "web-id-filter: '7'", true);
    using Names = std::vector<PString>;
    EXPECT_EQ(users.evaluateAny(Names{"no", "excluded", "yes"}, 5), 1);
    EXPECT_EQ(users.evaluateAny(Names{"no", "excluded"}, 5), -1);
    EXPECT_EQ(users.evaluateAny(Names{"missing", "no"}, 5), 0);
    EXPECT_EQ(users.evaluateAny(Names{"missing"}, 5), 5);
    EXPECT_EQ(users.evaluateAny(Names{}, 5), 5);
    games.addRule("size9", "size: 9", true);
    EXPECT_EQ(games.evaluateAny(game, Names{"missing", "size9"}, 5), 1);
    EXPECT_EQ(games.evaluateAny(game, Names{"missing"}, -3), -3);
}

// The walk stops at the first name that does not begin with the prefix in exact characters, so
// "--table-theme-y", sorted after "--TABLE-THEME-x", is not reached.
TEST_F(TargetingRulesTest, CollectMatchingWalksTheNamesAfterThePrefix)
{
    games.addRule("--table-theme-", "", true);
    games.addRule("--table-theme-blue", "", true);
    games.addRule("--TABLE-THEME-x", "", true);
    games.addRule("--table-theme-y", "", true);
    games.addRule("--table-theme-green", "size: 2", true);
    games.addRule("--table-theme-vote", "random: 0", true);
    games.addRule("--table-theme-vote", "", true);
    games.addRule("--table-casual-x", "", true);
    games.addRule("--table-theme-shown", "velocity: 1000", true);
    inputs.lastShown["--table-theme-shown"] = inputs.clock.seconds;
    std::vector<PString> out{"stale"};
    EXPECT_EQ(games.collectMatching(game, "--table-theme-", out), 3u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].c_str(), "--table-theme-blue");
    EXPECT_STREQ(out[1].c_str(), "--table-theme-shown");
    EXPECT_STREQ(out[2].c_str(), "--table-theme-vote");

    users.addRule("tip", "", true);
    users.addRule("tips", "", true);
    users.addRule("tipz", "lang: 'fr'", true);
    users.addRule("TIPx", "", true);
    EXPECT_EQ(users.collectMatching("tip", out), 1u);
    EXPECT_STREQ(out[0].c_str(), "tips");
}

TEST_F(TargetingRulesTest, CheckScheduleFailsAnInvalidRule)
{
    UserTargetingRule rule;
    EXPECT_FALSE(users.checkSchedule(rule, 0));
    rule.invalid = false;
    EXPECT_TRUE(users.checkSchedule(rule, 0));
    EXPECT_EQ(users.matchRule(rule, 0), 1);
    GameTargetingRule gameRule;
    EXPECT_EQ(games.matchGameRule(gameRule, game, 0), 0);
}

struct ParseCase
{
    const char* name;
    bool gameRule;
    const char* text;
    int32_t result;
};

class TargetingParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(TargetingParse, ResultsAndValidity)
{
    const ParseCase& c = GetParam();
    if (c.gameRule) {
        GameTargetingRule rule;
        EXPECT_EQ(TargetingRuleSet::parseGameRule(rule, c.text), c.result);
        EXPECT_EQ(rule.invalid, c.result != 0);
    } else {
        UserTargetingRule rule;
        EXPECT_EQ(TargetingRuleSet::parseUserRule(rule, c.text), c.result);
        EXPECT_EQ(rule.invalid, c.result != 0);
    }
}

const ParseCase parseCases[] = {
    {"EmptyText", false, "", 0},
    {"ClassUserAnyCase", false, "class: 'USER'", 0},
    {"ClassPokerOnAUserRule", false, "class: 'poker'", 3},
    {"ClassPokerOnAGameRule", true, "class: \"Poker\"", 0},
    {"ClassUserOnAGameRule", true, "class: 'user'", 3},
    {"UnknownKeyword", false, "lang: 'en'; shoe-size: 9", 2},
    {"UnknownKeywordThenSyntaxError", false, "shoe-size: 9; lang 'en'", 3},
    {"FlagWithAValue", false, "no-deposit: 1", 3},
    {"UnknownFlagName", false, "flag: 'rich'", 3},
    {"UnknownPrivilegeName", false, "no-priv: 'root'", 3},
    {"UnknownGameCode", true, "game: 'chess'", 3},
    {"UnknownTournamentKind", true, "tourn: 'weekly'", 3},
    {"GameCodeAnyCase", true, "game: 'Holdem.NL', 'omaha.hl.nl'", 0},
    {"KeywordWithoutValueIsIgnored", false, "vip; lang", 0},
    {"IntegerAsText", false, "velocity: 'ten'", 3},
    {"RangeListWithANegativeNumber", false, "vip: -1", 3},
    {"TextListNeedsCommas", false, "lang: 'en' 'de'", 3},
    {"UserKeywordInAGameRule", true, "lang: 'en'", 2},
    {"Whitespace", false, "  lang :  'en' , 'de'  ;  random : 5 ; ", 0},
    {"CommentsAndEmptyDeclarations", false, "/* x */;; * ; vip: 1-2", 0},
    {"TextThatDoesNotDecode", false, "\x10lang: '\xC3'", 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, TargetingParse, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(TargetingParseTest, HeaderFieldsAndNumbersAsTheTokenizerReadsThem)
{
    UserTargetingRule rule;
    rule.number = 12;
    ASSERT_EQ(TargetingRuleSet::parseUserRule(rule, "velocity: 32767; from: -5; to: +2000000; random: 1.5"), 0);
    EXPECT_EQ(rule.velocity, 32760);
    EXPECT_EQ(rule.from, -5);
    EXPECT_EQ(rule.to, 2000000);
    EXPECT_EQ(rule.random, 2);
    EXPECT_EQ(rule.number, 12);
    EXPECT_EQ(rule.maxCounter[targetingCounterLt], 0xFFFFFFFFu);
    EXPECT_EQ(rule.maxRegisteredAge, 0xFFFFFFFFu);
}

TEST(TargetingParseTest, ListsAreSortedMergedAndDeduplicated)
{
    UserTargetingRule rule;
    ASSERT_EQ(TargetingRuleSet::parseUserRule(
                  rule, "vip: 5-7, 1, 2, 8; lang: 'en', 'EN', 'de'; web-id-filter: '17', '7', 'A7', 'a7'"),
              0);
    EXPECT_EQ(rule.vip, (TargetingRanges32{{1, 2}, {5, 8}}));
    EXPECT_EQ(rule.names[targetingLanguage].size(), 2u);
    std::vector<std::string> suffixes;
    for (const PString& s : rule.webIdFilter)
        suffixes.emplace_back(s.c_str());
    EXPECT_EQ(suffixes.size(), 3u);
    EXPECT_EQ(suffixes.front(), "7");
    GameTargetingRule gameRule;
    ASSERT_EQ(TargetingRuleSet::parseGameRule(gameRule, "stakes: 1-2, 3; buyin: 10000000000"), 0);
    EXPECT_EQ(gameRule.stakes, (TargetingRanges64{{1, 3}}));
    EXPECT_EQ(gameRule.buyIn, (TargetingRanges64{{10000000000, 10000000000}}));
}

TEST(TargetingParseTest, ClassOnlyParseKnowsOnlyTheClass)
{
    PString cls;
    EXPECT_EQ(TargetingRuleSet::parseClass("class: 'poker'; game: 'x'", cls), 2);
    EXPECT_STREQ(cls.c_str(), "poker");
    EXPECT_EQ(TargetingRuleSet::parseClass("lang: 'en'", cls), 2);
    EXPECT_STREQ(cls.c_str(), "");
    EXPECT_EQ(TargetingRuleSet::parseClass("class 'user'", cls), 3);
}

// The Part's tables, copied: each name with the word and the bits it names.
struct BitsCopy
{
    const char* name;
    int word;
    uint64_t bits;
};

const BitsCopy accountFlagsCopy[] = {
    {"affiliate", 0, 0x80},          {"banned", 0, 0x10},        {"first-deposit", 0, 0x100},
    {"freemium", 1, 0x4000000000},   {"real-money-ok", 0, 0x8}, {"subsequent", 1, 0x4000000},
};

const BitsCopy privilegesCopy[] = {
    {"admin", 0, 0x80},           {"affiliate-do-not-pay", 1, 0x2000}, {"beta-tester", 1, 0x2000000},
    {"play", 0, 0x1},             {"premium", 2, 0x1C0000},            {"safe-deposit", 1, 0x40000000},
    {"self-excluded", 0, 0x4000000}, {"test-cashier", 0, 0x8000000},
};

TEST(TargetingTablesTest, AccountFlagsAndPrivilegesNameTheirBits)
{
    EXPECT_EQ(std::size(targetingAccountFlags), std::size(accountFlagsCopy));
    for (const BitsCopy& row : accountFlagsCopy) {
        UserTargetingRule rule;
        const std::string text = std::string("flag: '") + row.name + "'; no-flag: '" + row.name + "'";
        ASSERT_EQ(TargetingRuleSet::parseUserRule(rule, text.c_str()), 0) << row.name;
        const uint64_t required[3] = {rule.requiredFlags, rule.requiredFlagsEx, rule.requiredFlags3};
        const uint64_t forbidden[3] = {rule.forbiddenFlags, rule.forbiddenFlagsEx, rule.forbiddenFlags3};
        for (int word = 0; word < 3; ++word) {
            EXPECT_EQ(required[word], word == row.word ? row.bits : 0) << row.name;
            EXPECT_EQ(forbidden[word], word == row.word ? row.bits : 0) << row.name;
        }
    }
    EXPECT_EQ(std::size(targetingPrivileges), std::size(privilegesCopy));
    for (const BitsCopy& row : privilegesCopy) {
        UserTargetingRule rule;
        const std::string text = std::string("priv: '") + row.name + "'; no-priv: '" + row.name + "'";
        ASSERT_EQ(TargetingRuleSet::parseUserRule(rule, text.c_str()), 0) << row.name;
        const uint64_t required[3] = {rule.requiredPrivileges, rule.requiredPrivilegesEx, rule.requiredPrivileges3};
        const uint64_t forbidden[3] = {rule.forbiddenPrivileges, rule.forbiddenPrivilegesEx,
                                       rule.forbiddenPrivileges3};
        for (int word = 0; word < 3; ++word) {
            EXPECT_EQ(required[word], word == row.word ? row.bits : 0) << row.name;
            EXPECT_EQ(forbidden[word], word == row.word ? row.bits : 0) << row.name;
        }
    }
}

TEST(TargetingTablesTest, TournamentKindsNameTheirKinds)
{
    const std::pair<const char*, uint32_t> kinds[] = {{"all", 2 | 4 | 8}, {"any", 2 | 4 | 8}, {"no", 1},
                                                      {"none", 1},        {"scheduled", 2},    {"rallo", 4},
                                                      {"sitgo", 8}};
    EXPECT_EQ(std::size(targetingTournamentKinds), std::size(kinds));
    for (const auto& [name, mask] : kinds) {
        GameTargetingRule rule;
        const std::string text = std::string("tourn: '") + name + "'";
        ASSERT_EQ(TargetingRuleSet::parseGameRule(rule, text.c_str()), 0) << name;
        EXPECT_EQ(rule.tournamentMask, mask) << name;
    }
}

// Game codes with their bits as the Part lists them: single bits, and first-last runs.
struct GameCodeCopy
{
    const char* code;
    std::vector<std::pair<int, int>> runs;
};

const GameCodeCopy gameCodesCopy[] = {
    {"3draw27.fl", {{28, 28}}},         {"draw27.nl", {{29, 29}}},       {"omaha.hl.pl", {{7, 7}}},
    {"3draw27.nl", {{26, 26}}},         {"holdem", {{0, 2}}},            {"omaha.mixed", {{39, 39}}},
    {"3draw27.pl", {{27, 27}}},         {"holdem.fl", {{2, 2}}},         {"omaha.nl", {{3, 3}}},
    {"3stud", {{22, 22}}},              {"holdem.mixed", {{37, 37}}},    {"omaha.pl", {{4, 4}}},
    {"8game", {{32, 32}}},              {"holdem.nl", {{0, 0}}},         {"omaha5", {{9, 18}}},
    {"badugi.fl", {{31, 31}}},          {"holdem.nl.omaha.pl", {{36, 36}}}, {"omaha5.hl.fl", {{13, 13}}},
    {"badugi.pl", {{30, 30}}},          {"holdem.omaha.pl", {{35, 35}}}, {"omaha5.hl.nl", {{11, 11}}},
    {"courchevel.hl.fl", {{18, 18}}},   {"holdem.pl", {{1, 1}}},         {"omaha5.hl.pl", {{12, 12}}},
    {"courchevel.hl.nl", {{16, 16}}},   {"horse", {{33, 33}}},           {"omaha5.nl", {{9, 9}}},
    {"courchevel.hl.pl", {{17, 17}}},   {"hose", {{34, 34}}},            {"omaha5.pl", {{10, 10}}},
    {"courchevel.nl", {{14, 14}}},      {"mixed", {{22, 22}, {32, 39}}}, {"razz", {{21, 21}}},
    {"courchevel.pl", {{15, 15}}},      {"omaha", {{3, 8}}},             {"stud", {{19, 19}}},
    {"draw", {{23, 31}}},               {"omaha.fl", {{5, 5}}},          {"stud.hl", {{20, 20}}},
    {"draw.fl", {{25, 25}}},            {"omaha.hl.fl", {{8, 8}}},
    {"draw.nl", {{23, 23}}},            {"omaha.hl.mixed", {{38, 38}}},
    {"draw.pl", {{24, 24}}},
    // The Omaha group's remaining bit.
    {"omaha.hl.nl", {{6, 6}}},
};

TEST(TargetingTablesTest, GameCodesNameTheirVariantBits)
{
    EXPECT_EQ(std::size(gameCodesCopy), 45u);
    EXPECT_EQ(std::size(targetingGameCodes), std::size(gameCodesCopy));
    for (const GameCodeCopy& row : gameCodesCopy) {
        uint64_t expected = 0;
        for (const auto& [first, last] : row.runs)
            for (int bit = first; bit <= last; ++bit)
                expected |= uint64_t{1} << bit;
        GameTargetingRule rule;
        const std::string text = std::string("game: '") + row.code + "'; no-game: '" + row.code + "'";
        ASSERT_EQ(TargetingRuleSet::parseGameRule(rule, text.c_str()), 0) << row.code;
        EXPECT_EQ(rule.gameMask, expected) << row.code;
        EXPECT_EQ(rule.noGameMask, expected) << row.code;
    }
}

// The keywords by type, copied from the Part, each with a value of its type.
struct KeywordCopy
{
    const char* keyword;
    const char* declaration; // the keyword with a value of its type
};

const KeywordCopy userKeywordsCopy[] = {
    {"class", "class: 'user'"},
    {"velocity", "velocity: 1"},
    {"from", "from: 1"},
    {"to", "to: 1"},
    {"random", "random: 1"},
    {"flag", "flag: 'banned'"},
    {"no-flag", "no-flag: 'banned'"},
    {"no-deposit", "no-deposit"},
    {"priv", "priv: 'play'"},
    {"no-priv", "no-priv: 'play'"},
    {"min-d-vpp", "min-d-vpp: 1"},
    {"max-d-vpp", "max-d-vpp: 1"},
    {"min-m-vpp", "min-m-vpp: 1"},
    {"max-m-vpp", "max-m-vpp: 1"},
    {"min-y-vpp", "min-y-vpp: 1"},
    {"max-y-vpp", "max-y-vpp: 1"},
    {"min-lt-vpp", "min-lt-vpp: 1"},
    {"max-lt-vpp", "max-lt-vpp: 1"},
    {"vip", "vip: 1-2, 4"},
    {"platform", "platform: 'a', 'b'"},
    {"device", "device: 'a', 'b'"},
    {"store", "store: 'a', 'b'"},
    {"brand", "brand: 'a', 'b'"},
    {"site", "site: 'a', 'b'"},
    {"lang", "lang: 'a', 'b'"},
    {"country", "country: 'a', 'b'"},
    {"no-platform", "no-platform: 'a', 'b'"},
    {"no-device", "no-device: 'a', 'b'"},
    {"no-store", "no-store: 'a', 'b'"},
    {"no-brand", "no-brand: 'a', 'b'"},
    {"no-site", "no-site: 'a', 'b'"},
    {"no-lang", "no-lang: 'a', 'b'"},
    {"no-country", "no-country: 'a', 'b'"},
    {"min-registered-age", "min-registered-age: 1"},
    {"max-registered-age", "max-registered-age: 1"},
    {"poker-mail-list", "poker-mail-list"},
    {"casino-mail-list", "casino-mail-list"},
    {"sports-mail-list", "sports-mail-list"},
    {"casino-visible", "casino-visible"},
    {"social-casino-visible", "social-casino-visible"},
    {"sports-visible", "sports-visible"},
    {"bdua1", "bdua1: 1-2, 4"},
    {"bdua2", "bdua2: 1-2, 4"},
    {"bdua3", "bdua3: 1-2, 4"},
    {"bdua4", "bdua4: 1-2, 4"},
    {"user-filter", "user-filter: 'a', 'b'"},
    {"no-user-filter", "no-user-filter: 'a', 'b'"},
    {"web-id-filter", "web-id-filter: 'a', 'b'"},
    {"no-web-id-filter", "no-web-id-filter: 'a', 'b'"},
    {"user-int-filter", "user-int-filter: 'a', 'b'"},
    {"no-user-int-filter", "no-user-int-filter: 'a', 'b'"},
    {"int-filter", "int-filter: 'a', 'b'"},
    {"no-int-filter", "no-int-filter: 'a', 'b'"},
};

const KeywordCopy gameKeywordsCopy[] = {
    {"class", "class: 'poker'"},
    {"velocity", "velocity: 1"},
    {"from", "from: 1"},
    {"to", "to: 1"},
    {"random", "random: 1"},
    {"game", "game: 'razz', 'stud'"},
    {"no-game", "no-game: 'razz', 'stud'"},
    {"quop", "quop"},
    {"no-quop", "no-quop"},
    {"cash", "cash"},
    {"real-money", "real-money"},
    {"play-money", "play-money"},
    {"currency", "currency: 'usd', 'eur'"},
    {"stakes", "stakes: 1-2, 4"},
    {"buyin", "buyin: 1-2, 4"},
    {"tourn", "tourn: 'no', 'sitgo'"},
    {"entrants", "entrants: 1-2, 4"},
    {"size", "size: 1-2, 4"},
    {"replay", "replay"},
    {"no-replay", "no-replay"},
};

// A keyword of a flag type takes no value; one of another type takes its value, and a value of
// another type is an error.
template <size_t N, class Parse>
void checkKeywords(const KeywordCopy (&keywords)[N], Parse parse)
{
    for (const KeywordCopy& row : keywords) {
        EXPECT_EQ(parse(row.declaration), 0) << row.declaration;
        const std::string upper = std::string(row.declaration) + "; ";
        std::string shouted = upper;
        for (size_t i = 0; i < strlen(row.keyword); ++i)
            shouted[i] = static_cast<char>(toupper(shouted[i]));
        EXPECT_EQ(parse(shouted.c_str()), 0) << shouted;
        const bool isFlag = strcmp(row.keyword, row.declaration) == 0;
        const std::string wrong = std::string(row.keyword) + (isFlag ? ": 1" : ": 'x\n'");
        EXPECT_EQ(parse(wrong.c_str()), 3) << wrong;
    }
}

TEST(TargetingTablesTest, UserKeywordsTakeTheirTypes)
{
    EXPECT_EQ(std::size(userKeywordsCopy), targetingUserKeywordCount);
    checkKeywords(userKeywordsCopy, [](const char* text) {
        UserTargetingRule rule;
        return TargetingRuleSet::parseUserRule(rule, text);
    });
}

TEST(TargetingTablesTest, GameKeywordsTakeTheirTypes)
{
    EXPECT_EQ(std::size(gameKeywordsCopy), targetingGameKeywordCount);
    checkKeywords(gameKeywordsCopy, [](const char* text) {
        GameTargetingRule rule;
        return TargetingRuleSet::parseGameRule(rule, text);
    });
}

TEST_F(TargetingRulesTest, LoadSortsEntriesByClass)
{
    const CommMsgBody body = ruleBody({{"a", "lang: 'en'"},
                                       {"a", "class: 'USER'; lang: 'de'"},
                                       {"g", "class: 'poker'; size: 9"},
                                       {"off", "class: 'disabled'; lang: 'en'"},
                                       {"broken", "class: 'user'; lang 'en'"},
                                       {"unknown", "class: 'user'; shoe: 1"}});
    users.addRule("old", "", true);
    TargetingRuleSet::load(body, users, &games);
    EXPECT_EQ(users.findList("old"), nullptr);
    ASSERT_NE(users.findList("a"), nullptr);
    EXPECT_EQ(users.findList("a")->size(), 2u);
    EXPECT_EQ(users.evaluate("a", 5), 1);
    EXPECT_EQ(users.findList("off"), nullptr);
    EXPECT_EQ(users.findList("g"), nullptr);
    ASSERT_NE(users.findList("broken"), nullptr);
    EXPECT_EQ(users.evaluate("broken", 5), 0);
    EXPECT_EQ(users.evaluate("unknown", 5), 0);
    EXPECT_EQ(games.evaluateOther(game, "g", 5), 1);

    TargetingRuleSet site(TargetingRuleSet::kindUser, &inputs);
    TargetingRuleSet::load(body, site, nullptr);
    EXPECT_EQ(site.allLists().size(), 3u);
}

TEST_F(TargetingRulesTest, EmptyBodyEmptiesAndADamagedOneRaisesWithTheSetsEmpty)
{
    users.addRule("old", "", true);
    games.addRule("old", "", true);
    TargetingRuleSet::load(CommMsgBody(), users, &games);
    EXPECT_TRUE(users.isEmpty());
    EXPECT_TRUE(games.isEmpty());

    CommMsgBody damaged = ruleBody({{"a", "lang: 'en'"}});
    CommMsgBody cut;
    cut.composeUINT32(3);
    cut.composeMsgBody(damaged);
    users.addRule("old", "", true);
    EXPECT_THROW(TargetingRuleSet::load(cut, users, &games), PError);
    EXPECT_TRUE(users.isEmpty());
    EXPECT_TRUE(games.isEmpty());
}

TEST(TargetingInputsTest, TheApplicationsInputsReadTheAccountRecordAndTheBduaValues)
{
    const UserAccount saved = currentUserAccount;
    currentUserAccount.webId = "99";
    currentUserAccount.internalId = "12";
    currentUserAccount.country = "be";
    currentUserAccount.registrationDate = CommSrvDate{2001, 2, 3};
    targetingBduaValue(2) = 7;
    TargetingUserData user;
    TargetingInputs::application().readUser(user);
    EXPECT_EQ(user.bdua[2], 7);
    EXPECT_EQ(user.bdua[0], -1);
    EXPECT_STREQ(user.webId, "99");
    EXPECT_STREQ(user.userIntId, "12");
    EXPECT_STREQ(user.country, "be");
    EXPECT_EQ(user.registered._year, 2001);
    EXPECT_STREQ(user.language, "en");
    targetingBduaValue(2) = -1;
    currentUserAccount = saved;
}
} // namespace
