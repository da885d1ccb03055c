#include <algorithm>
#include <cstring>

#include "gui/appfeaturevisibility.h"
#include "plib/perror.h"

namespace {

// This client's values of the platform, device, store, brand and site lists; peers filter on them.
constexpr const char* clientPlatform = "mac";
constexpr const char* clientDevice = "desktop";
constexpr const char* clientStore = "web";
constexpr const char* clientBrand = "KR";
constexpr const char* clientSite = "be";

// Any of these bits of the third privileges word counts as all three.
constexpr uint64_t premiumPrivileges = 0x1C0000;
constexpr int32_t secondsPerHour = 3600;

template <class Word>
bool flagsHold(Word have, Word required, Word forbidden)
{
    return (have & required) == required && (have & forbidden) == 0;
}

// The first range whose upper bound is not below the value decides.
template <class Ranges, class Value>
bool inRanges(const Ranges& ranges, Value value)
{
    auto found = std::lower_bound(ranges.begin(), ranges.end(), value,
                                  [](const auto& range, Value v) { return range.second < v; });
    return found != ranges.end() && value >= found->first;
}

bool counterHolds(uint32_t value, uint32_t min, uint32_t max) { return value >= min && value <= max; }

bool namesHold(const TargetingNameSet& names, const TargetingNameSet& noNames, const char* value)
{
    if (!names.empty() && names.find(value) == names.end())
        return false;
    return noNames.empty() || noNames.find(value) == noNames.end();
}

// The last entry not greater than the value, or null.
template <class Set>
const PString* lastNotGreater(const Set& set, const char* value)
{
    auto found = set.upper_bound(value);
    return found == set.begin() ? nullptr : &*--found;
}

// A text shorter than the prefix differs from it at its terminating zero.
bool beginsIgnoreCase(const char* text, const PString& prefix)
{
    return PString::compareIgnoreCaseN(text, prefix.c_str(), static_cast<ptrdiff_t>(prefix.length())) == 0;
}

bool prefixesHold(const UserTargetingRule& rule, const char* userId)
{
    if (!rule.userFilter.empty()) {
        const PString* entry = lastNotGreater(rule.userFilter, userId);
        if (!entry || !beginsIgnoreCase(userId, *entry))
            return false;
    }
    if (!rule.noUserFilter.empty()) {
        const PString* entry = lastNotGreater(rule.noUserFilter, userId);
        if (entry && beginsIgnoreCase(userId, *entry))
            return false;
    }
    return true;
}

bool endsWith(const char* text, const PString& suffix)
{
    return PString::endsWith(text, suffix.c_str(), suffix.length());
}

// -1 when the id fails its suffix lists, else 1.
int32_t suffixesHold(const TargetingSuffixSet& filter, const TargetingSuffixSet& noFilter, const char* id)
{
    if (!filter.empty()) {
        const PString* entry = lastNotGreater(filter, id);
        if (!entry || !endsWith(id, *entry))
            return -1;
    }
    if (!noFilter.empty()) {
        const PString* entry = lastNotGreater(noFilter, id);
        if (entry && endsWith(id, *entry))
            return -1;
    }
    return 1;
}

bool registrationAgeHolds(const UserTargetingRule& rule, const TargetingUserData& user, const CommSrvDate& today)
{
    if (rule.minRegisteredAge == 0 && rule.maxRegisteredAge == 0xFFFFFFFF)
        return true;
    if (user.registered._year == 0)
        return false;
    // Both dates at midnight UTC: their seconds differ by whole days.
    const int64_t days = targetingDayNumber(today) - targetingDayNumber(user.registered);
    return days >= 0 && days >= rule.minRegisteredAge && days <= rule.maxRegisteredAge;
}

// Exactly one of the two flags set: the object's answer must equal the first.
bool eitherFlagHolds(bool flag, bool noFlag, bool answer) { return flag == noFlag || answer == flag; }

} // namespace

