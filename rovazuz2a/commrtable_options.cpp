#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslcipher.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
enum class OptionKind
{
    Int,             // atoi, at least the lower bound (PAssert otherwise)
    PerformanceTime, // atoi, 60000 below 1
    Switch,          // atoi != 0
    Ignored,         // accepted without effect (name prefix)
    SubscrCounter,
    ConnCounter,
    ConnName,
    SubscrName,
    Performance,
};

bool illegalColumn(int column)
{
    return static_cast<uint32_t>(column) >= static_cast<uint32_t>(CommRoutingTable::trafficColumns);
}

// The text up to the next ';' or the end.
PString field(const char* begin)
{
    const char* end = strchr(begin, ';');
    return end ? PString(begin, end) : PString(begin);
}
} // namespace

struct CommRoutingTable::_OptionRow
{
    const char* name;
    OptionKind kind;
    int32_t lowerBound;
    int32_t CommRoutingTable::*intField;
    bool CommRoutingTable::*switchField;
};

// Tried in this order; names compare exactly, "locationpriority" as a prefix.
const CommRoutingTable::_OptionRow CommRoutingTable::_optionRows[] = {
    {"reconntimeout", OptionKind::Int, 1, &CommRoutingTable::reconntimeout, nullptr},
    {"subcrexpire", OptionKind::Int, 1, &CommRoutingTable::subcrexpire, nullptr},
    {"maxfailures", OptionKind::Int, 0, &CommRoutingTable::maxfailures, nullptr},
    {"locationattempts", OptionKind::Int, 0, &CommRoutingTable::locationattempts, nullptr},
    {"locationfailureexpired", OptionKind::Int, 0, &CommRoutingTable::locationfailureexpired, nullptr},
    {"locationpriority", OptionKind::Ignored, 0, nullptr, nullptr},
    {"failurestimeout", OptionKind::Int, 0, &CommRoutingTable::failurestimeout, nullptr},
    {"counttimer", OptionKind::Int, 1, &CommRoutingTable::counttimer, nullptr},
    {"exitonfatalerror", OptionKind::Switch, 0, nullptr, &CommRoutingTable::exitonfatalerror},
    {"sendnewsubscription", OptionKind::Switch, 0, nullptr, &CommRoutingTable::sendnewsubscription},
    {"acceptnewsubscription", OptionKind::Switch, 0, nullptr, &CommRoutingTable::acceptnewsubscription},
    {"percentofdeleteditems", OptionKind::Int, INT32_MIN, &CommRoutingTable::percentofdeleteditems, nullptr},
    {"traffictimer", OptionKind::Int, 1, &CommRoutingTable::traffictimer, nullptr},
    {"subscrtrafficcounter", OptionKind::SubscrCounter, 0, nullptr, nullptr},
    {"conntrafficcounter", OptionKind::ConnCounter, 0, nullptr, nullptr},
    {"conntrafficname", OptionKind::ConnName, 0, nullptr, nullptr},
    {"subscrtrafficname", OptionKind::SubscrName, 0, nullptr, nullptr},
    {"performancetimer", OptionKind::PerformanceTime, 0, nullptr, nullptr},
    {"trafficprintlast", OptionKind::Switch, 0, nullptr, &CommRoutingTable::trafficprintlast},
    {"performance", OptionKind::Performance, 0, nullptr, nullptr},
};

const CommRoutingTable::_OptionRow* CommRoutingTable::_findOption(const char* name)
{
    for (const _OptionRow& row : _optionRows) {
        bool match = row.kind == OptionKind::Ignored ? strncmp(name, row.name, strlen(row.name)) == 0
                                                     : strcmp(name, row.name) == 0;
        if (match)
            return &row;
    }
    return nullptr;
}

bool CommRoutingTable::_PStringLess::operator()(const PString& a, const PString& b) const
{
    return strcmp(a.c_str(), b.c_str()) < 0;
}

bool CommRoutingTable::_SubscrSetCmpName::operator()(const _SubscrKey* a, const _SubscrKey* b) const
{
    if (int c = strcmp(a->server.c_str(), b->server.c_str()))
        return c < 0;
    if (int c = strcmp(a->serverObject.c_str(), b->serverObject.c_str()))
        return c < 0;
    return strcmp(a->serverChannel.c_str(), b->serverChannel.c_str()) < 0;
}

