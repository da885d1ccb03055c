#include <cstring>
#include <exception>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
constexpr uint16_t flagExtended = 0x01;

// Runs one application callback; what it throws is logged with the callback's name.
template <class F>
void guarded(const char* what, F f)
{
    try {
        f();
    } catch (const PError& e) {
        PLog("CommServerConnection: exception in %s caught: %s", what, e.message());
    } catch (...) {
        PLog("CommServerConnection: unknown exception in %s caught", what);
    }
}
} // namespace

CommServerConnection::CommServerConnection() : CommServerConnection(0)
{
}

CommServerConnection::CommServerConnection(uint32_t protocolKind_) : protocolKind(protocolKind_)
{
}

CommServerConnection::~CommServerConnection()
{
    if (pool)
        pool->_forget(this);
}

void CommServerConnection::processMessage(uint32_t, const CommMsgBody&)
{
}

void CommServerConnection::connected()
{
}

void CommServerConnection::qualityUpdated(int)
{
}

void CommServerConnection::isAlive()
{
}

void CommServerConnection::closedOrDisconnected(int, const char*)
{
}

void CommServerConnection::_grantAtOnce()
{
    PASSERT(guard);
    guard->gotUserAuth(0, nullptr, nullptr);
}

void CommServerConnection::getUserAuth(const char*, const char*, const CommMsgBody&, CommMsgBody&)
{
    _grantAtOnce();
}

void CommServerConnection::getUserAuthEx(const char*, const char*, const CommMsgBody&, CommMsgBody&)
{
    _grantAtOnce();
}

bool CommServerConnection::checkUserAuth(const CommMsgBody& authData)
{
    PASSERT(guard);
    return guard->checkUserAuth(authData);
}

uint32_t CommServerConnection::extendedClientId() const
{
    return isExtended() ? static_cast<const CommServerConnectionEx*>(this)->numbering.otherId() : 0;
}

void CommServerConnection::authorizeUser(const char* guardType, const char* user, const CommMsgBody& clientBody,
                                         CommMsgBody& replyBody)
{
    getUserAuth(guardType, user, clientBody, replyBody);
}

const char* CommServerConnection::incomingVia(int i) const
{
    PASSERT(i >= 0 && i < incomingViaSize());
    return viaNames[i].c_str();
}

void CommServerConnection::_postMsg(uint8_t type, uint8_t prio, CommMsgBody& body)
{
    PASSERT(pool);
    _CommMsg msg(type, prio, body);
    pool->_post(msg);
}

void CommServerConnection::_composeIds(CommMsgBody& body) const
{
    body.composeUINT32(peerId_).composeUINT32(thisId_).composeUINT32(sessionId_);
}

void CommServerConnection::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool);
    if (body._size() > xlPostSize)
        PLog("CommServerConnection(thisId=%X): Message id=%d,  XLPOST sz=%u MB", thisId_, msgId,
             static_cast<unsigned>(body._size() / 1000000));
    if (state != _StateConnected) {
        PLog("CommServerConnectionPool: Message to disconnected logical connection - ignored");
        return;
    }
    PASSERT(guard);
    composeUserMsgPrefix(body, msgId);
    if (guard->isPassThrough()) {
        composeUserMsgHead(body, peerId_, thisId_, sessionId_);
        _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, body);
        return;
    }
    CommMsgBody msgBody;
    _composeIds(msgBody);
    guard->composeUserMessage(msgBody, body);
    body.clear();
    _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msgBody);
}

void CommServerConnection::postGuardMsg(uint8_t msgType, CommMsgBody& body)
{
    uint16_t flags = 0;
    if (msgType == _COMM_MSGTYPE_CONNECT_SERVER_FATALERROR) {
        // Kept for closedOrDisconnected once the refusal has gone out.
        const char* text;
        uint32_t ids;
        CommMsgParser(body).parseUINT32(ids).parseUINT32(ids).parseUINT16(refusalCode).parseString(text);
        refusalText.assign(text);
    } else if (msgType == _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED && isExtended()) {
        flags = flagExtended;
    }
    const uint8_t prio = msgType == _COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED ? grantedPriority : priority_;
    _CommMsg msg(msgType, prio, body);
    msg.flags = flags;
    PASSERT(pool);
    pool->_post(msg);
}

void CommServerConnection::guardRefused()
{
    PASSERT(pool && state == _StateGuard);
    CommServerConnectionPool* p = pool;
    _safeClosedOrDisconnected(refusalCode, refusalText.c_str());
    if (pool == p) // the callback may have disconnected it already
        p->_delConn(this);
}

void CommServerConnection::guardGranted()
{
    PASSERT(pool && state == _StateGuard);
    state = _StateConnected;
    priority_ = grantedPriority;
    _safeConnected();
    if (qualityMonitored && state == _StateConnected && pool)
        monitorQuality();
}

void CommServerConnection::monitorQuality()
{
    qualityMonitored = true;
    if (!pool || state != _StateConnected)
        return;
    CommMsgBody body;
    body.composeUINT32(peerId_).composeUINT32(thisId_);
    _postMsg(_COMM_MSGTYPE_CONNQUALITY_SRVMONITOR, priority_, body);
}

void CommServerConnection::requestIsAlive()
{
    if (!pool || state != _StateConnected)
        return;
    CommMsgBody body;
    body.composeUINT32(peerId_).composeUINT32(thisId_);
    _postMsg(_COMM_MSGTYPE_CONNQUALITY_SRVREQISALIVE, priority_, body);
}

void CommServerConnection::_safeProcessMessage(uint32_t msgId, const CommMsgBody& body)
{
    try {
        processMessage(msgId, body);
    } catch (const PError& e) {
        PLog("CommServerConnection: exception in processMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.message());
    } catch (const std::exception& e) {
        PLog("CommServerConnection: STD exception in processMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.what());
    } catch (...) {
        PLog("CommServerConnection: unknown exception in processMessage (msgId=%d=0x%X) caught", msgId, msgId);
    }
}

void CommServerConnection::_safeConnected()
{
    guarded("connected()", [&] { connected(); });
}

void CommServerConnection::_safeQualityUpdated(int quality)
{
    guarded("qualityUpdated()", [&] { qualityUpdated(quality); });
}

void CommServerConnection::_safeIsAlive()
{
    guarded("isAlive()", [&] { isAlive(); });
}

void CommServerConnection::_safeClosedOrDisconnected(int errCode, const char* errMsg)
{
    guarded("closed()", [&] { closedOrDisconnected(errCode, errMsg); });
}