int64_t targetingDayNumber(const CommSrvDate& date)
{
    int64_t y = date._year;
    const int64_t m = date._month;
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date._day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TargetingRuleSet::TargetingRuleSet(Kind kind_, TargetingInputs* inputs_)
    : kind(kind_), inputs(inputs_ ? inputs_ : &TargetingInputs::application())
{
}

bool TargetingRuleSet::checkSchedule(const TargetingRule& rule, int64_t lastShownTime) const
{
    if (rule.invalid || rule.random == 0)
        return false;
    if (rule.random > 0 && rule.random < 100 && inputs->draw() % 100 >= rule.random)
        return false;
    if (lastShownTime == 0 && rule.velocity == 0 && rule.from == 0 && rule.to == 0)
        return true;
    TargetingClock clock;
    inputs->readClock(clock);
    if (lastShownTime != 0 && rule.velocity != 0) {
        const int64_t elapsed = clock.seconds - lastShownTime;
        if (elapsed <= 0 || elapsed / secondsPerHour < rule.velocity)
            return false;
    }
    if (rule.from == 0 && rule.to == 0)
        return true;
    const int32_t now = clock.hour * 100 + clock.minute;
    if (rule.from < rule.to)
        return rule.from <= now && now <= rule.to;
    return now >= rule.from || now <= rule.to;
}

int32_t TargetingRuleSet::matchRule(const UserTargetingRule& rule, int64_t lastShownTime) const
{
    if (!checkSchedule(rule, lastShownTime))
        return 0;
    TargetingUserData user;
    inputs->readUser(user);
    if (!flagsHold(user.accountFlags, rule.requiredFlags, rule.forbiddenFlags) ||
        !flagsHold(user.accountFlagsEx, rule.requiredFlagsEx, rule.forbiddenFlagsEx) ||
        !flagsHold(user.accountFlags3, rule.requiredFlags3, rule.forbiddenFlags3))
        return 0;
    const uint64_t privileges3 =
        (user.privileges3 & premiumPrivileges) ? (user.privileges3 | premiumPrivileges) : user.privileges3;
    if (!flagsHold(user.privileges, rule.requiredPrivileges, rule.forbiddenPrivileges) ||
        !flagsHold(user.privilegesEx, rule.requiredPrivilegesEx, rule.forbiddenPrivilegesEx) ||
        !flagsHold(privileges3, rule.requiredPrivileges3, rule.forbiddenPrivileges3))
        return 0;

    const uint32_t counters[targetingCounterCount] = {user.counterD, static_cast<uint32_t>(user.counterM / 100),
                                                      static_cast<uint32_t>(user.counterY / 100), user.counterLt};
    for (int i = 0; i < targetingCounterCount; ++i)
        if (!counterHolds(counters[i], rule.minCounter[i], rule.maxCounter[i]))
            return 0;
    if (!rule.vip.empty() && !inRanges(rule.vip, static_cast<int64_t>(user.vipLevel)))
        return 0;

    const char* values[targetingNameFieldCount] = {clientPlatform, clientDevice, clientStore, clientBrand,
                                                   clientSite,     user.language, user.country};
    for (int i = 0; i < targetingNameFieldCount; ++i)
        if (!namesHold(rule.names[i], rule.noNames[i], values[i]))
            return 0;
    if ((!rule.names[targetingCountry].empty() || !rule.noNames[targetingCountry].empty()) && !*user.country)
        return 0;

    if (rule.minRegisteredAge != 0 || rule.maxRegisteredAge != 0xFFFFFFFF) {
        TargetingClock clock;
        inputs->readClock(clock);
        if (!registrationAgeHolds(rule, user, clock.today))
            return 0;
    }

    if ((rule.pokerMailList && !user.mailPoker) || (rule.casinoMailList && !user.mailCasino) ||
        (rule.sportsMailList && !user.mailSports))
        return 0;
    if (rule.casinoVisible || (rule.socialCasinoVisible && !inputs->socialCasinoSwitch()) ||
        (rule.sportsVisible && !inputs->sportsSwitch()))
        return 0;

    for (int i = 0; i < 4; ++i)
        if (!rule.bdua[i].empty() && (user.bdua[i] == -1 || !inRanges(rule.bdua[i], user.bdua[i])))
            return 0;

    if (!prefixesHold(rule, user.userId))
        return 0;
    if (suffixesHold(rule.webIdFilter, rule.noWebIdFilter, user.webId) < 0 ||
        suffixesHold(rule.userIntFilter, rule.noUserIntFilter, user.userIntId) < 0)
        return -1;
    if ((!rule.intFilter.empty() || !rule.noIntFilter.empty()) &&
        suffixesHold(rule.intFilter, rule.noIntFilter, inputs->installBucket()) < 0)
        return -1;
    return 1;
}

int32_t TargetingRuleSet::matchGameRule(const GameTargetingRule& rule, const PokerFeatureInter& game,
                                        int64_t lastShownTime) const
{
    if (!checkSchedule(rule, lastShownTime))
        return 0;
    const uint64_t bits = game.gameVariantBits();
    if (rule.gameMask != 0 && (bits == 0 || (bits & ~rule.gameMask) != 0))
        return 0;
    if ((bits & rule.noGameMask) != 0)
        return 0;
    if (!eitherFlagHolds(rule.quop, rule.noQuop, game.isQuop()))
        return 0;
    const bool playMoney = game.isPlayMoney();
    if (!eitherFlagHolds(rule.playMoney, rule.realMoney, playMoney))
        return 0;
    if (!rule.currencies.empty() && !playMoney) {
        const char* code = game.currencyCode();
        if (!code || !*code)
            code = "EUR";
        if (rule.currencies.find(code) == rule.currencies.end())
            return 0;
    }
    if (!rule.stakes.empty() && !inRanges(rule.stakes, static_cast<int64_t>(game.stakes())))
        return 0;
    if (!rule.buyIn.empty() && !inRanges(rule.buyIn, static_cast<int64_t>(game.buyIn())))
        return 0;
    if (rule.tournamentMask != 0 && (game.tournamentKind() & ~rule.tournamentMask) != 0)
        return 0;
    if (!rule.entrants.empty() && !inRanges(rule.entrants, game.entrants()))
        return 0;
    if (!rule.size.empty() && !inRanges(rule.size, game.tableSize()))
        return 0;
    if (!eitherFlagHolds(rule.replay, rule.noReplay, game.isReplay()))
        return 0;
    return 1;
}

template <class Match>
int32_t TargetingRuleSet::evaluateWith(const char* listName, int32_t def, int64_t* number, Match match) const
{
    const List* list = table.find(listName);
    if (!list)
        return def;
    const int64_t lastShown = inputs->lastShownTime(listName);
    const TargetingRule* excluding = nullptr;
    for (const auto& rule : *list) {
        const int32_t answer = match(*rule, lastShown);
        if (answer == 1) {
            if (number)
                *number = rule->number;
            return 1;
        }
        if (answer < 0)
            excluding = rule.get();
    }
    if (!excluding)
        return 0;
    if (number)
        *number = excluding->number;
    return -1;
}

int32_t TargetingRuleSet::evaluate(const char* listName, int32_t def, int64_t* number) const
{
    PASSERT(kind == kindUser);
    return evaluateWith(listName, def, number, [this](const TargetingRule& rule, int64_t lastShown) {
        return matchRule(static_cast<const UserTargetingRule&>(rule), lastShown);
    });
}

int32_t TargetingRuleSet::evaluateOther(const PokerFeatureInter& game, const char* listName, int32_t def,
                                        int64_t* number) const
{
    PASSERT(kind == kindGame);
    return evaluateWith(listName, def, number, [this, &game](const TargetingRule& rule, int64_t lastShown) {
        return matchGameRule(static_cast<const GameTargetingRule&>(rule), game, lastShown);
    });
}

namespace {

// 1 when any answers 1, else -1 when any answers -1, else 0 when any answers 0, else def.
template <class Evaluate>
int32_t combineAny(const std::vector<PString>& listNames, int32_t def, Evaluate evaluate)
{
    constexpr int32_t absent = INT32_MIN;
    bool anyExcluded = false;
    bool anyNo = false;
    for (const PString& name : listNames) {
        const int32_t answer = evaluate(name.c_str(), absent);
        if (answer == 1)
            return 1;
        anyExcluded = anyExcluded || answer == -1;
        anyNo = anyNo || answer == 0;
    }
    return anyExcluded ? -1 : anyNo ? 0 : def;
}

} // namespace

int32_t TargetingRuleSet::evaluateAny(const std::vector<PString>& listNames, int32_t def) const
{
    return combineAny(listNames, def, [this](const char* name, int32_t absent) { return evaluate(name, absent); });
}

int32_t TargetingRuleSet::evaluateAny(const PokerFeatureInter& game, const std::vector<PString>& listNames,
                                      int32_t def) const
{
    return combineAny(listNames, def,
                      [this, &game](const char* name, int32_t absent) { return evaluateOther(game, name, absent); });
}

template <class Match>
size_t TargetingRuleSet::collectWith(const char* prefix, std::vector<PString>& out, Match match) const
{
    out.clear();
    const size_t prefixLength = strlen(prefix);
    const auto& lists = table.all();
    for (auto it = lists.upper_bound(prefix); it != lists.end(); ++it) {
        if (!PString::startsWith(it->first.c_str(), prefix, prefixLength))
            break;
        for (const auto& rule : it->second) {
            if (match(*rule) == 1) {
                out.push_back(it->first);
                break;
            }
        }
    }
    return out.size();
}

size_t TargetingRuleSet::collectMatching(const char* prefix, std::vector<PString>& out) const
{
    PASSERT(kind == kindUser);
    return collectWith(prefix, out, [this](const TargetingRule& rule) {
        return matchRule(static_cast<const UserTargetingRule&>(rule), 0);
    });
}

size_t TargetingRuleSet::collectMatching(const PokerFeatureInter& game, const char* prefix,
                                         std::vector<PString>& out) const
{
    PASSERT(kind == kindGame);
    return collectWith(prefix, out, [this, &game](const TargetingRule& rule) {
        return matchGameRule(static_cast<const GameTargetingRule&>(rule), game, 0);
    });
}
