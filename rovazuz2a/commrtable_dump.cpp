#include <cstring>
#include <set>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
using Table = CommRoutingTable;

const char* yesNo(bool b)
{
    return b ? "yes" : "no";
}

const char* addressOf(const Table::_PhysConn* phys)
{
    return phys ? phys->address.c_str() : "null";
}

// Table subscriptions per period of the link's life, 0 for a link of no age.
uint32_t subscrRate(const Table::_PhysConn* phys, uint32_t period, uint32_t now)
{
    const uint32_t age = now - phys->created;
    if (period == 0 || age == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(phys->tableSubscrs) * period / age);
}

// An empty object or channel of a search matches any.
bool namesMatch(const char* server, const char* object, const char* channel, const PString& s, const PString& o,
                const PString& c)
{
    return strcmp(s.c_str(), server) == 0 && (!*object || strcmp(o.c_str(), object) == 0) &&
           (!*channel || strcmp(c.c_str(), channel) == 0);
}

void dumpConn(const Table::_Conn* conn)
{
    PLog("Dump=== Connection: '%s'/'%s'/'%s', state=%d, priority=%d, cliThisId=%x, srvThisId=%x, cliId=%x, srvId=%x, "
         "sessionId=%x, physCli='%s', physSrv='%s', muxCli=%d, muxCliChannelId=%x, muxSrv=%d, muxSrvChannelId=%x, "
         "wantQualityUpdates=%s,wantIsAlive=%s,inPreConnectedList=%s",
         conn->server.c_str(), conn->serverObject.c_str(), conn->serverChannel.c_str(), conn->state, conn->priority,
         conn->cliThisId, conn->srvThisId, conn->cliId, conn->srvId, conn->sessionId, addressOf(conn->physCli),
         addressOf(conn->physSrv), conn->muxCli, conn->muxCliChannelId, conn->muxSrv, conn->muxSrvChannelId,
         yesNo(conn->wantQualityUpdates), yesNo(conn->wantIsAlive), yesNo(conn->inPreConnectedList));
}

void dumpLeaf(const Table::_SubscrLeaf* leaf)
{
    const Table::_Subscr* s = leaf->subscr;
    PLog("Dump=== Leaf: Subscription: '%s'/'%s'/'%s', cliThisId=%x, cliId=%x, physSrv='%s', muxCli=%d, "
         "muxCliChannelId=%x, sync=%s, frozen=%s,version=%d",
         s ? s->server.c_str() : "null", s ? s->serverObject.c_str() : "null", s ? s->serverChannel.c_str() : "null",
         leaf->cliThisId, leaf->cliId, addressOf(leaf->physCli), leaf->muxCli, leaf->muxCliChannelId,
         yesNo(leaf->sync), yesNo(leaf->frozen != 0), leaf->version);
}

void dumpLightLeaf(const Table::_SubscrLightLeaf* leaf)
{
    const Table::_SubscrLight* s = leaf->subscr;
    PLog("Dump=== Leaf: Subscription light: '%s'/'%s'/'%s', cliThisId=%x, cliId=%x, physSrv='%s', muxCli=%d, "
         "muxCliChannelId=%x",
         s ? s->server.c_str() : "null", s ? s->serverObject.c_str() : "null", s ? s->serverChannel.c_str() : "null",
         leaf->cliThisId, leaf->cliId, addressOf(leaf->physCli), leaf->muxCli, leaf->muxCliChannelId);
}

void dumpSubscr(const Table::_Subscr* s, bool leaves)
{
    PLog("Dump=== Subscription: '%s'/'%s'/'%s', state=%d, priority=%d, srvThisId=%x, srvId=%x, physSrv='%s', "
         "muxSrv=%d, muxSrvChannelId=%x, leafSize=%d, frozen=%s, frozenCounter=%d, timerPost=%s, version=%d",
         s->server.c_str(), s->serverObject.c_str(), s->serverChannel.c_str(), s->state, s->priority, s->srvThisId,
         s->srvId, addressOf(s->physSrv), s->muxSrv, s->muxSrvChannelId, static_cast<int>(s->leaves.size()),
         yesNo(s->frozen), s->frozenCounter, yesNo(s->timerPost), s->version);
    if (leaves) {
        for (const Table::_SubscrLeaf* leaf : s->leaves)
            dumpLeaf(leaf);
    }
}

