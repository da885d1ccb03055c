#ifndef gui_tests_rulebodyutil_h_included
#define gui_tests_rulebodyutil_h_included

// A published rule body, as the global publication carries it: the entry count, then one body per
// entry with the list name and the rule text.

#include <string>
#include <utility>
#include <vector>

#include "rovazuz2a/commmsgbody.h"

using RuleEntries = std::vector<std::pair<std::string, std::string>>;

inline CommMsgBody ruleBody(const RuleEntries& entries)
{
    CommMsgBody body;
    body.composeUINT32(static_cast<uint32_t>(entries.size()));
    for (const auto& [name, text] : entries) {
        CommMsgBody entry;
        entry.composeString(name.c_str()).composeString(text.c_str());
        body.composeMsgBody(entry);
    }
    return body;
}

// The body's bytes, as "app.store" keeps them.
inline std::string bytesOf(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

#endif
