#ifndef rovazuz2a_tests_commrtabletestaccess_h_included
#define rovazuz2a_tests_commrtabletestaccess_h_included

#include <vector>

#include "rovazuz2a/commrtable.h"

// What the tests read of the routing table's private state.
class CommRoutingTableTest
{
public:
    using Table = CommRoutingTable;

    static int32_t Table::*intOption(const char* name)
    {
        struct Row
        {
            const char* name;
            int32_t Table::*field;
        };
        static const Row rows[] = {
            {"reconntimeout", &Table::reconntimeout},
            {"subcrexpire", &Table::subcrexpire},
            {"maxfailures", &Table::maxfailures},
            {"failurestimeout", &Table::failurestimeout},
            {"counttimer", &Table::counttimer},
            {"performancetimer", &Table::performancetimer},
            {"traffictimer", &Table::traffictimer},
            {"locationattempts", &Table::locationattempts},
            {"locationfailureexpired", &Table::locationfailureexpired},
            {"percentofdeleteditems", &Table::percentofdeleteditems},
        };
        for (const Row& row : rows) {
            if (strcmp(row.name, name) == 0)
                return row.field;
        }
        return nullptr;
    }
    static bool Table::*switchOption(const char* name)
    {
        struct Row
        {
            const char* name;
            bool Table::*field;
        };
        static const Row rows[] = {
            {"exitonfatalerror", &Table::exitonfatalerror},
            {"sendnewsubscription", &Table::sendnewsubscription},
            {"acceptnewsubscription", &Table::acceptnewsubscription},
            {"trafficprintlast", &Table::trafficprintlast},
            {"performance", &Table::performanceCounting},
        };
        for (const Row& row : rows) {
            if (strcmp(row.name, name) == 0)
                return row.field;
        }
        return nullptr;
    }

    static std::vector<Table::_TrafficStatistics>& connEntries(Table& t) { return t.connTrafficEntries; }
    static std::vector<Table::_TrafficStatistics>& subscrEntries(Table& t) { return t.subscrTrafficEntries; }
    static uint32_t connColumnsUsed(Table& t) { return t.connColumnsUsed; }
    static uint32_t subscrColumnsUsed(Table& t) { return t.subscrColumnsUsed; }
    static PString* connNames(Table& t) { return t.connColumnNames; }
    static PString* subscrNames(Table& t) { return t.subscrColumnNames; }
    static Table::_Config& config(Table& t) { return t.config; }

    static uint32_t* typeNumber(Table& t) { return t.typeNumber; }
    static uint32_t* typeTicks(Table& t) { return t.typeTicks; }
    static uint32_t* typeTicksAfterLock(Table& t) { return t.typeTicksAfterLock; }
    static uint32_t* timerNumber(Table& t) { return t.timerNumber; }
    static uint32_t* onlineUpdateStageTicks(Table& t) { return t.onlineUpdateStageTicks; }
    static uint32_t& connectionsDenied(Table& t) { return t.connectionsDenied; }
    static uint32_t& maxManagerLoad(Table& t) { return t.maxManagerLoad; }
    static uint32_t& totalMessages(Table& t) { return t.totalMessages; }
    static uint32_t (&connTrafficBytes(Table& t))[Table::connTrafficKinds][Table::trafficColumns]
    {
        return t.connTrafficBytes;
    }
    static uint32_t (&connTrafficNumbers(Table& t))[Table::connTrafficKinds][Table::trafficColumns]
    {
        return t.connTrafficNumbers;
    }
    static uint32_t (&subscrTrafficBytes(Table& t))[Table::subscrTrafficKinds][Table::trafficColumns]
    {
        return t.subscrTrafficBytes;
    }
    static uint32_t (&subscrTrafficNumbers(Table& t))[Table::subscrTrafficKinds][Table::trafficColumns]
    {
        return t.subscrTrafficNumbers;
    }
    // Records as the routing code enters them; the table owns them from then on.
    static uint32_t addConn(Table& t, Table::_Conn* conn)
    {
        conn->cliThisId = t.cliConns.add(conn);
        return conn->cliThisId;
    }
    static void addSubscr(Table& t, Table::_Subscr* subscr, Table::_SubscrLeaf* leaf)
    {
        t._SubscrSetByName.insert(subscr);
        leaf->subscr = subscr;
        leaf->cliThisId = t.subscrLeaves.add(leaf);
        subscr->leaves.insert(leaf);
    }
    static void addSubscrLight(Table& t, Table::_SubscrLight* subscr, Table::_SubscrLightLeaf* leaf)
    {
        t._SubscrLightSetByName.insert(subscr);
        leaf->subscr = subscr;
        leaf->cliThisId = t.subscrLightLeaves.add(leaf);
        subscr->leaves.insert(leaf);
    }
    static void addOutbound(Table& t, Table::_PhysConn* phys) { t.outboundPhysConns[phys->address] = phys; }
    static void addServerObject(Table& t, const char* name, Table::_PhysConn* phys)
    {
        t.serverObjects[PString(name)] = Table::_PhysConnMux{phys, 0, 0};
    }

