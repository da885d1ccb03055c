#include "rovazuz2a/commclisubscrlight.h"

#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commcallbackguard.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsubscrids.h"

namespace
{
constexpr uint8_t maxPriority = 15;
constexpr size_t idsSize = 8;
constexpr const char* subscriberName = "CommClientSubscriberLight";

using Light = CommClientSubscriberLight;
} // namespace

// The subscriber

CommClientSubscriberLight::~CommClientSubscriberLight()
{
    if (pool == nullptr)
        return;
    PLog("CommClientSubscriberLight::~CommClientSubscriberLight(): destroying non-unsubscribed subscription");
    try {
        pool->unsubscribe(*this);
    } catch (const PError& e) {
        PLog("CommClientSubscriberLight::~CommClientSubscriberLight(): %s", e.message());
    }
}

void CommClientSubscriberLight::processUpdate(const CommMsgBody&) {}

bool CommClientSubscriberLight::closed(uint16_t errCode, const char*)
{
    return commSubscrStaysClosed(errCode);
}

void CommClientSubscriberLight::_safeProcessUpdate(const CommMsgBody& body)
{
    commCallbackGuarded(subscriberName, "processUpdate", [&] { processUpdate(body); });
}

bool CommClientSubscriberLight::_safeClosed(uint16_t errCode, const char* errMsg)
{
    bool stayClosed = true;
    commCallbackGuarded(subscriberName, "closed", [&] { stayClosed = closed(errCode, errMsg); });
    return stayClosed;
}

// The pool

CommClientSubscriberLightPool::CommClientSubscriberLightPool(_CommInterface& inter_)
    : inter(&inter_), subscriptions(commIdSeed())
{
}

CommClientSubscriberLightPool::~CommClientSubscriberLightPool()
{
    subscriptions.forEach([](uint32_t, CommClientSubscriberLight* s) { s->pool = nullptr; });
}

void CommClientSubscriberLightPool::subscribe(CommClientSubscriberLight& s, const char* server,
                                              const char* serverObject, const char* serverChannel)
{
    PASSERT(s.pool == nullptr);
    s.pool = this;
    s.server.assign(server);
    s.serverObject.assign(serverObject);
    s.serverChannel.assign(serverChannel);
    s.priority = CommClientSubscriberLight::defaultPriority;
    s.peerId = 0;
    s.thisId = subscriptions.add(&s);
    if (connected)
        _sendRequest(s);
    else
        s.state = Light::_StateLightIdle;
}

void CommClientSubscriberLightPool::unsubscribe(CommClientSubscriberLight& s)
{
    PASSERT(s.pool == this);
    if (s.state >= Light::_StateLightAccepted && s.state <= Light::_StateLightDesync) {
        CommMsgBody body;
        body.composeUINT32(s.peerId).composeUINT32(s.thisId);
        _post(s, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_UNSUBSCRIBE, body);
    } else {
        PASSERT(s.state == Light::_StateLightClosed || s.state == Light::_StateLightIdle);
    }
    subscriptions.remove(s.thisId);
    s.server.assign("");
    s.serverObject.assign("");
    s.serverChannel.assign("");
    s.pool = nullptr;
}

void CommClientSubscriberLightPool::_post(CommClientSubscriberLight& s, uint8_t type, CommMsgBody& body)
{
    _CommMsg msg(type, s.priority, body);
    inter->_post(msg);
}

void CommClientSubscriberLightPool::_sendRequest(CommClientSubscriberLight& s)
{
    CommMsgBody body;
    body.composeUINT32(s.thisId)
        .composeString(s.server.c_str())
        .composeString(s.serverObject.c_str())
        .composeString(s.serverChannel.c_str());
    _post(s, _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST, body);
    s.state = Light::_StateLightRequestSent;
}

void CommClientSubscriberLightPool::_startOver(CommClientSubscriberLight& s)
{
    subscriptions.remove(s.thisId);
    s.thisId = subscriptions.add(&s);
    s.peerId = 0;
    _sendRequest(s);
}

