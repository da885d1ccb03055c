#include <cstring>
#include <exception>

#include "plib/patomic.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commrtablerules.h"

namespace
{
using Rules = CommRoutingTableRules;

struct KindRow
{
    const char* word; // compared with the beginning of the text, letter case ignored
    int kind;
    const char* name; // in log lines
};

const KindRow kindRows[] = {
    {"allow", Rules::kindAllow, "access allowed"},
    {"deny", Rules::kindDeny, "access denied"},
    {"routeallow", Rules::kindRouteAllow, "route allowed"},
    {"routedeny", Rules::kindRouteDeny, "route denied"},
    {"forward", Rules::kindForward, "forward"},
};

struct QualifierRow
{
    const char* word;
    uint32_t flag;
    const char* logWord;
};

const QualifierRow qualifierRows[] = {
    {"last", Rules::flagLast, "last "},
    {"first", Rules::flagFirst, "first "},
    {"any", Rules::flagAny, "any "},
};

enum Decision
{
    decisionNext,
    decisionAllowed,
    decisionDenied,
};

// What a matching rule decides, by target and kind. ruleLine takes the source address, its
// number, the number of addresses, server, object, channel, the rule and the forward target;
// defaultLine the same without the three source items.
struct OutcomeRow
{
    bool local;
    int kind;
    bool forwardFailed;
    Decision decision;
    int level; // lowest debug level that logs the line
    const char* ruleLine;
    const char* defaultLine;
};

const OutcomeRow outcomeRows[] = {
    {false, Rules::kindRouteAllow, false, decisionAllowed, 2,
     "Allowed routing from '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s",
     "Allowed route to remote '%s'/'%s'/'%s' according to default %s"},
    {false, Rules::kindRouteDeny, false, decisionDenied, 1,
     "Denied routing from '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s",
     "Denied route to remote '%s'/'%s'/'%s' according to default %s"},
    {false, Rules::kindAllow, false, decisionNext, 2,
     "No rule for remote '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s, continue",
     "No default rule for route to remote '%s'/'%s'/'%s' according to %s, continue"},
    {false, Rules::kindDeny, false, decisionNext, 2,
     "No rule for remote '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s, continue",
     "No default rule for route to remote '%s'/'%s'/'%s' according to %s, continue"},
    {true, Rules::kindAllow, false, decisionAllowed, 2,
     "Allowed from '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s",
     "Allowed to local '%s'/'%s'/'%s' according to default %s"},
    {true, Rules::kindDeny, false, decisionDenied, 1,
     "Denied from '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s",
     "Denied to local '%s'/'%s'/'%s' according to default %s"},
    {true, Rules::kindRouteAllow, false, decisionNext, 2,
     "No rule for '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s, continue",
     "No default rule to local '%s'/'%s'/'%s' according to %s, continue"},
    {true, Rules::kindRouteDeny, false, decisionNext, 2,
     "No rule for '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s, continue",
     "No default rule to local '%s'/'%s'/'%s' according to %s, continue"},
    {false, Rules::kindForward, false, decisionAllowed, 2,
     "From '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s forwarded to '%s'/'%s'/'%s'",
     "To remote '%s'/'%s'/'%s' according to %s forwarded to '%s'/'%s'/'%s'"},
    {false, Rules::kindForward, true, decisionDenied, 1,
     "From '%s' (%d-%d) to remote '%s'/'%s'/'%s' according to %s forward failed",
     "To remote '%s'/'%s'/'%s' according to %s forward failed"},
    {true, Rules::kindForward, false, decisionAllowed, 2,
     "From '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s forwarded to '%s'/'%s'/'%s'",
     "To local '%s'/'%s'/'%s' according to %s forwarded to '%s'/'%s'/'%s'"},
    {true, Rules::kindForward, true, decisionDenied, 1,
     "From '%s' (%d-%d) to local '%s'/'%s'/'%s' according to %s forward failed",
     "To local '%s'/'%s'/'%s' according to %s forward failed"},
};

const OutcomeRow& findOutcome(bool local, int kind, bool forwardFailed)
{
    for (const OutcomeRow& row : outcomeRows) {
        if (row.local == local && row.kind == kind && row.forwardFailed == forwardFailed)
            return row;
    }
    throw PAssert("", __FILE__, __LINE__);
}

const char* skipBlanks(const char* text)
{
    return PString::ltrim(text);
}

PString trimmed(const char* text)
{
    const char* begin = PString::ltrim(text);
    return PString(begin, PString::rtrim(begin));
}

// server, object and channel of a key or forward target: the channel keeps any further '/'.
void splitAddress(const char* text, const char* missing, PString parts[3])
{
    const char* first = strchr(text, '/');
    const char* second = first ? strchr(first + 1, '/') : nullptr;
    parts[0] = first ? PString(text, first) : PString(text);
    parts[1] = first ? (second ? PString(first + 1, second) : PString(first + 1)) : PString(missing);
    parts[2] = second ? PString(second + 1) : PString(missing);
}

// "**" and "*?" would leave the matcher nothing to stop at.
bool isPatternAccepted(const PString& pattern)
{
    for (const char* c = pattern.c_str(); *c; ++c) {
        if (c[0] == '*' && (c[1] == '*' || c[1] == '?'))
            return false;
    }
    return true;
}

int countWildcards(const PString& pattern)
{
    int n = 0;
    for (const char* c = pattern.c_str(); *c; ++c)
        n += *c == '*' || *c == '?';
    return n;
}

// Every '$' of the target must name $F, $$ or a wildcard of the key part.
bool isForwardPartAccepted(const PString& target, const PString& keyPart)
{
    int wildcards = countWildcards(keyPart);
    if (wildcards > 9)
        return false;
    for (const char* c = target.c_str(); *c; ++c) {
        if (*c != '$')
            continue;
        char next = *++c;
        if (!next)
            break;
        if (next != 'F' && next != '$' && !(next >= '0' && next - '0' < wildcards))
            return false;
    }
    return true;
}

bool recordMatch(Rules::_MatchedTexts& matched, const char* begin, const char* end)
{
    if (matched.count == Rules::_MatchedTexts::maxTexts)
        return false;
    matched.begin[matched.count] = begin;
    matched.end[matched.count++] = end;
    return true;
}
}