void dumpSubscrLight(const Table::_SubscrLight* s, bool leaves)
{
    PLog("Dump=== Subscription light: '%s'/'%s'/'%s', state=%d, priority=%d, srvThisId=%x, srvId=%x, physSrv='%s', "
         "muxSrv=%d, muxSrvChannelId=%x, leafSize=%d",
         s->server.c_str(), s->serverObject.c_str(), s->serverChannel.c_str(), s->state, s->priority, s->srvThisId,
         s->srvId, addressOf(s->physSrv), s->muxSrv, s->muxSrvChannelId, static_cast<int>(s->leaves.size()));
    if (leaves) {
        for (const Table::_SubscrLightLeaf* leaf : s->leaves)
            dumpLightLeaf(leaf);
    }
}

void dumpPhysConn(const char* label, const Table::_PhysConn* phys)
{
    const uint32_t now = getSystemTicksMs();
    PLog("Dump=== %s phys connection %p, address=%s, thread=%d, slot=%d, channelId=%x, state=%d, isLocal=%d, "
         "quality=%d, cliConns.size=%d, srvConns.size=%d, cliPreConns.size=%d, cliSubscrs.size=%d, "
         "srvSubscrs.size=%d, cliSubscrsLight.size=%d, srvSubscrsLight.size=%d, location=%s, pseudo='%s'/'%s'/'%s', "
         "exists=%u, tableSubscrs=%u, lastSubscr=%u, rateSubscr=%u",
         label, static_cast<const void*>(phys), phys->address.c_str(), phys->thread, phys->slot, phys->channelId,
         phys->state, phys->isLocal, phys->quality, static_cast<int>(phys->cliConns.size()),
         static_cast<int>(phys->srvConns.size()), static_cast<int>(phys->cliPreConns.size()),
         static_cast<int>(phys->cliSubscrs.size()), static_cast<int>(phys->srvSubscrs.size()),
         static_cast<int>(phys->cliSubscrsLight.size()), static_cast<int>(phys->srvSubscrsLight.size()),
         phys->location.c_str(), phys->pseudo[0].c_str(), phys->pseudo[1].c_str(), phys->pseudo[2].c_str(),
         now - phys->created, phys->tableSubscrs, now - phys->lastSubscr, subscrRate(phys, 60000, now));
}

void dumpPhysConnContents(const char* label, const Table::_PhysConn* phys, bool leaves)
{
    dumpPhysConn(label, phys);
    PLog("Dump=== Client connections:");
    for (const Table::_Conn* conn : phys->cliConns)
        dumpConn(conn);
    PLog("Dump=== Server connections:");
    for (const Table::_Conn* conn : phys->srvConns)
        dumpConn(conn);
    PLog("Dump=== Subscriptions:");
    for (const Table::_Subscr* s : phys->cliSubscrs)
        dumpSubscr(s, leaves);
    PLog("Dump=== Subscription leaves:");
    for (const Table::_SubscrLeaf* leaf : phys->srvSubscrs)
        dumpLeaf(leaf);
    PLog("Dump=== Subscriptions light:");
    for (const Table::_SubscrLight* s : phys->cliSubscrsLight)
        dumpSubscrLight(s, leaves);
    PLog("Dump=== Subscription light leaves:");
    for (const Table::_SubscrLightLeaf* leaf : phys->srvSubscrsLight)
        dumpLightLeaf(leaf);
}

PString localLabel(const PString& name, const Table::_PhysConnMux& object)
{
    PString label("Local:'");
    label.append(name.c_str()).append("', mux=").appendInt(object.mux).append(", muxChannelId=");
    label.appendHexInt(object.muxChannelId);
    return label;
}

// A flag at the end of a request, false when the body ends before it.
bool optionalFlag(CommMsgParser& parser)
{
    bool flag = false;
    if (!parser.parseEnded())
        parser.parseBOOL(flag);
    return flag;
}

struct Names
{
    const char* server;
    const char* object;
    const char* channel;
};

