#include "tools/kestrunefarm/regulatorclientscript.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commmsgbody.h"
#include "tools/kestrunefarm/regulatorclientreplies.h"
#include "tools/kestrunefarm/regulatorscript.h"

namespace
{
enum class Kind
{
    u32,
    u64,
    text,
    time, // 8 bytes
    date, // 4 bytes
    entries,
};

struct FieldRow
{
    const char* name; // the key after "status."; "-" for a field the client skips
    Kind kind;
};

// The status block in wire order.
const FieldRow fields[] = {
    {"clientflags", Kind::u32}, {"w1", Kind::u32}, {"w2", Kind::u64}, {"w5", Kind::u32},
    {"w6", Kind::u64}, {"servertime1", Kind::time}, {"servertime2", Kind::time}, {"w7", Kind::u64},
    {"accountcode", Kind::text}, {"-", Kind::u32}, {"country", Kind::text}, {"-", Kind::u32},
    {"entries", Kind::u32}, {"-", Kind::entries}, {"userid", Kind::text}, {"-", Kind::u64},
    {"accountvalue", Kind::u64}, {"pictureid", Kind::u32}, {"email", Kind::text}, {"-", Kind::text},
    {"-", Kind::text}, {"gender", Kind::text}, {"-", Kind::date}, {"street", Kind::text},
    {"street2", Kind::text}, {"city", Kind::text}, {"state", Kind::text}, {"postalcode", Kind::text},
    {"-", Kind::u32}, {"firstname", Kind::text}, {"lastname", Kind::text}, {"accounttext", Kind::text},
    {"-", Kind::u64},
};

const char* const otherKeys[] = {"record",      "status.error", "status.text", "status.block", "status.actions",
                                 "status.actioncount", "eula.error", "eula.text", "close", "close.code",
                                 "close.text",  "close.body",   "refuse"};

std::string lowerCase(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The key without a round suffix ".<digits>".
std::string baseKey(const std::string& key)
{
    const size_t dot = key.rfind('.');
    if (dot == std::string::npos || dot + 1 == key.size())
        return key;
    for (size_t i = dot + 1; i < key.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(key[i])))
            return key;
    return key.substr(0, dot);
}

bool isKnownKey(const std::string& key)
{
    for (const char* name : otherKeys)
        if (key == name)
            return true;
    for (const FieldRow& field : fields)
        if (strcmp(field.name, "-") != 0 && key == std::string("status.") + field.name)
            return true;
    return isRegulatorClientReplyKey(key);
}

void appendBytes(CommMsgBody& body, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
}

// Composes a nested body from its content's hexadecimal form.
void composeNestedHex(CommMsgBody& out, const std::string& hex)
{
    CommMsgBody nested;
    appendBytes(nested, regulatorHexBytes(hex));
    out.composeMsgBody(nested);
}
} // namespace


RegulatorClientScript RegulatorClientScript::load(const char* path)
{
    PIniFile ini;
    ini.load(path);
    RegulatorClientScript script;
    const _PIniSections::Section* section = ini.getSection(sectionName);
    if (!section)
        return script;
    for (const PNameValue& item : section->items) {
        const std::string key = lowerCase(item.name.c_str());
        if (!isKnownKey(baseKey(key)))
            throw PError(("Regulator client settings: unknown entry " + key).c_str());
        script.entries[key] = item.value.c_str();
    }
    if (const std::string* file = script.value("record", 0))
        script.recordFile = *file;
    return script;
}

uint32_t RegulatorClientScript::countRequest(uint32_t msgId)
{
    return ++requests[msgId];
}

