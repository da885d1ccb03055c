#ifndef rovazuz2a_commrtablerules_h_included
#define rovazuz2a_commrtablerules_h_included

#include <cstdint>
#include <functional>
#include <vector>

#include "plib/pstring.h"

class PIniFile;

// One target of an alias or route rule: an address or name that may carry $0, $1 and $$.
struct CommRuleTarget
{
    PString text;
    int weight = 0;   // 0 when read from a settings file
    PString location; // empty when none
};

// One alias, not-alias or route rule. The name may carry, after a first '\', an object
// qualifier and, after a second '\', a channel qualifier.
struct CommRule
{
    PString name;
    PString manager; // empty: any thread manager
    std::vector<CommRuleTarget> targets;
    PString objectQualifier;  // wildcard pattern; empty: any
    PString channelQualifier; // wildcard pattern; empty: any
    std::vector<PString> maskPatterns; // the name before the first '\', cut at every '*'

    // Fills the qualifiers and maskPatterns from name.
    void parse();
};

// The routing table's access rules: alias, not-alias and route rules, and the restriction rules
// of logical connections and subscriptions, with their matchers and decisions.
//
// The routing table owns one as part of its access configuration, built with its own
// _internalEncryption and a hook that enters route rule locations, and forwards to it one for one:
// - addAlias, addNotAlias, addRule from its public operations of the same names;
// - load from CommRoutingTable::_Config::load, after the "subscrencryption" section: it replaces
//   whatever of "restrictconnections", "restrictsubscription" and "comm" the INI holds;
// - _isAlias when it looks for a local server object, routeRules with _ruleMatch2 and
//   _substitute in the route search;
// - checkConnectionRestrictions / checkSubscriptionRestrictions before it serves a connection
//   or subscription request, with its "Connections denied" or "Subscriptions denied" counter
//   (a denial is refused with code 4, "No allowed route to host"); when they return true the
//   (server, object, channel) may have been replaced by a forward target.
// The caller holds the configuration lock around every call; nothing here locks.
class CommRoutingTableRules
{
public:
    // Texts matched by the wildcards of one pattern, [begin, end) each; unset ones are null.
    struct _MatchedTexts
    {
        static constexpr int maxTexts = 10;
        const char* begin[maxTexts];
        const char* end[maxTexts];
        int count; // wildcards met

        _MatchedTexts() { clear(); }
        void clear();
    };

    enum
    {
        kindAllow = 1,
        kindDeny = 2,
        kindRouteAllow = 3,
        kindRouteDeny = 4,
        kindForward = 5,
    };
    static constexpr uint32_t kindMask = 0xFF;
    static constexpr uint32_t flagLast = 0x20000;
    static constexpr uint32_t flagFirst = 0x40000;
    static constexpr uint32_t flagAny = 0x80000;

    // A restriction without source addresses.
    struct _RestrictionDefault
    {
        PString server;  // pattern
        PString object;  // pattern
        PString channel; // pattern
        PString key;     // as written, trimmed
        PString value;   // as written, trimmed
        uint32_t flags = 0; // kind in the low byte, plus flagLast / flagFirst / flagAny
        PString forwardServer;
        PString forwardObject;
        PString forwardChannel;

        int kind() const { return static_cast<int>(flags & kindMask); }
        // Reads a kind (and a forward target) from text, leaving text after what it read;
        // false, logged, when it can't.
        bool parseKind(const char*& text);
        // "To '%s'/'%s'/'%s' %s for %s%s%s" (with the forward target) followed by suffix.
        void log(const char* suffix) const;
        // "'%s'='%s'" with key and value.
        PString ruleText() const;
    };

    struct _RestrictionRule : _RestrictionDefault
    {
        PString source; // wildcard pattern matched against source addresses

        // The kind, then the qualifier (none: any).
        bool parseKind(const char*& text);
        // Number of the chosen source address, or -1.
        int matchSource(const std::vector<PString>& sources) const;
    };

    // The $F step of a forward target: the routing table's subscription name decryption.
    using InternalEncryption =
        std::function<bool(PString& out, const char* const* begin, const char* const* end, int count)>;
    // Called for every route rule target that names a location; the routing table enters it in
    // its location properties with priority 0 unless it is there already.
    using LocationAdded = std::function<void(const PString& location)>;

    CommRoutingTableRules(InternalEncryption internalEncryption, LocationAdded locationAdded);

    void addAlias(const char* pattern, const char* manager, const char* redirect);
    void addNotAlias(const char* pattern, const char* manager);
    // Appends and logs a route rule whose name, manager and targets are filled in.
    void addRule(const CommRule& rule);
    // Reads "restrictconnections", "restrictsubscription" and "comm"; an absent section leaves
    // its rules as they are. Malformed entries are logged and skipped; it does not raise.
    void load(const PIniFile& ini);

    // Both raise nothing: an internal error is logged and taken for a denial. A denial adds one
    // to denied (atomically); in test mode it is counted but the request still goes on.
    bool checkConnectionRestrictions(PString& server, PString& object, PString& channel,
                                     const std::vector<PString>& sources, const char* manager, uint32_t* denied);
    bool checkSubscriptionRestrictions(PString& server, PString& object, PString& channel,
                                       const std::vector<PString>& sources, uint32_t* denied);

    // Whether the address is served by a local object; out (may be null) receives the object's
    // name to look up.
    bool _isAlias(const char* server, const char* object, const char* channel, const char* manager, PString* out,
                  bool simple) const;
    // object, channel and manager may each be null, which skips their test.
    static bool _ruleMatch2(_MatchedTexts& matched, const CommRule& rule, const char* name, bool simple,
                            const char* object, const char* channel, const char* manager);
    static void _substitute(PString& out, const _MatchedTexts& matched, const char* pattern);

    static void _addRestriction(std::vector<_RestrictionRule>& rules, std::vector<_RestrictionDefault>& defaults,
                                const char* key, const char* value);
    bool _checkRestrictions(const std::vector<_RestrictionRule>& rules,
                            const std::vector<_RestrictionDefault>& defaults, PString& server, PString& object,
                            PString& channel, const std::vector<PString>& sources, const char* manager, int debug);
    // Letter case significant; '*' takes the shortest run up to the next pattern character.
    static bool _restrictionPatternMatch(const char* pattern, const char* text, _MatchedTexts& matched);
    bool _expandForward(PString& out, const _MatchedTexts& matched, const char* pattern);

    std::vector<_RestrictionRule> connRules;
    std::vector<_RestrictionDefault> connDefaults;
    std::vector<_RestrictionRule> subscrRules;
    std::vector<_RestrictionDefault> subscrDefaults;
    int connDebug = 0;
    int subscrDebug = 0;
    int connTest = 0;
    int forwardEnabled = 1;
    int subscrTest = 0;
    std::vector<CommRule> aliasRules;
    std::vector<CommRule> notAliasRules;
    std::vector<CommRule> routeRules;

private:
    bool _guardedCheck(const std::vector<_RestrictionRule>& rules, const std::vector<_RestrictionDefault>& defaults,
                       PString& server, PString& object, PString& channel, const std::vector<PString>& sources,
                       const char* manager, int debug, int test, uint32_t* denied);
    void _loadRestrictions(const PIniFile& ini, bool connections);
    void _loadComm(const PIniFile& ini);
    void _readCommEntry(const char* key, const char* value);

    InternalEncryption internalEncryption;
    LocationAdded locationAdded;
};

#endif