Names parseNames(CommMsgParser& parser)
{
    Names n;
    parser.parseString(n.server).parseString(n.object).parseString(n.channel);
    return n;
}

// Codes 6 and 9: the subscription of exactly that name.
template <class S, class Dump>
void oneByName(CommMsgParser& parser, const char* heading, const char* notFound,
               const std::set<S*, Table::_SubscrSetCmpName>& set, Dump dump)
{
    const Names n = parseNames(parser);
    const bool leaves = optionalFlag(parser);
    PLog(heading, n.server, n.object, n.channel);
    const Table::_SubscrKey key{PString(n.server), PString(n.object), PString(n.channel)};
    auto it = set.find(&key);
    if (it != set.end())
        dump(*it, leaves);
    else
        PLog(notFound, n.server, n.object, n.channel);
}

// Codes 8 and 11: every subscription of the server, an empty object or channel matching any.
template <class S, class Dump>
void allByName(CommMsgParser& parser, const char* heading, const std::set<S*, Table::_SubscrSetCmpName>& set,
               Dump dump)
{
    const Names n = parseNames(parser);
    const bool leaves = optionalFlag(parser);
    PLog(heading, n.server, n.object, n.channel);
    for (const S* s : set) {
        if (namesMatch(n.server, n.object, n.channel, s->server, s->serverObject, s->serverChannel))
            dump(s, leaves);
    }
}

void appendStatistic(CommMsgBody& body, const char* name, uint32_t value)
{
    body.composeBYTE(4).composeString(name).composeUINT32(value);
}
} // namespace

// The targeted dumps, one per request code (the table lock is held).
class CommRoutingTable::_Dumper
{
public:
    using Handler = void (_Dumper::*)(CommMsgParser& parser);
    static const Handler handlers[];

    explicit _Dumper(CommRoutingTable& table_) : table(table_) {}

    void physConn(CommMsgParser& parser)
    {
        const char* address;
        int32_t kind;
        parser.parseString(address).parseINT32(kind);
        const bool leaves = optionalFlag(parser);
        PLog("Dump=== Physical connection '%s'", address);
        switch (kind) {
        case 0: {
            auto it = table.outboundPhysConns.find(PString(address));
            if (it == table.outboundPhysConns.end())
                break;
            dumpPhysConnContents("Outbound", it->second, leaves);
            return;
        }
        case 1:
            for (const _PhysConn* phys : table.incomingPhysConns) {
                if (strcmp(phys->address.c_str(), address) == 0) {
                    dumpPhysConnContents("Inbound", phys, leaves);
                    return;
                }
            }
            break;
        case 2: {
            auto it = table.serverObjects.find(PString(address));
            if (it == table.serverObjects.end())
                break;
            dumpPhysConnContents(localLabel(it->first, it->second).c_str(), it->second.phys, leaves);
            return;
        }
        default:
            PLog("Dump=== Connection %s - incorrect request code %d", address, kind);
            return;
        }
        PLog("Dump=== Connection %s not found", address);
    }

    void cliConnById(CommMsgParser& parser) { connById(parser, "Dump=== client connection by ID=%x", table.cliConns); }
    void srvConnById(CommMsgParser& parser) { connById(parser, "Dump=== server connection by ID=%x", table.srvConns); }
    void cliConnByName(CommMsgParser& parser)
    {
        connByName(parser, "Dump=== client connection by address '%s'/'%s'/'%s'", table.cliConns);
    }
    void srvConnByName(CommMsgParser& parser)
    {
        connByName(parser, "Dump=== server connection by address '%s'/'%s'/'%s'", table.srvConns);
    }

    void subscrById(CommMsgParser& parser)
    {
        uint32_t id;
        parser.parseUINT32(id);
        const bool leaves = optionalFlag(parser);
        PLog("Dump=== subscription by ID=%x", id);
        if (const _Subscr* s = table.srvSubscrs.find(id))
            dumpSubscr(s, leaves);
        else
            PLog("Dump=== Subscription %x not found", id);
    }

    void subscrByName(CommMsgParser& parser)
    {
        oneByName(parser, "Dump=== subscription by address '%s'/'%s'/'%s'",
                  "Dump=== Subscription '%s'/'%s'/'%s' not found", table._SubscrSetByName, dumpSubscr);
    }