    static void postTimer(Table& t, uint8_t type, CommMsgBody& body, int delay) { t._postTimer(type, body, delay); }

    // The links and connections the routing code made.
    static uint32_t& randomState(Table& t) { return t.randomState; }
    static CommRoutingTableRules& rules(Table& t) { return t.config.rules; }
    static Table::_PhysConn* outbound(Table& t, const char* address)
    {
        auto it = t.outboundPhysConns.find(PString(address));
        return it == t.outboundPhysConns.end() ? nullptr : it->second;
    }
    static size_t outboundCount(Table& t) { return t.outboundPhysConns.size(); }
    static size_t incomingCount(Table& t) { return t.incomingPhysConns.size(); }
    static int cliConnCount(Table& t) { return t.cliConns.size(); }
    static int srvConnCount(Table& t) { return t.srvConns.size(); }
    static Table::_Conn* cliConn(Table& t, uint32_t cliThisId) { return t.cliConns.find(cliThisId); }
    static size_t serverObjectCount(Table& t) { return t.serverObjects.size(); }
    static Table::_PhysConn* findRoute(Table& t, const char* server, uint16_t& errCode, PString& errMsg)
    {
        PLock lock(t.tableLock);
        return t._findRoute(server, "obj", "", nullptr, errCode, errMsg);
    }
    static void postShort(Table& t, Table::_PhysConn* phys, uint8_t type)
    {
        PLock lock(t.tableLock);
        t._postShortMsg(phys, 0, 0, type, 0, 1, 2);
    }
    // The subscription records by name (null when none), under the table lock.
    static Table::_Subscr* subscr(Table& t, const char* server, const char* object, const char* channel)
    {
        PLock lock(t.tableLock);
        const Table::_SubscrKey key{PString(server), PString(object), PString(channel)};
        auto it = t._SubscrSetByName.find(&key);
        return it == t._SubscrSetByName.end() ? nullptr : *it;
    }
    static Table::_SubscrLight* subscrLight(Table& t, const char* server, const char* object, const char* channel)
    {
        PLock lock(t.tableLock);
        const Table::_SubscrKey key{PString(server), PString(object), PString(channel)};
        auto it = t._SubscrLightSetByName.find(&key);
        return it == t._SubscrLightSetByName.end() ? nullptr : *it;
    }
    static size_t subscrCount(Table& t) { return t._SubscrSetByName.size(); }
    static int leafCount(Table& t) { return t.subscrLeaves.size(); }
    static uint32_t& subscriptionsDenied(Table& t) { return t.subscriptionsDenied; }
    static uint32_t& delays(Table& t) { return t.delays; }
    static uint32_t& totalTicksAfterLock(Table& t) { return t.totalTicksAfterLock; }
    static std::deque<Table::_ConnectAttemptItem>& locationAttempts(Table& t, const char* location)
    {
        return t.locationAttempts[PString(location)];
    }
};

#endif