void CommRoutingTable::setOption(const char* name, const char* value)
{
    PLock lock(tableLock);
    const _OptionRow* row = _findOption(name);
    if (!row) {
        PLog("CommRoutingTable: Unknown option '%s' - ignored", name);
        return;
    }
    int number = atoi(value);
    switch (row->kind) {
    case OptionKind::Int:
        PASSERT(number >= row->lowerBound);
        this->*row->intField = number;
        break;
    case OptionKind::PerformanceTime:
        performancetimer = number < 1 ? 60000 : number;
        break;
    case OptionKind::Switch:
        this->*row->switchField = number != 0;
        break;
    case OptionKind::Ignored:
        break;
    case OptionKind::SubscrCounter:
        _addTrafficStatistics(subscrTrafficEntries, subscrColumnsUsed, value);
        PASSERT(subscrColumnsUsed <= trafficColumns);
        break;
    case OptionKind::ConnCounter:
        _addTrafficStatistics(connTrafficEntries, connColumnsUsed, value);
        PASSERT(connColumnsUsed <= trafficColumns);
        break;
    case OptionKind::ConnName:
        _setTrafficName(connColumnNames, value);
        break;
    case OptionKind::SubscrName:
        _setTrafficName(subscrColumnNames, value);
        break;
    case OptionKind::Performance:
        _performanceSwitch(number != 0);
        break;
    }
}

void CommRoutingTable::_addTrafficStatistics(std::vector<_TrafficStatistics>& list, uint32_t& columnsUsed,
                                             const char* value)
{
    const char* serverBegin = strchr(value, ';');
    if (!serverBegin)
        return;
    int column = atoi(value);
    if (illegalColumn(column)) {
        PLog("Traffic counting: parameter %s has illegal position", value);
        return;
    }
    ++serverBegin;
    const char* objectBegin = strchr(serverBegin, ';');
    if (!objectBegin) {
        PLog("Traffic counting: illegal parameter %s", value);
        return;
    }
    ++objectBegin;
    _TrafficStatistics entry;
    entry.server = PString(serverBegin, objectBegin - 1);
    entry.object = field(objectBegin);
    entry.defaultColumn = column;
    columnsUsed = std::max(columnsUsed, static_cast<uint32_t>(column) + 1);
    PLog("Traffic counting for object '%s/%s' added, default=%d", entry.server.c_str(), entry.object.c_str(), column);

    for (const char* p = strchr(objectBegin, ';'); p; p = strchr(p, ';')) {
        const char* numberBegin = p + 1;
        int channelColumn = atoi(numberBegin);
        if (illegalColumn(channelColumn)) {
            PLog("Traffic counting: parameter %s has illegal position for channel %s", value, numberBegin);
            break;
        }
        const char* channelBegin = strchr(numberBegin, ';');
        if (!channelBegin)
            break;
        ++channelBegin;
        entry.channels.push_back({channelColumn, field(channelBegin)});
        columnsUsed = std::max(columnsUsed, static_cast<uint32_t>(channelColumn) + 1);
        PLog("      channel '%s' added, position=%d", entry.channels.back().channel.c_str(), channelColumn);
        p = channelBegin;
    }
    list.push_back(std::move(entry));
}

void CommRoutingTable::_setTrafficName(PString* names, const char* value)
{
    const char* name = strchr(value, ';');
    if (!name)
        return;
    int column = atoi(value);
    if (illegalColumn(column)) {
        PLog("Traffic counting: parameter %s has illegal position", value);
        return;
    }
    names[column] = name + 1;
}

int CommRoutingTable::_findTrafficPosition(const std::vector<_TrafficStatistics>& list, const char* server,
                                           const char* object, const char* channel) const
{
    for (const _TrafficStatistics& entry : list) {
        if (!PString::wildcardMatch(entry.server.c_str(), server) ||
            !PString::wildcardMatch(entry.object.c_str(), object))
            continue;
        for (const _TrafficStatistics::Channel& ch : entry.channels) {
            if (PString::wildcardMatch(ch.channel.c_str(), channel))
                return ch.column;
        }
        return entry.defaultColumn;
    }
    return 0;
}

void CommRoutingTable::setLocationPriority(const char* location, int priority)
{
    if (!location || !*location || priority < 0)
        return;
    PLock lock(configLock);
    configInUse->locationProperties[PString(location)].priority = priority;
}

void CommRoutingTable::addAlias(const char* pattern, const char* manager, const char* redirect)
{
    PLock lock(configLock);
    configInUse->rules.addAlias(pattern, manager, redirect);
}

void CommRoutingTable::addNotAlias(const char* pattern, const char* manager)
{
    PLock lock(configLock);
    configInUse->rules.addNotAlias(pattern, manager);
}