    void leafById(CommMsgParser& parser)
    {
        uint32_t id;
        parser.parseUINT32(id);
        PLog("Dump=== subscription leaf by ID=%x", id);
        if (const _SubscrLeaf* leaf = table.subscrLeaves.find(id))
            dumpLeaf(leaf);
        else
            PLog("Dump=== Subscription %x not found", id);
    }

    void subscrsByName(CommMsgParser& parser)
    {
        allByName(parser, "Dump=== all subscriptions by address '%s'/'%s'/'%s'", table._SubscrSetByName, dumpSubscr);
    }

    void lightByName(CommMsgParser& parser)
    {
        oneByName(parser, "Dump=== light subscription by address '%s'/'%s'/'%s'",
                  "Dump=== Light subscription '%s'/'%s'/'%s' not found", table._SubscrLightSetByName,
                  dumpSubscrLight);
    }

    void lightLeafById(CommMsgParser& parser)
    {
        uint32_t id;
        parser.parseUINT32(id);
        PLog("Dump=== light subscription leaf by ID=%x", id);
        if (const _SubscrLightLeaf* leaf = table.subscrLightLeaves.find(id))
            dumpLightLeaf(leaf);
        else
            PLog("Dump=== Light subscription %x not found", id);
    }

    void lightsByName(CommMsgParser& parser)
    {
        allByName(parser, "Dump=== all light subscriptions by address '%s'/'%s'/'%s'", table._SubscrLightSetByName,
                  dumpSubscrLight);
    }

    void subscrCount(CommMsgParser& parser)
    {
        int32_t limit;
        const char* objectPrefix;
        const char* channelPrefix = nullptr;
        parser.parseINT32(limit).parseString(objectPrefix);
        if (!parser.parseEnded())
            parser.parseString(channelPrefix);
        PLog("Dump=== all phys connections with number of subscriptions '%s'*/'%s' exceeds %d", objectPrefix,
             channelPrefix ? channelPrefix : "", limit);
        for (const _PhysConn* phys : table.incomingPhysConns) {
            int count = 0;
            for (const _SubscrLeaf* leaf : phys->srvSubscrs) {
                const _Subscr* s = leaf->subscr;
                if (PString::startsWith(s->serverObject.c_str(), objectPrefix, strlen(objectPrefix)) &&
                    (!channelPrefix ||
                     PString::startsWith(s->serverChannel.c_str(), channelPrefix, strlen(channelPrefix))))
                    ++count;
            }
            if (count >= limit) {
                PLog("Dump=== number of subscriptions exceeds %d", limit);
                dumpPhysConnContents("Inbound", phys, false);
            }
        }
    }

    void subscrRateCheck(CommMsgParser& parser)
    {
        uint32_t minCount, minRate, maxAge, period;
        parser.parseUINT32(minCount).parseUINT32(minRate).parseUINT32(maxAge).parseUINT32(period);
        PLog("Dump=== all phys connections with number of table subscriptions exceeds %d, rate exceeds %d and last "
             "subscription less than %d, norma %d ",
             static_cast<int>(minCount), static_cast<int>(minRate), static_cast<int>(maxAge),
             static_cast<int>(period));
        for (const _PhysConn* phys : table.incomingPhysConns) {
            const uint32_t now = getSystemTicksMs();
            if (minCount != 0 && phys->tableSubscrs < minCount)
                continue;
            if (minRate != 0 && subscrRate(phys, period, now) < minRate)
                continue;
            if (maxAge != 0 && now - phys->lastSubscr > maxAge)
                continue;
            PLog("Dump=== subscription rate exceeds treshold");
            dumpPhysConnContents("Inbound", phys, false);
        }
    }

private:
    void connById(CommMsgParser& parser, const char* heading, const PlibIdMap<_Conn*>& map)
    {
        uint32_t id;
        parser.parseUINT32(id);
        PLog(heading, id);
        if (const _Conn* conn = map.find(id))
            dumpConn(conn);
        else
            PLog("Dump=== Connection %x not found", id);
    }

