#include "protocols/viruv/tablecommonstructs_thin.h"

#include <cstdlib>
#include <cstring>

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<TableClientProtocols::Card>;
template struct Atf::ThinStruct<TableClientProtocols::FppFactor>;
template struct Atf::ThinStruct<TableClientProtocols::NameValue>;
template struct Atf::ThinStruct<TableClientProtocols::NameValueSection>;
template struct Atf::ThinStruct<TableClientProtocols::NameValueSections>;
template struct Atf::ThinStruct<TableClientProtocols::HomeClubTournInfo>;

namespace TableClientProtocols
{
namespace
{
const NameValue* findItem(const std::vector<NameValue>& items, const char* itemName)
{
    for (const NameValue& item : items)
        if (strcmp(item.name.c_str(), itemName) == 0)
            return &item;
    return nullptr;
}
}

const char* Card::toTraceString(PString& out) const
{
    out.appendUint(rank);
    const auto code = static_cast<uint8_t>(suit);
    if (code >= 0x20 && code < 0x7F)
        out.appendChar(suit);
    else
        out.appendChar('.').appendUint(code);
    return out.c_str();
}

const char* NameValueSection::findValue(const char* itemName) const
{
    const NameValue* item = findItem(items, itemName);
    return item ? item->value.c_str() : nullptr;
}

const char* NameValueSection::getValue(const char* itemName, const char* dflt) const
{
    const char* value = findValue(itemName);
    return value ? value : dflt;
}

int NameValueSection::getIntValue(const char* itemName, int dflt) const
{
    const char* value = findValue(itemName);
    return value ? atoi(value) : dflt;
}

const NameValueSection* NameValueSections::findSection(const char* sectionName) const
{
    for (const NameValueSection& section : sections)
        if (strcmp(section.name.c_str(), sectionName) == 0)
            return &section;
    return nullptr;
}
}
