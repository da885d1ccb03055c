#include "rovazuz2a/commrtablerules.h"

#include <cstring>
#include <utility>

#include "plib/pinifile.h"
#include "plib/plog.h"

void CommRule::parse()
{
    objectQualifier.clear();
    channelQualifier.clear();
    maskPatterns.clear();
    const char* text = name.c_str();
    const char* nameEnd = strchr(text, '\\');
    if (nameEnd) {
        const char* second = strchr(nameEnd + 1, '\\');
        objectQualifier = second ? PString(nameEnd + 1, second) : PString(nameEnd + 1);
        if (second)
            channelQualifier = second + 1;
    }
    else
        nameEnd = text + strlen(text);

    // The first and the last piece are kept even when empty; "**" counts as one wildcard.
    const char* pieceBegin = text;
    for (const char* c = text; c < nameEnd; ++c) {
        if (*c != '*')
            continue;
        if (pieceBegin == text || c > pieceBegin)
            maskPatterns.emplace_back(pieceBegin, c);
        pieceBegin = c + 1;
    }
    maskPatterns.emplace_back(pieceBegin, nameEnd);
}

void CommRoutingTableRules::_MatchedTexts::clear()
{
    for (int i = 0; i < maxTexts; ++i)
        begin[i] = end[i] = nullptr;
    count = 0;
}

CommRoutingTableRules::CommRoutingTableRules(InternalEncryption internalEncryption_, LocationAdded locationAdded_)
    : internalEncryption(std::move(internalEncryption_)), locationAdded(std::move(locationAdded_))
{
}

namespace
{
bool isEmptyText(const char* text)
{
    return !text || !*text;
}

CommRule makeRule(const char* pattern, const char* manager)
{
    CommRule rule;
    rule.name = pattern;
    if (manager)
        rule.manager = manager;
    return rule;
}

// Words are separated by runs of blanks; a text ending in a blank gives a last, empty word.
std::vector<PString> splitWords(const char* text)
{
    std::vector<PString> words;
    do {
        while (*text == ' ')
            ++text;
        const char* end = text;
        while (*end && *end != ' ')
            ++end;
        words.emplace_back(text, end);
        text = end;
    } while (*text);
    return words;
}
}

void CommRoutingTableRules::addAlias(const char* pattern, const char* manager, const char* redirect)
{
    CommRule rule = makeRule(pattern, manager);
    if (!isEmptyText(redirect))
        rule.targets.push_back({PString(redirect), 0, PString()});
    rule.parse();
    aliasRules.push_back(std::move(rule));
}

void CommRoutingTableRules::addNotAlias(const char* pattern, const char* manager)
{
    CommRule rule = makeRule(pattern, manager);
    rule.parse();
    notAliasRules.push_back(std::move(rule));
}

void CommRoutingTableRules::addRule(const CommRule& rule)
{
    routeRules.push_back(rule);
    CommRule& added = routeRules.back();
    added.parse();
    PLog("Rule is added: %s:", added.name.c_str());
    for (const CommRuleTarget& target : added.targets) {
        PLog("   >%s", target.text.c_str());
        if (!target.location.isEmpty() && locationAdded)
            locationAdded(target.location);
    }
}

void CommRoutingTableRules::load(const PIniFile& ini)
{
    _loadRestrictions(ini, true);
    _loadRestrictions(ini, false);
    _loadComm(ini);
}

void CommRoutingTableRules::_loadComm(const PIniFile& ini)
{
    const _PIniSections::Section* section = ini.getSection("comm");
    if (!section)
        return;
    aliasRules.clear();
    notAliasRules.clear();
    routeRules.clear();
    for (const PNameValue& item : section->items)
        _readCommEntry(item.name.c_str(), item.value.c_str());
}

