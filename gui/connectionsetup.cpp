#include "gui/connectionsetup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const scheme = "wyxssl0://";
}

void ConnectionSetup::ServerList::add(const PString& address, int32_t weight, const PString& location)
{
    if (!seen.insert(address).second)
        return;
    targets.push_back({address, weight, location});
    if (!location.isEmpty())
        locations.insert(location);
}

CommRule ConnectionSetup::ServerList::takeRule(const char* pattern)
{
    CommRule rule;
    rule.name.assign(pattern);
    rule.targets = std::move(targets);
    targets.clear();
    seen.clear();
    return rule;
}

void ConnectionSetup::addHosts(ServerList& list, const char* hosts, const PString& port, int32_t weight,
                               const PString& location)
{
    for (const char* p = hosts; *p;) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        if (end != p) {
            PString address(scheme);
            address.appendN(p, end - p).appendChar(':').append(port);
            list.add(address, weight, location);
        }
        p = end;
    }
}

bool ConnectionSetup::addFibreList(ServerList& list, const char* text)
{
    int32_t weight = 1;
    const char* p = text;
    if (*p == '@') {
        if (p[1] < '0' || p[1] > '9')
            return false;
        char* digitsEnd = nullptr;
        long value = strtol(p + 1, &digitsEnd, 10);
        if (*digitsEnd != ';' || value <= 0 || value > INT32_MAX)
            return false;
        weight = static_cast<int32_t>(value);
        p = digitsEnd + 1;
    }
    while (*p) {
        const char* end = strchr(p, ';');
        if (!end)
            end = p + strlen(p);
        if (end != p) {
            PString address(scheme);
            address.appendN(p, end - p);
            list.add(address, weight, PString());
        }
        p = *end ? end + 1 : end;
    }
    return true;
}