bool CommClientSubscriberLightPool::_processMessage(_CommMsg& msg)
{
    PASSERT(inter != nullptr);
    CommMsgParser parser(msg.body);
    if (msg.type == _COMM_MSGTYPE_CLISUBSCRLIGHTPOOL_TIMER) {
        _onTimer(parser);
        return true;
    }
    if (!connected && msg.type != _COMM_MSGTYPE_PHYSICAL_CONNECT) {
        PLog("CommClientSubscriberLightPool: msgType = %02X when !connected - ignored", msg.type);
        return false;
    }
    switch (msg.type) {
    case _COMM_MSGTYPE_PHYSICAL_CONNECT:
        _onPhysicalConnect();
        return false;
    case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
        _onPhysicalDisconnect();
        return false;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED:
        _onAccepted(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE:
        _onResponse(parser, msg.body._size());
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE:
        _onOnlineUpdate(msg, parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR:
        _onFatalError(parser);
        return true;
    case _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT:
        _onTransitDisconnect(parser);
        return true;
    default:
        return false;
    }
}

CommClientSubscriberLight* CommClientSubscriberLightPool::_find(uint8_t type, uint32_t thisId, uint32_t peerId,
                                                                bool checkPeer) const
{
    CommClientSubscriberLight* s = subscriptions.find(thisId);
    if (s == nullptr) {
        PLog("CommClientSubscriberLightPool: msg type=%02X for unknown subscrId=%08X - ignored", type, thisId);
        return nullptr;
    }
    if (checkPeer && peerId != 0 && peerId != s->peerId) {
        PLog("CommClientSubscriberLightPool: msg type=%02X for subcrId=%08X with msg.peerId=%08X != "
             "subscr.peerId=%08X - ignored",
             type, thisId, peerId, s->peerId);
        return nullptr;
    }
    return s;
}

void CommClientSubscriberLightPool::_unexpected(const char* format, const CommClientSubscriberLight& s) const
{
    PLog(format, s.thisId, s.state);
}

void CommClientSubscriberLightPool::_onTimer(CommMsgParser& parser)
{
    uint32_t thisId;
    parser.parseUINT32(thisId);
    CommClientSubscriberLight* s = subscriptions.find(thisId);
    if (s == nullptr) {
        PLog("CommClientSubscriberLightPool: timer msg for unknown subscrId=%08X - ignored", thisId);
        return;
    }
    if (connected)
        _startOver(*s);
    else
        s->state = Light::_StateLightIdle;
}

void CommClientSubscriberLightPool::_onPhysicalConnect()
{
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_PHYSICAL_CONNECT");
    if (connected) {
        PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_PHYSICAL_CONNECT in connected state - ignored");
        return;
    }
    std::vector<CommClientSubscriberLight*> all;
    subscriptions.forEach([&](uint32_t, CommClientSubscriberLight* s) { all.push_back(s); });
    for (CommClientSubscriberLight* s : all) {
        PASSERT(s->state == Light::_StateLightIdle);
        _startOver(*s);
    }
    connected = true;
}

void CommClientSubscriberLightPool::_onPhysicalDisconnect()
{
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_PHYSICAL_DISCONNECT");
    subscriptions.forEach([](uint32_t, CommClientSubscriberLight* s) { s->state = Light::_StateLightIdle; });
    connected = false;
}

void CommClientSubscriberLightPool::_onAccepted(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED: thisId=%08X peerId=%08X",
         thisId, peerId);
    CommClientSubscriberLight* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED, thisId, peerId, false);
    if (s == nullptr)
        return;
    if (s->state != Light::_StateLightRequestSent) {
        _unexpected("CommClientSubscriberLightPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_REQUEST_ACCEPTED msg "
                    "for subscrId=%08X in state=%d - ignored",
                    *s);
        return;
    }
    s->peerId = peerId;
    s->state = Light::_StateLightAccepted;
}

void CommClientSubscriberLightPool::_onResponse(CommMsgParser& parser, size_t size)
{
    uint32_t thisId;
    uint32_t peerId;
    uint8_t priority;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseBYTE(priority);
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE: thisId=%08X peerId=%08X "
         "priority=%d size=%d",
         thisId, peerId, priority, static_cast<int>(size));
    CommClientSubscriberLight* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE, thisId, peerId, false);
    if (s == nullptr)
        return;
    if (s->state == Light::_StateLightRequestSent)
        s->peerId = peerId;
    if (s->state != Light::_StateLightAccepted && s->state != Light::_StateLightRequestSent &&
        s->state != Light::_StateLightDesync) {
        // The light pool logs this one under the name of the tree pool.
        _unexpected("CommClientSubscriberPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE msg for "
                    "subscrId=%08X in state=%d - ignored",
                    *s);
        return;
    }
    if (priority <= maxPriority)
        s->priority = priority;
    else
        PLog("CommClientSubscriberLightPool: invalid priority=%d in _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_RESPONSE for "
             "subscrId=%08X - ignored",
             priority, thisId);
    s->state = Light::_StateLightSubscribed;
}

void CommClientSubscriberLightPool::_onOnlineUpdate(_CommMsg& msg, CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    CommClientSubscriberLight* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE, thisId, peerId, false);
    if (s == nullptr)
        return;
    if (s->state != Light::_StateLightSubscribed) {
        _unexpected("CommClientSubscriberLightPool: unexpected _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_ONLINE_UPDATE msg for "
                    "subscrId=%08X in state=%d - ignored",
                    *s);
        return;
    }
    msg.body._skipPrefix(idsSize);
    s->_safeProcessUpdate(msg.body);
}

void CommClientSubscriberLightPool::_onFatalError(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    uint16_t errCode;
    const char* errMsg;
    parser.parseUINT32(thisId).parseUINT32(peerId).parseUINT16(errCode).parseString(errMsg);
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR: thisId=%08X peerId=%08X "
         "errCode=%02X errMsg='%s'",
         thisId, peerId, errCode, errMsg);
    CommClientSubscriberLight* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_FATALERROR, thisId, peerId, true);
    if (s == nullptr)
        return;
    s->state = Light::_StateLightClosed;
    if (s->_safeClosed(errCode, errMsg))
        return;
    CommMsgBody body;
    body.composeUINT32(s->thisId);
    _CommMsg timer(_COMM_MSGTYPE_CLISUBSCRLIGHTPOOL_TIMER, 0, body);
    inter->_postTimer(timer, retryDelay);
}

void CommClientSubscriberLightPool::_onTransitDisconnect(CommMsgParser& parser)
{
    uint32_t thisId;
    uint32_t peerId;
    parser.parseUINT32(thisId).parseUINT32(peerId);
    PLog("CommClientSubscriberLightPool: _COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT: thisId=%08X peerId=%08X",
         thisId, peerId);
    CommClientSubscriberLight* s = _find(_COMM_MSGTYPE_SUBSCRIPTION_LIGHT_TRANSITDISCONNECT, thisId, peerId, true);
    if (s != nullptr && s->state == Light::_StateLightSubscribed)
        s->state = Light::_StateLightDesync;
}