void CommRoutingTableRules::_readCommEntry(const char* key, const char* value)
{
    const char* underscore = strchr(key, '_');
    const char* manager = underscore && underscore[1] ? underscore + 1 : nullptr;
    if (strncmp(key, "alias", 5) == 0) {
        const char* blank = strchr(value, ' ');
        PString pattern = blank ? PString(value, blank) : PString(value);
        const char* redirect = blank ? PString::ltrim(blank) : "";
        if (manager && *redirect)
            PLog("Alias '%s' for manager %s redirects to '%s'", pattern.c_str(), manager, redirect);
        else if (*redirect)
            PLog("Alias '%s' redirects to '%s'", pattern.c_str(), redirect);
        else if (manager)
            PLog("Alias '%s' for manager %s", pattern.c_str(), manager);
        else
            PLog("Alias '%s'", pattern.c_str());
        addAlias(pattern.c_str(), manager, redirect);
    }
    else if (strncmp(key, "notalias", 8) == 0) {
        if (manager)
            PLog("Not alias '%s' for manager %s", value, manager);
        else
            PLog("Not alias '%s'", value);
        addNotAlias(value, manager);
    }
    else if (strcmp(key, "rule") == 0) {
        // A rule without targets is skipped alone; the entries after it are still read.
        const char* blank = strchr(value, ' ');
        if (!blank) {
            PLog("Rule '%s' has no targets, ignored", value);
            return;
        }
        CommRule rule;
        rule.name = PString(value, blank);
        for (PString& word : splitWords(blank + 1))
            rule.targets.push_back({std::move(word), 0, PString()});
        addRule(rule);
    }
}

bool CommRoutingTableRules::_ruleMatch2(_MatchedTexts& matched, const CommRule& rule, const char* name, bool simple,
                                        const char* object, const char* channel, const char* manager)
{
    matched.clear();
    if (simple) {
        if (!rule.objectQualifier.isEmpty() || !rule.channelQualifier.isEmpty())
            return false;
    }
    else {
        if (manager && !rule.manager.isEmpty() && strcmp(manager, rule.manager.c_str()) != 0)
            return false;
        if (object && !rule.objectQualifier.isEmpty() && !PString::wildcardMatch(rule.objectQualifier.c_str(), object))
            return false;
        if (channel && !rule.channelQualifier.isEmpty() &&
            !PString::wildcardMatch(rule.channelQualifier.c_str(), channel))
            return false;
    }

    const std::vector<PString>& pieces = rule.maskPatterns;
    size_t nameLen = strlen(name);
    size_t piecesLen = 0;
    for (const PString& piece : pieces)
        piecesLen += piece.length();
    if (nameLen < piecesLen)
        return false;
    if (pieces.empty() || pieces.size() > 3) {
        PLog("faulty logic: _ruleMatch2 rule.maskPatterns.size(%u)", static_cast<unsigned>(pieces.size()));
        return false;
    }
    if (pieces.size() == 1)
        return strcmp(name, pieces[0].c_str()) == 0;

    // One pass, no backtracking: the middle piece is taken at its first occurrence only.
    const PString& first = pieces.front();
    const PString& last = pieces.back();
    const char* lastBegin = name + nameLen - last.length();
    if (memcmp(name, first.c_str(), first.length()) != 0 || memcmp(lastBegin, last.c_str(), last.length()) != 0)
        return false;
    _MatchedTexts found;
    const char* from = name + first.length();
    if (pieces.size() == 3) {
        const char* middle = strstr(from, pieces[1].c_str());
        if (!middle)
            return false;
        found.begin[found.count] = from;
        found.end[found.count++] = middle;
        from = middle + pieces[1].length();
    }
    if (lastBegin - from < 1)
        return false;
    found.begin[found.count] = from;
    found.end[found.count++] = lastBegin;
    matched = found;
    return true;
}

void CommRoutingTableRules::_substitute(PString& out, const _MatchedTexts& matched, const char* pattern)
{
    out.clear();
    for (const char* c = pattern; *c; ++c) {
        if (*c != '$') {
            out.appendChar(*c);
            continue;
        }
        if (!*++c)
            break;
        if (*c == '0' || *c == '1') {
            int i = *c - '0';
            if (matched.begin[i])
                out.appendN(matched.begin[i], matched.end[i] - matched.begin[i]);
        }
        else
            out.appendChar(*c);
    }
}

bool CommRoutingTableRules::_isAlias(const char* server, const char* object, const char* channel,
                                     const char* manager, PString* out, bool simple) const
{
    _MatchedTexts matched;
    if (!simple) {
        for (const CommRule& rule : notAliasRules) {
            if (_ruleMatch2(matched, rule, server, false, object, channel, manager))
                return false;
        }
    }
    for (const CommRule& rule : aliasRules) {
        if (!_ruleMatch2(matched, rule, server, simple, object, channel, manager))
            continue;
        if (out) {
            if (simple || rule.targets.empty())
                *out = object ? object : "";
            else
                _substitute(*out, matched, rule.targets.front().text.c_str());
        }
        return true;
    }
    return false;
}
