#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gui/appfeaturevisibility.h"
#include "gui/appfeaturevisibility_tables.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/simpleparser.h"
#include "plib/perror.h"
#include "plib/punireader.h"
#include "plib/punistream.h"
#include "rovazuz2a/commmsgbody.h"

namespace {

// The lists whose names carry a time-out after a "-".
constexpr const char* timeoutListNames[] = {"deposit-assist-cashier-timeout", "deposit-assist-client-timeout"};

// What a user rule text declares, before its names are looked up.
struct UserRuleScratch
{
    PString ruleClass;
    int32_t velocity = 0;
    int32_t from = 0;
    int32_t to = 0;
    int32_t random = -1;
    SimpleParser::TextSet flag;
    SimpleParser::TextSet noFlag;
    bool noDeposit = false;
    SimpleParser::TextSet priv;
    SimpleParser::TextSet noPriv;
    int32_t minCounter[targetingCounterCount] = {0, 0, 0, 0};
    int32_t maxCounter[targetingCounterCount] = {-1, -1, -1, -1};
    SimpleParser::Intervals32 vip;
    SimpleParser::TextSet names[targetingNameFieldCount];
    SimpleParser::TextSet noNames[targetingNameFieldCount];
    int32_t minRegisteredAge = 0;
    int32_t maxRegisteredAge = -1;
    bool mailList[3] = {false, false, false};     // poker, casino, sports
    bool visible[3] = {false, false, false};      // casino, social casino, sports
    SimpleParser::Intervals32 bdua[4];
    SimpleParser::TextSet userFilter;
    SimpleParser::TextSet noUserFilter;
    SimpleParser::SuffixSet suffixes[6]; // web id, user's internal id, installation bucket; each then its "no-"
};

using U = UserRuleScratch;
using P = SimpleParser;

constexpr SimpleParser::Property userKeywords[] = {
    simpleElement<P::kindIntervals32, &U::bdua, 0>("bdua1"),
    simpleElement<P::kindIntervals32, &U::bdua, 1>("bdua2"),
    simpleElement<P::kindIntervals32, &U::bdua, 2>("bdua3"),
    simpleElement<P::kindIntervals32, &U::bdua, 3>("bdua4"),
    simpleElement<P::kindTextSet, &U::names, targetingBrand>("brand"),
    simpleElement<P::kindTrue, &U::mailList, 1>("casino-mail-list"),
    simpleElement<P::kindTrue, &U::visible, 0>("casino-visible"),
    simpleProperty<P::kindText, &U::ruleClass>("class"),
    simpleElement<P::kindTextSet, &U::names, targetingCountry>("country"),
    simpleElement<P::kindTextSet, &U::names, targetingDevice>("device"),
    simpleProperty<P::kindTextSet, &U::flag>("flag"),
    simpleProperty<P::kindInt32, &U::from>("from"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 2>("int-filter"),
    simpleElement<P::kindTextSet, &U::names, targetingLanguage>("lang"),
    simpleElement<P::kindInt32, &U::maxCounter, targetingCounterD>("max-d-vpp"),
    simpleElement<P::kindInt32, &U::maxCounter, targetingCounterLt>("max-lt-vpp"),
    simpleElement<P::kindInt32, &U::maxCounter, targetingCounterM>("max-m-vpp"),
    simpleProperty<P::kindInt32, &U::maxRegisteredAge>("max-registered-age"),
    simpleElement<P::kindInt32, &U::maxCounter, targetingCounterY>("max-y-vpp"),
    simpleElement<P::kindInt32, &U::minCounter, targetingCounterD>("min-d-vpp"),
    simpleElement<P::kindInt32, &U::minCounter, targetingCounterLt>("min-lt-vpp"),
    simpleElement<P::kindInt32, &U::minCounter, targetingCounterM>("min-m-vpp"),
    simpleProperty<P::kindInt32, &U::minRegisteredAge>("min-registered-age"),
    simpleElement<P::kindInt32, &U::minCounter, targetingCounterY>("min-y-vpp"),
    simpleElement<P::kindTextSet, &U::noNames, targetingBrand>("no-brand"),
    simpleElement<P::kindTextSet, &U::noNames, targetingCountry>("no-country"),
    simpleProperty<P::kindTrue, &U::noDeposit>("no-deposit"),
    simpleElement<P::kindTextSet, &U::noNames, targetingDevice>("no-device"),
    simpleProperty<P::kindTextSet, &U::noFlag>("no-flag"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 5>("no-int-filter"),
    simpleElement<P::kindTextSet, &U::noNames, targetingLanguage>("no-lang"),
    simpleElement<P::kindTextSet, &U::noNames, targetingPlatform>("no-platform"),
    simpleProperty<P::kindTextSet, &U::noPriv>("no-priv"),
    simpleElement<P::kindTextSet, &U::noNames, targetingSite>("no-site"),
    simpleElement<P::kindTextSet, &U::noNames, targetingStore>("no-store"),
    simpleProperty<P::kindTextSet, &U::noUserFilter>("no-user-filter"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 4>("no-user-int-filter"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 3>("no-web-id-filter"),
    simpleElement<P::kindTextSet, &U::names, targetingPlatform>("platform"),
    simpleElement<P::kindTrue, &U::mailList, 0>("poker-mail-list"),
    simpleProperty<P::kindTextSet, &U::priv>("priv"),
    simpleProperty<P::kindInt32, &U::random>("random"),
    simpleElement<P::kindTextSet, &U::names, targetingSite>("site"),
    simpleElement<P::kindTrue, &U::visible, 1>("social-casino-visible"),
    simpleElement<P::kindTrue, &U::mailList, 2>("sports-mail-list"),
    simpleElement<P::kindTrue, &U::visible, 2>("sports-visible"),
    simpleElement<P::kindTextSet, &U::names, targetingStore>("store"),
    simpleProperty<P::kindInt32, &U::to>("to"),
    simpleProperty<P::kindTextSet, &U::userFilter>("user-filter"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 1>("user-int-filter"),
    simpleProperty<P::kindInt32, &U::velocity>("velocity"),
    simpleProperty<P::kindIntervals32, &U::vip>("vip"),
    simpleElement<P::kindSuffixSet, &U::suffixes, 0>("web-id-filter"),
};
static_assert(std::size(userKeywords) == targetingUserKeywordCount);
static_assert(SimpleParser::isSorted(userKeywords));

// What a game rule text declares, before its names are looked up.
struct GameRuleScratch
{
    PString ruleClass;
    int32_t velocity = 0;
    int32_t from = 0;
    int32_t to = 0;
    int32_t random = -1;
    SimpleParser::TextSet game;
    SimpleParser::TextSet noGame;
    bool quop = false;
    bool noQuop = false;
    bool realMoney = false;
    bool playMoney = false;
    bool replay = false;
    bool noReplay = false;
    SimpleParser::TextSet currencies;
    SimpleParser::Intervals64 stakes;
    SimpleParser::Intervals64 buyIn;
    SimpleParser::TextSet tourn;
    SimpleParser::Intervals32 entrants;
    SimpleParser::Intervals32 size;
};

using G = GameRuleScratch;

constexpr SimpleParser::Property gameKeywords[] = {
    simpleProperty<P::kindIntervals64, &G::buyIn>("buyin"),
    simpleProperty<P::kindTrue, &G::noQuop>("cash"),
    simpleProperty<P::kindText, &G::ruleClass>("class"),
    simpleProperty<P::kindTextSet, &G::currencies>("currency"),
    simpleProperty<P::kindIntervals32, &G::entrants>("entrants"),
    simpleProperty<P::kindInt32, &G::from>("from"),
    simpleProperty<P::kindTextSet, &G::game>("game"),
    simpleProperty<P::kindTextSet, &G::noGame>("no-game"),
    simpleProperty<P::kindTrue, &G::noQuop>("no-quop"),
    simpleProperty<P::kindTrue, &G::noReplay>("no-replay"),
    simpleProperty<P::kindTrue, &G::playMoney>("play-money"),
    simpleProperty<P::kindTrue, &G::quop>("quop"),
    simpleProperty<P::kindInt32, &G::random>("random"),
    simpleProperty<P::kindTrue, &G::realMoney>("real-money"),
    simpleProperty<P::kindTrue, &G::replay>("replay"),
    simpleProperty<P::kindIntervals32, &G::size>("size"),
    simpleProperty<P::kindIntervals64, &G::stakes>("stakes"),
    simpleProperty<P::kindInt32, &G::to>("to"),
    simpleProperty<P::kindTextSet, &G::tourn>("tourn"),
    simpleProperty<P::kindInt32, &G::velocity>("velocity"),
};
static_assert(std::size(gameKeywords) == targetingGameKeywordCount);
static_assert(SimpleParser::isSorted(gameKeywords));

struct ClassScratch
{
    PString ruleClass;
};

constexpr SimpleParser::Property classKeywords[] = {
    simpleProperty<P::kindText, &ClassScratch::ruleClass>("class"),
};

// Parses the text, decoded from the client's 8-bit encoding, into the scratch record.
int parseText(const char* text, void* scratch, std::span<const SimpleParser::Property> table)
{
    try {
        PUniInputStreamFromString stream(text, &i18nClientEncoding);
        PUniReader reader(&stream);
        return SimpleParser::parseStyleDeclarations(reader, scratch, table);
    } catch (PInternalError&) {
        // A text that does not decode is a syntax error like any other: the rule stays invalid.
        return TargetingRuleSet::parseError;
    }
}

bool classIs(const PString& ruleClass, const char* expected)
{
    return ruleClass.isEmpty() || PString::compareIgnoreCase(ruleClass.c_str(), expected) == 0;
}

// ORs the bits of every name into the words; false for a name the table does not hold.
template <class Row, size_t N, class Words>
bool lookUpNames(const SimpleParser::TextSet& names, const Row (&table)[N], Words words)
{
    for (const PString& name : names) {
        const Row* row = findTargetingName(table, name.c_str());
        if (!row)
            return false;
        words.add(*row);
    }
    return true;
}

// The three flag or privilege words of one side of a rule (held by reference).
template <class W1, class W2, class W3>
struct WordSink
{
    W1& first;
    W2& second;
    W3& third;
    void add(const TargetingBitsRow& row)
    {
        if (row.word == 0)
            first |= static_cast<W1>(row.bits);
        else if (row.word == 1)
            second |= static_cast<W2>(row.bits);
        else
            third |= static_cast<W3>(row.bits);
    }
};
template <class W1, class W2, class W3>
WordSink(W1&, W2&, W3&) -> WordSink<W1, W2, W3>;

// One mask (held by reference).
struct MaskSink
{
    uint64_t& mask;
    void add(const TargetingMaskRow& row) { mask |= row.bits; }
};

void copyHeader(TargetingRule& rule, int32_t velocity, int32_t from, int32_t to, int32_t random)
{
    rule.velocity = velocity;
    rule.from = from;
    rule.to = to;
    rule.random = random;
}

TargetingSuffixSet toSuffixSet(const SimpleParser::SuffixSet& texts) { return {texts.begin(), texts.end()}; }

} // namespace

int32_t TargetingRuleSet::parseUserRule(UserTargetingRule& rule, const char* text)
{
    UserRuleScratch s;
    int32_t result = parseText(text, &s, userKeywords);
    if (result != parseOk)
        return result;
    if (!classIs(s.ruleClass, "user"))
        return parseError;
    UserTargetingRule parsed;
    WordSink required{parsed.requiredFlags, parsed.requiredFlagsEx, parsed.requiredFlags3};
    WordSink forbidden{parsed.forbiddenFlags, parsed.forbiddenFlagsEx, parsed.forbiddenFlags3};
    WordSink requiredPrivileges{parsed.requiredPrivileges, parsed.requiredPrivilegesEx, parsed.requiredPrivileges3};
    WordSink forbiddenPrivileges{parsed.forbiddenPrivileges, parsed.forbiddenPrivilegesEx,
                                 parsed.forbiddenPrivileges3};
    if (!lookUpNames(s.flag, targetingAccountFlags, required) || !lookUpNames(s.noFlag, targetingAccountFlags, forbidden) ||
        !lookUpNames(s.priv, targetingPrivileges, requiredPrivileges) ||
        !lookUpNames(s.noPriv, targetingPrivileges, forbiddenPrivileges))
        return parseError;
    if (s.noDeposit)
        parsed.forbiddenFlags |= targetingFirstDepositFlag;

    parsed.userFilter = std::move(s.userFilter);
    parsed.noUserFilter = std::move(s.noUserFilter);
    TargetingSuffixSet* suffixes[6] = {&parsed.webIdFilter,   &parsed.userIntFilter,   &parsed.intFilter,
                                       &parsed.noWebIdFilter, &parsed.noUserIntFilter, &parsed.noIntFilter};
    for (int i = 0; i < 6; ++i)
        *suffixes[i] = toSuffixSet(s.suffixes[i]);
    for (int i = 0; i < targetingNameFieldCount; ++i) {
        parsed.names[i] = std::move(s.names[i]);
        parsed.noNames[i] = std::move(s.noNames[i]);
    }
    parsed.vip = std::move(s.vip);
    for (int i = 0; i < targetingCounterCount; ++i) {
        parsed.minCounter[i] = static_cast<uint32_t>(s.minCounter[i]);
        parsed.maxCounter[i] = static_cast<uint32_t>(s.maxCounter[i]);
    }
    parsed.minRegisteredAge = static_cast<uint32_t>(s.minRegisteredAge);
    parsed.maxRegisteredAge = static_cast<uint32_t>(s.maxRegisteredAge);
    parsed.pokerMailList = s.mailList[0];
    parsed.casinoMailList = s.mailList[1];
    parsed.sportsMailList = s.mailList[2];
    parsed.casinoVisible = s.visible[0];
    parsed.socialCasinoVisible = s.visible[1];
    parsed.sportsVisible = s.visible[2];
    for (int i = 0; i < 4; ++i)
        parsed.bdua[i] = std::move(s.bdua[i]);
    copyHeader(parsed, s.velocity, s.from, s.to, s.random);
    parsed.number = rule.number;
    parsed.invalid = false;
    rule = std::move(parsed);
    return parseOk;
}

int32_t TargetingRuleSet::parseGameRule(GameTargetingRule& rule, const char* text)
{
    GameRuleScratch s;
    int32_t result = parseText(text, &s, gameKeywords);
    if (result != parseOk)
        return result;
    if (!classIs(s.ruleClass, "poker"))
        return parseError;
    GameTargetingRule parsed;
    uint64_t tournamentMask = 0;
    if (!lookUpNames(s.game, targetingGameCodes, MaskSink{parsed.gameMask}) ||
        !lookUpNames(s.noGame, targetingGameCodes, MaskSink{parsed.noGameMask}) ||
        !lookUpNames(s.tourn, targetingTournamentKinds, MaskSink{tournamentMask}))
        return parseError;
    parsed.tournamentMask = static_cast<uint32_t>(tournamentMask);
    parsed.quop = s.quop;
    parsed.noQuop = s.noQuop;
    parsed.realMoney = s.realMoney || !s.currencies.empty();
    parsed.playMoney = s.playMoney;
    parsed.replay = s.replay;
    parsed.noReplay = s.noReplay;
    parsed.currencies = std::move(s.currencies);
    parsed.stakes = std::move(s.stakes);
    parsed.buyIn = std::move(s.buyIn);
    parsed.entrants = std::move(s.entrants);
    parsed.size = std::move(s.size);
    copyHeader(parsed, s.velocity, s.from, s.to, s.random);
    parsed.number = rule.number;
    parsed.invalid = false;
    rule = std::move(parsed);
    return parseOk;
}

int32_t TargetingRuleSet::parseClass(const char* text, PString& cls)
{
    ClassScratch s;
    const int32_t result = parseText(text, &s, classKeywords);
    cls = std::move(s.ruleClass);
    return result;
}

void TargetingRuleSet::addRule(const char* listName, const char* ruleText, bool parse)
{
    PString name(listName);
    int64_t number = 0;
    for (const char* base : timeoutListNames) {
        const size_t length = strlen(base);
        if (PString::startsWith(listName, base, length) && listName[length] == '-') {
            name.assignN(listName, static_cast<ptrdiff_t>(length));
            number = strtoll(listName + length + 1, nullptr, 10);
            break;
        }
    }
    std::unique_ptr<TargetingRule> rule;
    if (kind == kindUser) {
        auto userRule = std::make_unique<UserTargetingRule>();
        userRule->number = number;
        if (parse)
            parseUserRule(*userRule, ruleText);
        rule = std::move(userRule);
    } else {
        auto gameRule = std::make_unique<GameTargetingRule>();
        gameRule->number = number;
        if (parse)
            parseGameRule(*gameRule, ruleText);
        rule = std::move(gameRule);
    }
    table.append(name.c_str(), std::move(rule));
}

void TargetingRuleSet::load(const CommMsgBody& body, TargetingRuleSet& users, TargetingRuleSet* games)
{
    users.clear();
    if (games)
        games->clear();
    if (body._size() == 0)
        return;
    std::vector<std::pair<PString, PString>> entries;
    CommMsgParser parser(body);
    uint32_t count = 0;
    parser.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i) {
        CommMsgBody entry;
        parser.parseMsgBody(entry);
        CommMsgParser entryParser(entry);
        PString name, value;
        entryParser.parseStringP(name).parseStringP(value);
        entries.emplace_back(std::move(name), std::move(value));
    }
    for (const auto& [name, value] : entries) {
        PString ruleClass;
        const int32_t classResult = parseClass(value.c_str(), ruleClass);
        TargetingRuleSet* target = nullptr;
        if (classIs(ruleClass, "user"))
            target = &users;
        else if (PString::compareIgnoreCase(ruleClass.c_str(), "poker") == 0)
            target = games;
        if (target)
            target->addRule(name.c_str(), value.c_str(), classResult < parseError);
    }
}