void CommRoutingTable::addRule(const CommRule& rule)
{
    PLock lock(configLock);
    configInUse->rules.addRule(rule);
}

bool CommRoutingTable::checkConnectionRestrictions(PString& server, PString& object, PString& channel,
                                                   const std::vector<PString>& sources, const char* manager)
{
    return configInUse->rules.checkConnectionRestrictions(server, object, channel, sources, manager,
                                                          &connectionsDenied);
}

bool CommRoutingTable::checkSubscriptionRestrictions(PString& server, PString& object, PString& channel,
                                                     const std::vector<PString>& sources)
{
    return configInUse->rules.checkSubscriptionRestrictions(server, object, channel, sources, &subscriptionsDenied);
}

void CommRoutingTable::_Config::addSubscrEncryption(const char* key, const char* value)
{
    subscrEncryption.push_back({PString(value), PString(key)});
}

CommRoutingTable::_Config::_Config(CommRoutingTable& table)
    : rules(
          [&table](PString& out, const char* const* begin, const char* const* end, int count) {
              return table._internalEncryption(out, begin, end, count);
          },
          [this](const PString& location) { locationProperties.try_emplace(location); })
{
}

void CommRoutingTable::_Config::load(const PIniFile& ini)
{
    if (const _PIniSections::Section* section = ini.getSection("subscrencryption")) {
        subscrEncryption.clear();
        PLog("Encryption for subscription:");
        for (const PNameValue& item : section->items)
            addSubscrEncryption(item.name.c_str(), item.value.c_str());
    }
    rules.load(ini);
}

const char* const CommRoutingTable::subscrSaltDefault = "Kr7tQ2wZ9";

void CommRoutingTable::setSubscrSalt(const char* salt)
{
    PLock lock(configLock);
    subscrSalt = salt;
}

bool CommRoutingTable::_internalEncryption(PString& out, const char* const* wildcardBegin,
                                           const char* const* wildcardEnd, int wildcards)
{
    if (wildcards != 2)
        return false;
    try {
        const char* name = wildcardBegin[0];
        const VersionEncryption* chosen = nullptr;
        for (const VersionEncryption& entry : configInUse->subscrEncryption) {
            if (strncmp(name, entry.prefix.c_str(), entry.prefix.length()) == 0) {
                chosen = &entry;
                break;
            }
        }
        if (!chosen)
            return false;
        PBlock decoded;
        CommSSLBase64::decode(decoded, wildcardBegin[1], wildcardEnd[1] - wildcardBegin[1]);
        if (decoded.size() < 2)
            return false;
        PString plain;
        CommSSLStreamDecrypt decrypt(chosen->password.c_str(), chosen->password.length(), subscrSalt.c_str());
        decrypt.decrypt(decoded.ptr() + 1, decoded.size() - 1, plain);
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < decoded.size(); ++i)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(plain.p[i]));
        if (sum != decoded.ptr()[0])
            return false;
        out.assign("table.");
        out.appendN(plain.p, static_cast<ptrdiff_t>(decoded.size() - 1));
        return true;
    } catch (const PError& e) {
        PLog("_internalEncryption: error %s", e.message());
        return false;
    }
}

void CommRoutingTable::_dynamicInitStep(const char* what, const std::function<void()>& step)
{
    // One bad section or manager must not keep the others from being read.
    try {
        step();
    } catch (const PError& e) {
        PLog("CommRoutingTable::dynamicInit: %s skipped: %s", what, e.message());
    }
}

void CommRoutingTable::dynamicInit(const PIniFile& ini)
{
    PLock configLocked(configLock);
    PLock tableLocked(tableLock);
    PError::exceptionCount = 0;
    PError::memoryFailureCount = 0;
    PError::assertCount = 0;

    _dynamicInitStep("configuration", [&] { configInUse->load(ini); });
    if (const _PIniSections::Section* comm = ini.getSection("comm")) {
        struct Key
        {
            const char* name;
            const char* absent;
        };
        static const Key keys[] = {{"performancetimer", "60000"}, {"trafficprintlast", ""}, {"performance", ""}};
        for (const Key& key : keys) {
            const char* value = comm->getValue(key.name);
            _dynamicInitStep(key.name, [&] { setOption(key.name, value ? value : key.absent); });
        }
    }
    for (CommThreadManager* manager : managers)
        _dynamicInitStep(manager->getName(), [&] { manager->readOptions(ini); });
}
