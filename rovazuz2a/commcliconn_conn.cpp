#include <exception>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
// Codes 3 to 17 that keep a connection closed: bit (code - 3).
constexpr uint32_t stayClosedMask = 0x3FBA;

// The lines of one callback's catch-and-log handlers.
struct CallbackLines
{
    const char* pError;
    const char* stdError;
    const char* other;
};
constexpr CallbackLines connectedLines{"CommClientConnection: exception in connected() caught: %s",
                                       "CommClientConnection: STD exception caught in connected(): '%s'",
                                       "CommClientConnection: unknown exception in connected() caught"};
constexpr CallbackLines closedLines{"CommClientConnection: exception in closed() caught: %s",
                                    "CommClientConnection: STD exception caught in closed(): '%s'",
                                    "CommClientConnection: unknown exception in closed() caught"};
constexpr CallbackLines qualityUpdatedLines{"CommClientConnection: exception in qualityUpdated() caught: %s",
                                            "CommClientConnection: STD exception caught in qualityUpdated(): '%s'",
                                            "CommClientConnection: unknown exception in qualityUpdated() caught"};
constexpr CallbackLines qualityRequestLines{
    "CommClientConnection: exception in processQualityRequest() caught: %s",
    "CommClientConnection: STD exception caught in processQualityRequest(): '%s'",
    "CommClientConnection: unknown exception in processQualityRequest() caught"};
constexpr CallbackLines keepAliveLines{
    "CommClientConnection: exception in processKeepAliveRequest() caught: %s",
    "CommClientConnection: STD exception caught in processKeepAliveRequest(): '%s'",
    "CommClientConnection: unknown exception in processKeepAliveRequest() caught"};

// Runs f; an exception is logged with the callback's line. True when f threw.
template <class F>
bool guarded(const CallbackLines& lines, F f)
{
    try {
        f();
        return false;
    }
    catch (const PError& e) {
        PLog(lines.pError, e.message());
    }
    catch (const std::exception& e) {
        PLog(lines.stdError, e.what());
    }
    catch (...) {
        PLog("%s", lines.other);
    }
    return true;
}
} // namespace

CommClientConnection::CommClientConnection(CommClientGuardFactory& guardFactory_)
    : CommClientConnection(guardFactory_, 0)
{
}

CommClientConnection::CommClientConnection(CommClientGuardFactory& guardFactory_, int version_)
    : guardFactory(&guardFactory_), version(version_)
{
}

CommClientConnection::~CommClientConnection()
{
    if (pool == nullptr)
        return;
    PLog("CommClientConnection::~CommClientConnection(): destroying non-disconnected connection");
    // The pool keeps a plain pointer: take this connection out of it.
    try {
        pool->disconnect(*this);
    }
    catch (const PError& e) {
        PLog("CommClientConnection: exception in disconnect caught: %s", e.message());
    }
}

bool CommClientConnection::closedOrDisconnected(int errCode, const char*)
{
    if (errCode < 3 || errCode > 17)
        return true;
    return (stayClosedMask >> (errCode - 3)) & 1;
}

bool CommClientConnection::closed(int errCode, const char* errMsg, const CommMsgBody*)
{
    return closedOrDisconnected(errCode, errMsg);
}

void CommClientConnection::processMessage(uint32_t, const CommMsgBody&) {}
void CommClientConnection::connected() {}
void CommClientConnection::connected(const CommMsgBody*)
{
    connected();
}
void CommClientConnection::qualityUpdated(uint8_t) {}
void CommClientConnection::_resetExtendedState() {}

void CommClientConnection::_postMsg(uint8_t type, CommMsgBody& body)
{
    PASSERT(pool);
    _CommMsg msg(type, priority, body);
    pool->_post(msg);
}

void CommClientConnection::_composeIds(CommMsgBody& body) const
{
    body.composeUINT32(peerId).composeUINT32(thisId).composeUINT32(sessionId);
}

void CommClientConnection::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool);
    if (body._size() > xlPostSize)
        PLog("CommClientConnection(thisId=%X): Message id=%d,  XLPOST sz=%u MB", thisId, msgId,
             static_cast<unsigned>(body._size() / 1000000));
    if (state != _StateConnOk) {
        PLog("CommClientConnection: Message id=%d to disconnected logical connection (%s/%s/%s)- ignored", msgId,
             server.c_str(), serverObject.c_str(), connType.c_str());
        return;
    }
    PASSERT(guard);
    composeUserMsgPrefix(body, msgId);
    if (guard->isPassThrough()) {
        composeUserMsgHead(body, peerId, thisId, sessionId);
        _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, body);
        return;
    }
    CommMsgBody msgBody;
    _composeIds(msgBody);
    guard->wrapUserMsg(msgBody, body);
    body.clear();
    _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, msgBody);
}

void CommClientConnection::_sendMonitorRequest()
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId);
    _postMsg(_COMM_MSGTYPE_CONNQUALITY_CLIMONITOR, body);
}

void CommClientConnection::_sendQuality(uint8_t value)
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId).composeBYTE(value);
    _postMsg(_COMM_MSGTYPE_CONNQUALITY_SRVUPDATE, body);
}

void CommClientConnection::monitorQuality()
{
    qualityMonitored = true;
    if (state == _StateConnOk)
        _sendMonitorRequest();
}

void CommClientConnection::updateQuality(uint8_t value)
{
    PASSERT(pool);
    if (value <= 100) {
        if (value == quality)
            return;
        quality = value;
    }
    if (qualityRequested && state == _StateConnOk)
        _sendQuality(value);
}

void CommClientConnection::processQualityRequest()
{
    if (state == _StateConnOk)
        _sendQuality(quality);
}

void CommClientConnection::processKeepAliveRequest()
{
    sendIsAlive();
}

void CommClientConnection::sendIsAlive()
{
    PASSERT(pool);
    if (state != _StateConnOk)
        return;
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId);
    _postMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, body);
}

void CommClientConnection::_safeProcessMessage(uint32_t msgId, const CommMsgBody& body)
{
    try {
        processMessage(msgId, body);
    }
    catch (const PError& e) {
        PLog("CommClientConnection: exception in processMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.message());
    }
    catch (const std::exception& e) {
        PLog("CommClientConnection: STD exception in processMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.what());
    }
    catch (...) {
        PLog("CommClientConnection: unknown exception in processMessage (msgId=%d=0x%X) caught", msgId, msgId);
    }
}

void CommClientConnection::_safeConnected(const CommMsgBody* info)
{
    guarded(connectedLines, [&] { connected(info); });
}

bool CommClientConnection::_safeClosed(int errCode, const char* errMsg, const CommMsgBody* errBody)
{
    bool result = true;
    guarded(closedLines, [&] { result = closed(errCode, errMsg, errBody); });
    return result;
}

void CommClientConnection::_safeQualityUpdated(uint8_t value)
{
    guarded(qualityUpdatedLines, [&] { qualityUpdated(value); });
}

void CommClientConnection::_safeQualityRequest()
{
    guarded(qualityRequestLines, [&] {
        if (qualityRequested) {
            _sendQuality(quality);
            return;
        }
        qualityRequested = true;
        _sendQuality(firstQualityAnswer);
        processQualityRequest();
    });
}

void CommClientConnection::_safeKeepAliveRequest()
{
    guarded(keepAliveLines, [&] { processKeepAliveRequest(); });
}