const std::string* RegulatorClientScript::value(const std::string& key, uint32_t round) const
{
    auto found = entries.find(key + "." + std::to_string(round));
    if (found == entries.end())
        found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

uint64_t RegulatorClientScript::number(const std::string& key, uint32_t round) const
{
    const std::string* given = value(key, round);
    if (!given || given->empty())
        return 0;
    const bool hex = given->size() > 2 && (*given)[0] == '0' && ((*given)[1] == 'x' || (*given)[1] == 'X');
    char* end = nullptr;
    const uint64_t result = strtoull(given->c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (*end || (*given)[0] == '-')
        throw PError(("Regulator client settings: " + key + " is not a number").c_str());
    return result;
}

std::string RegulatorClientScript::text(const std::string& key, uint32_t round) const
{
    const std::string* given = value(key, round);
    return given ? *given : std::string();
}

void RegulatorClientScript::composeBlock(uint32_t round, CommMsgBody& block) const
{
    if (const std::string* whole = value("status.block", round)) {
        appendBytes(block, regulatorHexBytes(*whole));
        return;
    }
    for (const FieldRow& field : fields) {
        const std::string key = std::string("status.") + field.name;
        switch (field.kind) {
        case Kind::u32:
            block.composeUINT32(static_cast<uint32_t>(number(key, round)));
            break;
        case Kind::u64:
            block.composeUINT64(number(key, round));
            break;
        case Kind::text:
            block.composeString(text(key, round).c_str());
            break;
        case Kind::time: {
            const std::vector<uint8_t> bytes = regulatorHexBytes(text(key, round));
            appendBytes(block, bytes.empty() ? std::vector<uint8_t>(8) : bytes);
            break;
        }
        case Kind::date:
            block.composeUINT32(0);
            break;
        case Kind::entries:
            for (uint64_t n = number("status.entries", round); n > 0; --n) {
                CommMsgBody entry;
                entry.composeString("entry").composeUINT64(n).composeUINT64(0);
                block.composeMsgBody(entry);
            }
            break;
        }
    }
}

void RegulatorClientScript::statusReply(uint32_t round, CommMsgBody& body) const
{
    body.clear();
    if (composeCodeAndText("status.", round, body) != 0)
        return;
    CommMsgBody block;
    composeBlock(round, block);
    body.composeMsgBody(block);
    std::vector<std::string> actions;
    const std::string list = text("status.actions", round);
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        actions.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    const std::string* count = value("status.actioncount", round);
    body.composeUINT32(count ? static_cast<uint32_t>(number("status.actioncount", round))
                             : static_cast<uint32_t>(actions.size()));
    for (const std::string& action : actions) {
        const size_t comma = std::min(action.find(','), action.size());
        const std::string typeText = action.substr(0, comma);
        char* end = nullptr;
        const unsigned long type = strtoul(typeText.c_str(), &end, 10);
        if (comma == 0 || *end)
            throw PError(("Regulator client settings: an action without its type: " + action).c_str());
        body.composeUINT32(static_cast<uint32_t>(type));
        composeNestedHex(body, comma < action.size() ? action.substr(comma + 1) : std::string());
    }
}

void RegulatorClientScript::termsReply(uint32_t round, CommMsgBody& body) const
{
    body.clear();
    composeCodeAndText("eula.", round, body);
}

int16_t RegulatorClientScript::composeCodeAndText(const std::string& prefix, uint32_t round, CommMsgBody& body) const
{
    const int16_t code = static_cast<int16_t>(number(prefix + "error", round));
    body.composeINT16(code);
    if (code != 0)
        body.composeString(text(prefix + "text", round).c_str());
    return code;
}

void RegulatorClientScript::appendHex(const std::string& key, uint32_t round, CommMsgBody& body) const
{
    appendBytes(body, regulatorHexBytes(text(key, round)));
}

bool RegulatorClientScript::closes(uint32_t msgId, uint32_t round, uint16_t& code, std::string& closeText) const
{
    if (!value("close", round) || number("close", round) != msgId)
        return false;
    code = static_cast<uint16_t>(number("close.code", round));
    closeText = text("close.text", round);
    return true;
}

bool RegulatorClientScript::refuses(uint32_t round, uint16_t& code, std::string& refusalText,
                                    CommMsgBody& extra) const
{
    if (number("refuse", round) == 0)
        return false;
    code = static_cast<uint16_t>(number("close.code", round));
    refusalText = text("close.text", round);
    extra.clear();
    appendBytes(extra, regulatorHexBytes(text("close.body", round)));
    return true;
}
