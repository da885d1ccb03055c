#include "tools/kestrunefarm/regulatorclientreplies_address.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "tools/kestrunefarm/regulatorclientscript.h"
#include "tools/kestrunefarm/regulatorscript.h"

namespace
{
std::vector<std::string> split(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start <= list.size() && !list.empty();) {
        const size_t end = std::min(list.find(separator, start), list.size());
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The count under countKey when given, else the number of items.
uint32_t countOf(const RegulatorClientScript& script, const std::string& countKey, uint32_t round, size_t items)
{
    return script.value(countKey, round) ? static_cast<uint32_t>(script.number(countKey, round))
                                         : static_cast<uint32_t>(items);
}
} // namespace

void composeMigrationReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    reply.composeINT16(static_cast<int16_t>(script.number("migration.error", round)));
    if (script.value("migration.text", round))
        reply.composeString(script.text("migration.text", round).c_str());
}

void composeFindAddressReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                             CommMsgBody& reply)
{
    if (script.composeCodeAndText("findaddress.", round, reply) != 0)
        return;
    const std::vector<std::string> matches = split(script.text("findaddress.matches", round), ';');
    reply.composeUINT32(countOf(script, "findaddress.count", round, matches.size()));
    for (const std::string& match : matches) {
        CommMsgBody entry;
        std::vector<std::string> fields = split(match, '|');
        fields.resize(5);
        for (const std::string& field : fields)
            entry.composeString(field.c_str());
        reply.composeMsgBody(entry);
    }
}

void composeAddressConfigReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                               CommMsgBody& reply)
{
    const int16_t code = static_cast<int16_t>(script.number("addressconfig.error", round));
    reply.composeINT16(code);
    if (code != 0)
        return;
    const std::vector<std::string> entries = split(script.text("addressconfig.entries", round), ';');
    reply.composeUINT32(countOf(script, "addressconfig.count", round, entries.size()));
    for (const std::string& entry : entries) {
        const size_t comma = std::min(entry.find(','), entry.size());
        const std::string type = entry.substr(0, comma);
        char* end = nullptr;
        const unsigned long value = strtoul(type.c_str(), &end, 10);
        if (type.empty() || *end)
            throw PError(("Regulator client settings: addressconfig.entries type '" + type + "'").c_str());
        reply.composeUINT32(static_cast<uint32_t>(value));
        const std::vector<uint8_t> bytes =
            regulatorHexBytes(comma < entry.size() ? entry.substr(comma + 1) : std::string());
        CommMsgBody nested;
        if (!bytes.empty())
            memcpy(nested._append(bytes.size()), bytes.data(), bytes.size());
        reply.composeMsgBody(nested);
    }
}

void composeLinkCodeReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    if (script.composeCodeAndText("linkcode.", round, reply) == 0)
        reply.composeUINT32(static_cast<uint32_t>(script.number("linkcode.code", round)));
}

void composeConsentReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    script.composeCodeAndText("consent.", round, reply);
}

void composePromoCodeReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                           CommMsgBody& reply)
{
    script.composeCodeAndText("promocode.", round, reply);
}

void composeCasinoReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    script.composeCodeAndText("casino.", round, reply);
}