PString CommRoutingTableRules::_RestrictionDefault::ruleText() const
{
    return formatString("'%s'='%s'", key.c_str(), value.c_str());
}

bool CommRoutingTableRules::_RestrictionDefault::parseKind(const char*& text)
{
    text = skipBlanks(text);
    const KindRow* found = nullptr;
    for (const KindRow& row : kindRows) {
        if (PString::compareIgnoreCaseN(text, row.word, static_cast<ptrdiff_t>(strlen(row.word))) == 0) {
            found = &row;
            break;
        }
    }
    if (!found) {
        PLog("Unknown rule '%s', ignored", text);
        return false;
    }
    text += strlen(found->word);
    if (found->kind == kindForward) {
        const char* target = skipBlanks(text);
        const char* targetEnd = target;
        while (*targetEnd && *targetEnd != ' ' && *targetEnd != '\t')
            ++targetEnd;
        PString parts[3];
        splitAddress(PString(target, targetEnd).c_str(), "", parts);
        const PString keyParts[3] = {server, object, channel};
        bool accepted = targetEnd > target;
        for (int i = 0; accepted && i < 3; ++i)
            accepted = isForwardPartAccepted(parts[i], keyParts[i]);
        if (!accepted) {
            PLog("Incorrect forward rule '%s'", target);
            return false;
        }
        forwardServer = parts[0];
        forwardObject = parts[1];
        forwardChannel = parts[2];
        text = targetEnd;
    }
    flags = (flags & ~kindMask) | static_cast<uint32_t>(found->kind);
    return true;
}

