#include "commextlib/commextcliconn.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commidseed.h"

namespace
{
// Whether tick a comes before tick b, the counter wrapping.
bool tickBefore(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) < 0;
}

// One "connect" value: server/serverObject[/connType].
struct ConnectTarget
{
    PString server;
    PString serverObject;
    PString connType;

    // False when the value has no "/".
    bool parse(const char* value)
    {
        const char* slash = strchr(value, '/');
        if (!slash)
            return false;
        server = PString(value, slash);
        const char* rest = slash + 1;
        const char* second = strchr(rest, '/');
        if (second) {
            serverObject = PString(rest, second);
            connType.assign(second + 1);
        } else {
            serverObject.assign(rest);
            connType.assign("");
        }
        return true;
    }
    bool names(const CommClientConnection& conn) const
    {
        return strcmp(conn.getServer(), server.c_str()) == 0 &&
               strcmp(conn.getServerObject(), serverObject.c_str()) == 0 &&
               strcmp(conn.getConnType(), connType.c_str()) == 0;
    }
};
}

// CommExtProxyCliConn

CommExtProxyCliConn::CommExtProxyCliConn(CommExtCliConnPool& pool_, CommClientGuardFactory& guardFactory,
                                         int maxOutstanding_)
    : CommClientConnection(guardFactory), owner(pool_), maxOutstanding(maxOutstanding_), requestIds(commIdSeed())
{
}

CommExtProxyCliConn::~CommExtProxyCliConn() = default;

void CommExtProxyCliConn::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    owner._onReply(*this, msgId, body);
}

void CommExtProxyCliConn::connected()
{
    owner._onConnected(*this);
}

bool CommExtProxyCliConn::closedOrDisconnected(int errCode, const char* errMsg)
{
    owner._onClosed(*this, errCode, errMsg);
    return false;
}

void CommExtProxyCliConn::_send(std::unique_ptr<CommExtCliRequest> request)
{
    PASSERT(request);
    CommExtCliRequest* r = request.get();
    outstanding.push_back(std::move(request));
    r->requestId = requestIds.add(r);
    r->sentTick = getSystemTicksMs();
    CommMsgBody body;
    body.composeUINT32(r->requestId).appendContent(r->body);
    post(r->msgId, body);
}

// CommExtCliConnPool

CommExtCliConnPool::CommExtCliConnPool(CommClientConnectionPool& clientPool_, CommClientGuardFactory& guardFactory_)
    : clientPool(&clientPool_), guardFactory(&guardFactory_)
{
}

CommExtCliConnPool::~CommExtCliConnPool()
{
    for (const auto& conn : connections)
        if (conn->isRegistered())
            clientPool->disconnect(*conn);
}

CommExtProxyCliConn& CommExtCliConnPool::connectionAt(int i) const
{
    PASSERT(i >= 0 && i < connectionCount());
    return **std::next(connections.begin(), i);
}

CommExtProxyCliConn* CommExtCliConnPool::_newConnection(const char* server, const char* serverObject,
                                                        const char* connType, int limit)
{
    auto conn = std::make_unique<CommExtProxyCliConn>(*this, *guardFactory, limit);
    clientPool->connect(*conn, server, serverObject, connType);
    conn->active = true;
    connections.push_back(std::move(conn));
    return connections.back().get();
}

void CommExtCliConnPool::addConnection(const char* server, const char* serverObject, const char* connType,
                                       int limit)
{
    _newConnection(server, serverObject, connType, limit < 1 ? maxOutstanding : limit);
    PLog("Connection added %s: server='%s' serverObject='%s', type='%s'", name(), server, serverObject, connType);
}

