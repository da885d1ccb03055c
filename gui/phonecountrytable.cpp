#include "gui/phonecountrytable.h"

#include <algorithm>
#include <cstring>

#include "rovazuz2a/commmsgbody.h"

namespace
{
bool countryLess(const PhoneCountryTable::Entry& entry, const char* country)
{
    return strcmp(entry.country.c_str(), country) < 0;
}
} // namespace

void PhoneCountryTable::read(CommMsgParser& parser)
{
    if (parser.parseEnded())
        return;
    CommMsgBody body;
    parser.parseMsgBody(body);
    CommMsgParser table(body);
    uint32_t count = 0;
    table.parseUINT32(count);
    // Every entry takes bytes of the body: a count never reserves ahead of them.
    std::vector<Entry> read;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        uint32_t prefixCount = 0;
        table.parseStringP(entry.country).parseUINT32(prefixCount);
        for (uint32_t j = 0; j < prefixCount; ++j)
            table.parseStringP(entry.prefixes.emplace_back());
        read.push_back(std::move(entry));
    }
    std::stable_sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) {
        return strcmp(a.country.c_str(), b.country.c_str()) < 0;
    });
    entries = std::move(read);
}

bool PhoneCountryTable::isNameAllowed(const char* name, const char* country) const
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), country, countryLess);
    if (found == entries.end() || strcmp(found->country.c_str(), country) != 0)
        return false;
    if (found->prefixes.empty())
        return true;
    return std::any_of(found->prefixes.begin(), found->prefixes.end(), [name](const PString& prefix) {
        return PString::compareIgnoreCaseN(name, prefix.c_str(), static_cast<ptrdiff_t>(strlen(prefix.c_str()))) == 0;
    });
}