void CommRoutingTableRules::_RestrictionDefault::log(const char* suffix) const
{
    PASSERT(kind() >= kindAllow && kind() <= kindForward);
    const char* qualifiers[3];
    for (int i = 0; i < 3; ++i)
        qualifiers[i] = flags & qualifierRows[i].flag ? qualifierRows[i].logWord : "";
    PString line = formatString("To '%s'/'%s'/'%s' %s for %s%s%s", server.c_str(), object.c_str(), channel.c_str(),
                                kindRows[kind() - 1].name, qualifiers[0], qualifiers[1], qualifiers[2]);
    if (kind() == kindForward)
        line.append(formatString(" to '%s'/'%s'/'%s'", forwardServer.c_str(), forwardObject.c_str(),
                                 forwardChannel.c_str()));
    line.append(suffix);
    PLog("%s", line.c_str());
}

bool CommRoutingTableRules::_RestrictionRule::parseKind(const char*& text)
{
    if (!_RestrictionDefault::parseKind(text))
        return false;
    text = skipBlanks(text);
    uint32_t qualifier = flagAny;
    for (const QualifierRow& row : qualifierRows) {
        if (PString::compareIgnoreCaseN(text, row.word, static_cast<ptrdiff_t>(strlen(row.word))) == 0) {
            qualifier = row.flag;
            break;
        }
    }
    flags |= qualifier;
    return true;
}

int CommRoutingTableRules::_RestrictionRule::matchSource(const std::vector<PString>& sources) const
{
    if (sources.empty())
        return -1;
    auto matches = [&](size_t i) { return PString::wildcardMatch(source.c_str(), sources[i].c_str()); };
    if (flags & flagLast)
        return matches(sources.size() - 1) ? static_cast<int>(sources.size() - 1) : -1;
    if (flags & flagFirst)
        return matches(0) ? 0 : -1;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (matches(i))
            return static_cast<int>(i);
    }
    return -1;
}

void CommRoutingTableRules::_addRestriction(std::vector<_RestrictionRule>& rules,
                                            std::vector<_RestrictionDefault>& defaults, const char* key,
                                            const char* value)
{
    _RestrictionRule rule;
    rule.key = trimmed(key);
    rule.value = trimmed(value);
    PString parts[3];
    splitAddress(rule.key.c_str(), "*", parts);
    for (const PString& part : parts) {
        if (!isPatternAccepted(part)) {
            PLog("Incorrect pattern '%s', ignored", part.c_str());
            return;
        }
    }
    rule.server = parts[0];
    rule.object = parts[1];
    rule.channel = parts[2];

    const char* semicolon = strchr(rule.value.c_str(), ';');
    if (semicolon) {
        PLog("New rule added:  %s", rule.ruleText().c_str());
        rule.source = trimmed(PString(rule.value.c_str(), semicolon).c_str());
        const char* text = semicolon + 1;
        if (!rule.parseKind(text))
            return;
        rule.log(formatString("source address %s", rule.source.c_str()).c_str());
        rules.push_back(std::move(rule));
        return;
    }
    _RestrictionDefault& defaultRule = rule;
    PLog("New default rule added:  %s", defaultRule.ruleText().c_str());
    const char* text = defaultRule.value.c_str();
    if (!defaultRule.parseKind(text))
        return;
    text = skipBlanks(text);
    if (*text)
        PLog("Unknown parameter '%s' for default rule, ignored", text);
    defaultRule.flags |= flagAny;
    defaultRule.log("address");
    defaults.push_back(std::move(defaultRule));
}

bool CommRoutingTableRules::_restrictionPatternMatch(const char* pattern, const char* text, _MatchedTexts& matched)
{
    matched.clear();
    const char* p = pattern;
    const char* t = text;
    // One forward pass over pattern and text: a '*' stops at the first occurrence of the next
    // pattern character and is never retried further on.
    while (*p) {
        if (!*t) {
            for (; *p == '*' || *p == '?'; ++p) {
                if (!recordMatch(matched, nullptr, nullptr))
                    return false;
            }
            return *p == 0;
        }
        if (*p == '?') {
            if (!recordMatch(matched, t, t + 1))
                return false;
            ++t;
        }
        else if (*p == '*') {
            const char* stop;
            if (!p[1])
                stop = t + strlen(t);
            else if (p[1] == '*' || p[1] == '?')
                stop = t;
            else if (!(stop = strchr(t, p[1])))
                return false;
            if (!recordMatch(matched, t, stop))
                return false;
            t = stop;
        }
        else if (*p != *t)
            return false;
        else
            ++t;
        ++p;
    }
    return *t == 0;
}