void CommExtCliConnPool::dynamicInit(const PIniFile::Section* section)
{
    if (!section)
        return;
    const int limit = section->getIntValue("maxoutstanding", 0);
    if (limit > 0)
        maxOutstanding = limit;
    std::list<std::unique_ptr<CommExtProxyCliConn>> old;
    old.swap(connections);
    for (const PNameValue& item : section->items) {
        if (strcmp(item.name.c_str(), "connect") != 0)
            continue;
        const char* value = item.value.c_str();
        ConnectTarget target;
        if (!target.parse(value)) {
            PLog("%s - invalid format", value);
            continue;
        }
        PLog("%s: server=%s, object=%s, type=%s", value, target.server.c_str(), target.serverObject.c_str(),
             target.connType.c_str());
        auto found = std::find_if(old.begin(), old.end(), [&](const auto& c) { return target.names(*c); });
        if (found != old.end()) {
            PLog("Dynamic init %s: found server='%s' serverObject='%s', type='%s'", name(), target.server.c_str(),
                 target.serverObject.c_str(), target.connType.c_str());
            connections.splice(connections.end(), old, found);
            continue;
        }
        _newConnection(target.server.c_str(), target.serverObject.c_str(), target.connType.c_str(), maxOutstanding);
        PLog("Dynamic init %s: new created:  server='%s' serverObject='%s', type='%s'", name(), target.server.c_str(),
             target.serverObject.c_str(), target.connType.c_str());
    }
    for (std::unique_ptr<CommExtProxyCliConn>& conn : old) {
        PLog("Dynamic init %s: deleted:  server='%s' serverObject='%s', type='%s'", name(), conn->getServer(),
             conn->getServerObject(), conn->getConnType());
        conn->closedOrDisconnected(0, "");
        if (conn->isRegistered())
            clientPool->disconnect(*conn);
        conn.reset();
    }
}

CommExtProxyCliConn* CommExtCliConnPool::findFreeConnection() const
{
    CommExtProxyCliConn* best = nullptr;
    for (const auto& conn : connections) {
        if (!conn->isAvailable() || conn->outstandingCount() >= maxOutstanding)
            continue;
        if (!best || conn->outstandingCount() < best->outstandingCount())
            best = conn.get();
    }
    return best;
}

void CommExtCliConnPool::_enqueue(std::unique_ptr<CommExtCliRequest> request)
{
    queue.push_back(std::move(request));
    ++queued;
    maxQueued = std::max(maxQueued, queued);
}

std::unique_ptr<CommExtCliRequest> CommExtCliConnPool::_dequeue()
{
    PASSERT(!queue.empty());
    std::unique_ptr<CommExtCliRequest> request = std::move(queue.front());
    queue.pop_front();
    --queued;
    return request;
}

void CommExtCliConnPool::_place(std::unique_ptr<CommExtCliRequest> request)
{
    if (CommExtProxyCliConn* conn = findFreeConnection())
        conn->_send(std::move(request));
    else
        _enqueue(std::move(request));
}

void CommExtCliConnPool::sendRequest(CommExtCliRequest* request)
{
    PASSERT(request);
    std::unique_ptr<CommExtCliRequest> owned(request);
    const uint32_t now = getSystemTicksMs();
    if (!started) {
        started = true;
        periodStart = now;
    }
    owned->queuedTick = now;
    _place(std::move(owned));
}

void CommExtCliConnPool::broadcast(uint32_t msgId, const CommMsgBody& body)
{
    for (const auto& conn : connections) {
        if (!conn->isAvailable())
            continue;
        CommMsgBody copy;
        copy.composeUINT32(0).appendContent(body);
        conn->post(msgId, copy);
    }
}

uint32_t CommExtCliConnPool::_busyPart(uint32_t sentTick, uint32_t now) const
{
    return tickBefore(sentTick, periodStart) ? now - periodStart : now - sentTick;
}