    void connByName(CommMsgParser& parser, const char* heading, const PlibIdMap<_Conn*>& map)
    {
        const Names n = parseNames(parser);
        PLog(heading, n.server, n.object, n.channel);
        map.forEach([&](uint32_t, const _Conn* conn) {
            if (namesMatch(n.server, n.object, n.channel, conn->server, conn->serverObject, conn->serverChannel))
                dumpConn(conn);
        });
    }

    CommRoutingTable& table;
};

// Indexed by the request code.
const CommRoutingTable::_Dumper::Handler CommRoutingTable::_Dumper::handlers[] = {
    &_Dumper::physConn,      &_Dumper::cliConnById,   &_Dumper::cliConnByName, &_Dumper::srvConnById,
    &_Dumper::srvConnByName, &_Dumper::subscrById,    &_Dumper::subscrByName,  &_Dumper::leafById,
    &_Dumper::subscrsByName, &_Dumper::lightByName,   &_Dumper::lightLeafById, &_Dumper::lightsByName,
    &_Dumper::subscrCount,   &_Dumper::subscrRateCheck,
};

void CommRoutingTable::dump()
{
    PLock lock(tableLock);
    PLog("Dump===  Routing table dump:");
    for (const auto& [address, phys] : outboundPhysConns)
        dumpPhysConn("Outbound", phys);
    for (const auto& [name, object] : serverObjects)
        dumpPhysConn(localLabel(name, object).c_str(), object.phys);
    for (const _PhysConn* phys : incomingPhysConns)
        dumpPhysConn("Inbound", phys);
    PLog("Dump===  Managers:");
    for (CommThreadManager* manager : managers)
        manager->dump();
}

void CommRoutingTable::dumpRequest(CommMsgParser& parser)
{
    PLock lock(tableLock);
    int32_t code;
    parser.parseINT32(code);
    constexpr uint32_t codes = sizeof(_Dumper::handlers) / sizeof(_Dumper::handlers[0]);
    if (static_cast<uint32_t>(code) >= codes) {
        PLog("Dump=== Dump: unknown request code %d", code);
        return;
    }
    _Dumper dumper(*this);
    (dumper.*_Dumper::handlers[code])(parser);
}

void CommRoutingTable::composePhysConnStates(CommMsgBody& body)
{
    PLock lock(tableLock);
    body.composeUINT32(static_cast<uint32_t>(outboundPhysConns.size()));
    for (const auto& [address, phys] : outboundPhysConns) {
        body.composeString(phys->address.c_str())
            .composeINT32(phys->state)
            .composeINT32(phys->failures)
            .composeINT32(phys->failureState)
            .composeUINT32(phys->firstFailureTime);
    }
}

void CommRoutingTable::composeStatistics(CommMsgBody& body)
{
    PLock lock(tableLock);
    if (performanceCounting) {
        if (performancetimer >= 1000) {
            const uint64_t period = static_cast<uint64_t>(performancetimer);
            auto perMinute = [period](uint32_t v) { return static_cast<uint32_t>(uint64_t(v) * 60000 / period); };
            appendStatistic(body, "avgProcessingTime", perMinute(totalTicksAfterLock));
            appendStatistic(body, "numberOfMessages", perMinute(totalMessages));
            appendStatistic(body, "maxThreadCPU", perMinute(maxManagerLoad));
            appendStatistic(body, "Number of exceptions", PError::exceptionCount.load());
            appendStatistic(body, "Number of Asserts", PError::assertCount.load());
            appendStatistic(body, "Number of Memory failurs", PError::memoryFailureCount.load());
        }
        struct Counter
        {
            const char* name;
            uint32_t CommRoutingTable::*value;
        };
        static const Counter counters[] = {
            {"Delays", &CommRoutingTable::delays},
            {"Timeouts", &CommRoutingTable::timeouts},
            {"Disconnects", &CommRoutingTable::disconnects},
            {"Connections denied", &CommRoutingTable::connectionsDenied},
            {"Subscriptions denied", &CommRoutingTable::subscriptionsDenied},
        };
        for (const Counter& c : counters) {
            appendStatistic(body, c.name, this->*c.value);
            this->*c.value = 0;
        }
    }
    for (CommThreadManager* manager : managers)
        manager->getStatistics(body);
}
