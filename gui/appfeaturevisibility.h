#ifndef gui_appfeaturevisibility_h_included
#define gui_appfeaturevisibility_h_included

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/str_utils.h"
#include "plib/commsrvtime.h"
#include "plib/pstring.h"

class CommMsgBody;

// The game object a game rule tests: a table window or a tournament.
class PokerFeatureInter
{
public:
    virtual ~PokerFeatureInter() = default;
    // A packed game code; the rules do not use it.
    virtual uint32_t gameDescriptor() const = 0;
    // Bits of the lobby filter's game-variant mask, as the game-code table numbers them.
    virtual uint64_t gameVariantBits() const = 0;
    virtual bool isQuop() const = 0;
    virtual bool isPlayMoney() const = 0;
    virtual const char* currencyCode() const = 0;
    // 0 for tournaments.
    virtual uint32_t stakes() const = 0;
    virtual uint32_t buyIn() const = 0;
    // 1 not a tournament, 2 scheduled tournament, 4 lottery sit-and-go, 8 sit-and-go.
    virtual uint32_t tournamentKind() const = 0;
    virtual int32_t entrants() const = 0;
    virtual int32_t tableSize() const = 0;
    // False for tournaments.
    virtual bool isReplay() const = 0;
};

// Sorted, disjoint intervals [low, high].
using TargetingRanges32 = std::vector<std::pair<int32_t, int32_t>>;
using TargetingRanges64 = std::vector<std::pair<int64_t, int64_t>>;
// Texts compared ignoring ASCII case, one copy of equal texts.
using TargetingNameSet = std::set<PString, PStringIgnoreCaseLess>;
// Texts in the suffix ordering, matched against the end of a value.
using TargetingSuffixSet = std::set<PString, PStringSuffixLess>;

// The header every rule begins with.
struct TargetingRule
{
    virtual ~TargetingRule() = default;

    bool invalid = true; // until the text parsed without error; an invalid rule never matches
    int32_t velocity = 0; // minimum whole hours since the list was last shown; 0 no limit
    int32_t from = 0;     // time-of-day window in server time, hour x 100 + minute; 0 and 0 none
    int32_t to = 0;
    int32_t random = -1;  // 0 never; 1..99 that share of evaluations; other values no sampling
    int64_t number = 0;   // carried by the rule (the time-out lists' number)
};

// The user's client values the name lists test, in this order.
enum TargetingNameField
{
    targetingPlatform,
    targetingDevice,
    targetingStore,
    targetingBrand,
    targetingSite,
    targetingLanguage,
    targetingCountry,
    targetingNameFieldCount
};

// The loyalty-point counters, in this order: "d", "m", "y", "lt".
enum TargetingCounter
{
    targetingCounterD,
    targetingCounterM,
    targetingCounterY,
    targetingCounterLt,
    targetingCounterCount
};

// A rule of class "user": tests the logged-in user, the installation and the clock.
struct UserTargetingRule : TargetingRule
{
    // Account flags (32 bits), extended account flags (64), third flags word (32).
    uint32_t requiredFlags = 0;
    uint64_t requiredFlagsEx = 0;
    uint32_t requiredFlags3 = 0;
    uint32_t forbiddenFlags = 0;
    uint64_t forbiddenFlagsEx = 0;
    uint32_t forbiddenFlags3 = 0;
    // Privileges (32 bits), extended privileges (64), third privileges word (64).
    uint32_t requiredPrivileges = 0;
    uint64_t requiredPrivilegesEx = 0;
    uint64_t requiredPrivileges3 = 0;
    uint32_t forbiddenPrivileges = 0;
    uint64_t forbiddenPrivilegesEx = 0;
    uint64_t forbiddenPrivileges3 = 0;

    TargetingNameSet userFilter;
    TargetingNameSet noUserFilter;
    TargetingSuffixSet webIdFilter;
    TargetingSuffixSet noWebIdFilter;
    TargetingSuffixSet userIntFilter;
    TargetingSuffixSet noUserIntFilter;
    TargetingSuffixSet intFilter;
    TargetingSuffixSet noIntFilter;
    TargetingNameSet names[targetingNameFieldCount];
    TargetingNameSet noNames[targetingNameFieldCount];

    TargetingRanges32 vip;
    uint32_t minCounter[targetingCounterCount] = {0, 0, 0, 0};
    uint32_t maxCounter[targetingCounterCount] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    uint32_t minRegisteredAge = 0;
    uint32_t maxRegisteredAge = 0xFFFFFFFF;

    bool pokerMailList = false;
    bool casinoMailList = false;
    bool sportsMailList = false;
    bool casinoVisible = false;
    bool socialCasinoVisible = false;
    bool sportsVisible = false;

    TargetingRanges32 bdua[4];
};