void CommExtCliConnPool::_onReply(CommExtProxyCliConn& conn, uint32_t msgId, const CommMsgBody& body)
{
    uint32_t requestId;
    CommMsgParser(body).parseUINT32(requestId);
    if (requestId == 0)
        return;
    CommExtCliRequest* found = conn.requestIds.find(requestId);
    if (!found) {
        PLog("CommExtProxyCliConn: unexpected msg with requestId=%08X (msgId=%08X) - ignored", requestId, msgId);
        if (conn.outstandingCount() < conn.maxOutstanding && !queue.empty())
            conn._send(_dequeue());
        return;
    }
    PASSERT(found->requestId == requestId);
    const uint32_t now = getSystemTicksMs();
    sumReplyTime += now - found->sentTick;
    sumTotalTime += now - found->queuedTick;
    maxTotalTime = std::max(maxTotalTime, now - found->queuedTick);
    ++answered;
    busyTime += _busyPart(found->sentTick, now);
    auto it = std::find_if(conn.outstanding.begin(), conn.outstanding.end(),
                           [&](const auto& r) { return r.get() == found; });
    PASSERT(it != conn.outstanding.end());
    std::unique_ptr<CommExtCliRequest> request = std::move(*it);
    conn.outstanding.erase(it);
    conn.requestIds.remove(requestId);
    if (conn.outstandingCount() < conn.maxOutstanding && !queue.empty())
        conn._send(_dequeue());
    CommMsgBody reply;
    reply.copyFromSkip4(body);
    request->processReply(msgId, reply);
}

void CommExtCliConnPool::_onConnected(CommExtProxyCliConn& conn)
{
    conn.isUp = true;
    conn.active = true;
    PLog("%s connected: server='%s/%s/%s'", name(), conn.getServer(), conn.getServerObject(), conn.getConnType());
    while (!queue.empty()) {
        CommExtProxyCliConn* free = findFreeConnection();
        if (!free)
            break;
        free->_send(_dequeue());
    }
    if (!available) {
        available = true;
        onAvailable();
    }
}

void CommExtCliConnPool::_onClosed(CommExtProxyCliConn& conn, int errCode, const char* errMsg)
{
    conn.isUp = false;
    PLog("%s closed: server='%s/%s/%s', (%d) %s", name(), conn.getServer(), conn.getServerObject(),
         conn.getConnType(), errCode, errMsg);
    conn.active = false;
    std::list<std::unique_ptr<CommExtCliRequest>> moving;
    moving.swap(conn.outstanding);
    for (const auto& request : moving)
        conn.requestIds.remove(request->requestId);
    for (auto& request : moving)
        _place(std::move(request));
    const bool any = std::any_of(connections.begin(), connections.end(), [](const auto& c) { return c->isAvailable(); });
    if (!any && available) {
        available = false;
        onUnavailable();
    }
}

void CommExtCliConnPool::getStatistics(uint32_t& avgReplyTime, uint32_t& avgTotalTime, uint32_t& maxTotal,
                                       uint32_t& maxQueuedOut, uint32_t& answeredOut, uint32_t& loadPercent)
{
    const uint32_t now = getSystemTicksMs();
    uint32_t availableCount = 0, inFlight = 0, waiting = 0;
    uint64_t replySum = 0, totalSum = 0;
    for (const auto& conn : connections) {
        if (!conn->isAvailable())
            continue;
        ++availableCount;
        for (const auto& request : conn->outstanding) {
            ++inFlight;
            replySum += now - request->sentTick;
            totalSum += now - request->queuedTick;
            busyTime += _busyPart(request->sentTick, now);
        }
    }
    for (const auto& request : queue) {
        ++waiting;
        totalSum += now - request->queuedTick;
    }
    auto average = [](uint64_t sum, uint64_t count) { return count ? static_cast<uint32_t>(sum / count) : 0u; };
    avgReplyTime = std::max(average(sumReplyTime, answered), average(replySum + sumReplyTime, uint64_t(answered) + inFlight));
    avgTotalTime = std::max(average(sumTotalTime, answered),
                            average(totalSum + sumTotalTime, uint64_t(answered) + inFlight + waiting));
    maxTotal = maxTotalTime;
    maxQueuedOut = maxQueued;
    answeredOut = answered;
    if (started) {
        // In 64 bits: a 32-bit product overflows after about 12 hours of busy time.
        const uint64_t divisor = uint64_t(now - periodStart) * availableCount;
        loadPercent = divisor ? static_cast<uint32_t>(uint64_t(busyTime) * 100 / divisor) : 0;
    } else {
        loadPercent = 0;
        started = true;
    }
    periodStart = now;
    busyTime = sumReplyTime = sumTotalTime = maxTotalTime = answered = maxQueued = 0;
}