bool CommRoutingTableRules::_expandForward(PString& out, const _MatchedTexts& matched, const char* pattern)
{
    out.clear();
    for (const char* c = pattern; *c; ++c) {
        if (*c != '$') {
            out.appendChar(*c);
            continue;
        }
        char next = *++c;
        if (!next)
            break;
        if (next >= '0' && next - '0' < matched.count) {
            int i = next - '0';
            if (matched.begin[i])
                out.appendN(matched.begin[i], matched.end[i] - matched.begin[i]);
        }
        else if (next == 'F') {
            if (!internalEncryption || !internalEncryption(out, matched.begin, matched.end, matched.count))
                return false;
        }
        else
            out.appendChar(next);
    }
    return true;
}

bool CommRoutingTableRules::_checkRestrictions(const std::vector<_RestrictionRule>& rules,
                                               const std::vector<_RestrictionDefault>& defaults, PString& server,
                                               PString& object, PString& channel,
                                               const std::vector<PString>& sources, const char* manager, int debug)
{
    bool local = _isAlias(server.c_str(), object.c_str(), channel.c_str(), manager, nullptr, false);
    if (debug >= 3) {
        PLog("Check restrictions for %s '%s'/'%s'/%s'", local ? "local" : "remote", server.c_str(), object.c_str(),
             channel.c_str());
        for (size_t i = 0; i < sources.size(); ++i)
            PLog("Source address #%d: '%s'", static_cast<int>(i), sources[i].c_str());
    }

    // Applies one matching rule (source < 0 for a default rule); decisionNext goes on.
    auto decide = [&](const _RestrictionDefault& rule, const _MatchedTexts* matched, int source) {
        PString forwarded[3];
        bool forwardFailed = false;
        if (rule.kind() == kindForward) {
            const PString* templates[3] = {&rule.forwardServer, &rule.forwardObject, &rule.forwardChannel};
            for (int i = 0; i < 3 && !forwardFailed; ++i)
                forwardFailed = !_expandForward(forwarded[i], matched[i], templates[i]->c_str());
        }
        const OutcomeRow& row = findOutcome(local, rule.kind(), forwardFailed);
        if (debug >= row.level) {
            PString text = rule.ruleText();
            if (source >= 0)
                PLog(row.ruleLine, sources[source].c_str(), source, static_cast<int>(sources.size()), server.c_str(),
                     object.c_str(), channel.c_str(), text.c_str(), forwarded[0].c_str(), forwarded[1].c_str(),
                     forwarded[2].c_str());
            else
                PLog(row.defaultLine, server.c_str(), object.c_str(), channel.c_str(), text.c_str(),
                     forwarded[0].c_str(), forwarded[1].c_str(), forwarded[2].c_str());
        }
        if (rule.kind() == kindForward && !forwardFailed && forwardEnabled) {
            server.swap(forwarded[0]);
            object.swap(forwarded[1]);
            channel.swap(forwarded[2]);
        }
        return row.decision;
    };
    auto matchParts = [&](const _RestrictionDefault& rule, _MatchedTexts matched[3]) {
        return _restrictionPatternMatch(rule.server.c_str(), server.c_str(), matched[0]) &&
               _restrictionPatternMatch(rule.object.c_str(), object.c_str(), matched[1]) &&
               _restrictionPatternMatch(rule.channel.c_str(), channel.c_str(), matched[2]);
    };

    for (size_t i = 0; i < rules.size(); ++i) {
        const _RestrictionRule& rule = rules[i];
        _MatchedTexts matched[3];
        if (!matchParts(rule, matched))
            continue;
        if (debug >= 3)
            PLog("Rule #%d (%s) matched, check for source address", static_cast<int>(i), rule.ruleText().c_str());
        int source = rule.matchSource(sources);
        if (source < 0) {
            if (debug >= 3)
                PLog("Source address doesn't match, continue");
            continue;
        }
        if (debug >= 3)
            PLog("Source address #%d: '%s'", source, sources[source].c_str());
        Decision decision = decide(rule, matched, source);
        if (decision != decisionNext)
            return decision == decisionAllowed;
    }
    for (size_t i = 0; i < defaults.size(); ++i) {
        const _RestrictionDefault& rule = defaults[i];
        _MatchedTexts matched[3];
        if (!matchParts(rule, matched))
            continue;
        if (debug >= 3)
            PLog("Default rule #%d (%s) matched", static_cast<int>(i), rule.ruleText().c_str());
        Decision decision = decide(rule, matched, -1);
        if (decision != decisionNext)
            return decision == decisionAllowed;
    }
    if (debug >= 2)
        PLog("No restrictions found, allowed by default");
    return true;
}