// A rule of class "poker": tests one game object.
struct GameTargetingRule : TargetingRule
{
    uint64_t gameMask = 0;
    uint64_t noGameMask = 0;
    bool quop = false;
    bool noQuop = false;
    bool realMoney = false;
    bool playMoney = false;
    bool replay = false;
    bool noReplay = false;
    TargetingNameSet currencies;
    TargetingRanges64 stakes;
    TargetingRanges64 buyIn;
    uint32_t tournamentMask = 0;
    TargetingRanges32 entrants;
    TargetingRanges32 size;
};

// What user rules read, afresh at each evaluation. Texts point into their owners' storage.
struct TargetingUserData
{
    uint32_t accountFlags = 0;
    uint64_t accountFlagsEx = 0;
    uint32_t accountFlags3 = 0;
    uint32_t privileges = 0;
    uint64_t privilegesEx = 0;
    uint64_t privileges3 = 0;
    const char* userId = "";
    const char* webId = "";
    const char* userIntId = ""; // decimal
    const char* country = "";   // empty when unknown
    const char* language = "";  // the current locale's code
    CommSrvDate registered;     // year 0 when unknown
    bool mailPoker = false;
    bool mailCasino = false;
    bool mailSports = false;
    uint32_t vipLevel = 0;
    uint32_t counterD = 0;
    uint32_t counterLt = 0;
    uint64_t counterM = 0; // hundredths
    uint64_t counterY = 0; // hundredths
    int32_t bdua[4] = {-1, -1, -1, -1};
};

// The last lobby time: server seconds, the server clock's hour and minute, and today's date in the
// user's time zone.
struct TargetingClock
{
    int64_t seconds = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    CommSrvDate today;
};

// Where the rules read what is owned elsewhere. The application's reads the application module;
// tests give their own.
class TargetingInputs
{
public:
    virtual ~TargetingInputs() = default;
    virtual void readUser(TargetingUserData& out) = 0;
    virtual void readClock(TargetingClock& out) = 0;
    // Server seconds at which the list was last shown; 0 when never.
    virtual int64_t lastShownTime(const char* listName) = 0;
    // The installation bucket's decimal text, made on first need.
    virtual const char* installBucket() = 0;
    // A fresh draw of the sampling generator (non-negative).
    virtual int32_t draw() = 0;
    // The client settings' social-casino ("scv") and sports ("sv") switches. Read only for a rule
    // that names them: computing a switch evaluates rules itself.
    virtual bool socialCasinoSwitch() = 0;
    virtual bool sportsSwitch() = 0;

    // The application module's inputs (process-wide).
    static TargetingInputs& application();
};

// Days since 1970-01-01 of a calendar date.
int64_t targetingDayNumber(const CommSrvDate& date);

// The client settings' social-casino and sports switches, read by the application's inputs;
// false until the client settings install their readers.
using TargetingSwitchReader = bool (*)();
void setTargetingSwitchReaders(TargetingSwitchReader socialCasino, TargetingSwitchReader sports);

// The installation bucket: user.ini "User"/"Int", drawn and stored on first need, kept for the run.
const char* getInstallBucket();

// The four BDUA values (index 0 is BDUA 1), process-wide, -1 while unknown.
int32_t& targetingBduaValue(int index);

// Named lists of targeting rules of one kind. List names compare ignoring ASCII case.
class TargetingRuleSet
{
public:
    enum Kind
    {
        kindUser,
        kindGame
    };
    // The parser's results: all read, an unknown keyword skipped, any other error.
    enum ParseResult
    {
        parseOk = 0,
        parseUnknownName = 2,
        parseError = 3
    };
    using List = RuleTable<TargetingRule>::List;

    // Without inputs, the application's.
    explicit TargetingRuleSet(Kind kind, TargetingInputs* inputs = nullptr);
    TargetingRuleSet(TargetingRuleSet&&) = default;
    TargetingRuleSet& operator=(TargetingRuleSet&&) = default;

    Kind getKind() const { return kind; }
    bool isEmpty() const { return table.empty(); }
    void clear() { table.clear(); }
    const List* findList(const char* listName) const { return table.find(listName); }
    const RuleTable<TargetingRule>::Map& allLists() const { return table.all(); }

    // Adds one rule; the two time-out list prefixes followed by "-" carry the number after it.
    // The rule is appended whatever its parse gives.
    void addRule(const char* listName, const char* ruleText, bool parse);

    // 1 a rule matched, 0 none, -1 none and one excluded the user, def for an unknown list;
    // number (when given) receives the deciding rule's number, untouched when there is none.
    int32_t evaluate(const char* listName, int32_t def, int64_t* number = nullptr) const;
    int32_t evaluateOther(const PokerFeatureInter& game, const char* listName, int32_t def,
                          int64_t* number = nullptr) const;
    int32_t evaluateAny(const std::vector<PString>& listNames, int32_t def) const;
    int32_t evaluateAny(const PokerFeatureInter& game, const std::vector<PString>& listNames, int32_t def) const;
    // The names of the lists after the prefix that begin with it and have a rule matching now
    // (last-shown time ignored); a list named exactly the prefix is never reported.
    size_t collectMatching(const char* prefix, std::vector<PString>& out) const;
    size_t collectMatching(const PokerFeatureInter& game, const char* prefix, std::vector<PString>& out) const;

    int32_t matchRule(const UserTargetingRule& rule, int64_t lastShownTime) const;
    int32_t matchGameRule(const GameTargetingRule& rule, const PokerFeatureInter& game, int64_t lastShownTime) const;
    bool checkSchedule(const TargetingRule& rule, int64_t lastShownTime) const;

    // Full parses of a rule text in the client's 8-bit encoding; the rule becomes valid only on
    // parseOk.
    static int32_t parseUserRule(UserTargetingRule& rule, const char* text);
    static int32_t parseGameRule(GameTargetingRule& rule, const char* text);
    // A parse that knows only the keyword "class": its value into cls (empty when not given).
    static int32_t parseClass(const char* text, PString& cls);

    // Loads a published rule body: clears the sets, then adds each entry to the set of its class
    // ("user" or empty: users; "poker": games when given; others dropped). Every entry is read
    // before the first rule is added, so a damaged body (PError) leaves the sets empty.
    static void load(const CommMsgBody& body, TargetingRuleSet& users, TargetingRuleSet* games);

private:
    template <class Match>
    int32_t evaluateWith(const char* listName, int32_t def, int64_t* number, Match match) const;
    template <class Match>
    size_t collectWith(const char* prefix, std::vector<PString>& out, Match match) const;

    Kind kind;
    TargetingInputs* inputs;
    RuleTable<TargetingRule> table;
};

// The feature-visibility store.
// The process-wide holder of the published targeting rules: user and game rules from the stored
// body (kept in "app.store" in the cache folder), user rules of the site body, and the BDUA
// values. Tells the observers when visibility may have changed. Main thread only.
class AppFeatureVisibility : public Observer
{
public:
    static constexpr const char* storeFileName = "app.store";
    static constexpr int32_t bduaKind = 20;
    static constexpr const char* bduaSection = "User";
    static constexpr const char* bduaKey = "Bdua20";

    // The one holder, restored from "app.store" and user.ini on first use.
    static AppFeatureVisibility& instance();
    // Empty sets, registered with the broadcaster.
    AppFeatureVisibility();
    // The holder of rules taken over from another (not registered; the site rules start empty).
    AppFeatureVisibility(TargetingRuleSet&& userRules, TargetingRuleSet&& gameRules);

    TargetingRuleSet& getUserRules() { return userRules; }
    TargetingRuleSet& getGameRules() { return gameRules; }
    TargetingRuleSet& getSiteRules() { return siteRules; }
    const TargetingRuleSet& getUserRules() const { return userRules; }
    const TargetingRuleSet& getGameRules() const { return gameRules; }
    const TargetingRuleSet& getSiteRules() const { return siteRules; }

    // The names after the prefix of the game lists that match the object and whose user list of the
    // same full name evaluates to 1; their count.
    size_t collectFeatures(const PokerFeatureInter& game, std::vector<PString>& out, const char* prefix) const;

    // The path of "app.store".
    static PString storePath();

    void onRewardsFlagsStored(uint32_t) override { notifyIfRules(); }
    void onUserFlagsChanged(uint64_t) override { notifyIfRules(); }
    void onAppEvent6(uint32_t) override { notifyIfRules(); }
    void onAccountFlagsChanged(uint32_t) override { notifyIfRules(); }
    void onAppEvent9(uint64_t) override { notifyIfRules(); }
    void onMailFlagsChanged(uint64_t) override { notifyIfRules(); }
    void onLobbyConnectionMessage() override { notifyIfRules(); }
    void onAuthConnectionChanged(const Observable*) override { notifyIfRules(); }
    void onLobbyModuleRecreated() override { notifyIfRules(); }
    // Kind 20: the packed BDUA values (BDUA 1 in the low byte) go to user.ini and the four values.
    void onBduaUpdated(int32_t kind, int32_t packed) override;

private:
    // Raises onFeatureVisibilityChanged without previous rules, when user rules are loaded.
    void notifyIfRules() const;

    TargetingRuleSet userRules{TargetingRuleSet::kindUser};
    TargetingRuleSet gameRules{TargetingRuleSet::kindGame};
    TargetingRuleSet siteRules{TargetingRuleSet::kindUser};
};

namespace app
{
// Loads "app.store" into the holder's user and game rules ("catch '%s' in app::restore" when it
// does not read) and the BDUA values from user.ini.
void restore(AppFeatureVisibility& holder);
// A newly published stored body: the rules are replaced, the body written to "app.store" (an empty
// body deletes it), and the observers get the previous rules. A body that does not parse raises its
// PError (the sets stay empty, the file untouched, nobody told).
void store(const CommMsgBody& body);
// The site body: its user-class entries replace the site rules; nothing stored or told. A body that
// does not parse raises its PError with the site rules empty.
void loadSiteRules(const CommMsgBody& body);
} // namespace app

#endif