bool CommRoutingTableRules::_guardedCheck(const std::vector<_RestrictionRule>& rules,
                                          const std::vector<_RestrictionDefault>& defaults, PString& server,
                                          PString& object, PString& channel, const std::vector<PString>& sources,
                                          const char* manager, int debug, int test, uint32_t* denied)
{
    // A check that cannot be completed refuses the request: it must never open access.
    bool allowed = false;
    try {
        allowed = _checkRestrictions(rules, defaults, server, object, channel, sources, manager, debug);
    } catch (const PError& e) {
        PLog("_checkRestrictions: error '%s'", e.message());
    } catch (const std::exception& e) {
        PLog("_checkRestrictions: error '%s'", e.what());
    }
    if (allowed)
        return true;
    if (denied)
        PAtomicIncrement(denied);
    return test != 0;
}

bool CommRoutingTableRules::checkConnectionRestrictions(PString& server, PString& object, PString& channel,
                                                        const std::vector<PString>& sources, const char* manager,
                                                        uint32_t* denied)
{
    return _guardedCheck(connRules, connDefaults, server, object, channel, sources, manager, connDebug, connTest,
                         denied);
}

bool CommRoutingTableRules::checkSubscriptionRestrictions(PString& server, PString& object, PString& channel,
                                                          const std::vector<PString>& sources, uint32_t* denied)
{
    return _guardedCheck(subscrRules, subscrDefaults, server, object, channel, sources, nullptr, subscrDebug,
                         subscrTest, denied);
}

void CommRoutingTableRules::_loadRestrictions(const PIniFile& ini, bool connections)
{
    const _PIniSections::Section* section =
        ini.getSection(connections ? "restrictconnections" : "restrictsubscription");
    if (!section)
        return;
    std::vector<_RestrictionRule>& rules = connections ? connRules : subscrRules;
    std::vector<_RestrictionDefault>& defaults = connections ? connDefaults : subscrDefaults;
    rules.clear();
    defaults.clear();
    if (connections) {
        PLog("Restrictions for connections:");
        connDebug = section->getIntValue("debug", 0);
        connTest = section->getIntValue("test", 0);
        forwardEnabled = section->getIntValue("forwardenabled", 1);
        PLog("Restrictions connection debug=%d, test=%d, forward=%d", connDebug, connTest, forwardEnabled);
    }
    else {
        PLog("Restrictions for subscriptions:");
        subscrDebug = section->getIntValue("debug", 0);
        subscrTest = section->getIntValue("test", 0);
        PLog("Restrictions subscription debug=%d, test=%d", subscrDebug, subscrTest);
    }
    static const char* const connectionParameters[] = {"debug", "test", "forwardenabled"};
    size_t parameters = connections ? 3 : 2;
    for (const PNameValue& item : section->items) {
        bool isParameter = false;
        for (size_t i = 0; i < parameters; ++i)
            isParameter = isParameter || PString::compareIgnoreCase(item.name.c_str(), connectionParameters[i]) == 0;
        if (isParameter)
            continue;
        try {
            _addRestriction(rules, defaults, item.name.c_str(), item.value.c_str());
        } catch (const PError& e) {
            PLog("_addRestriction: error '%s'", e.message());
        }
    }
}
