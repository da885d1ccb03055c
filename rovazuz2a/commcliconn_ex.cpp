#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
constexpr int extendedProtocolCode = 18;

uint32_t tickMs()
{
    return static_cast<uint32_t>(PClock::monotonicUsec() / 1000);
}
} // namespace

CommClientConnectionEx::CommClientConnectionEx(CommClientGuardFactory& guardFactory_)
    : CommClientConnection(guardFactory_, 1)
{
}

// The kept messages are freed before the base class takes a still registered connection out of
// its pool.
CommClientConnectionEx::~CommClientConnectionEx() = default;

void CommClientConnectionEx::_resetExtendedState()
{
    numbering.reset();
}

void CommClientConnectionEx::_startTransit()
{
    numbering.startTransit(tickMs());
    state = _StateConnPeerAssigned;
}

void CommClientConnectionEx::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool);
    if (state != _StateConnOk && !numbering.inTransit()) {
        PLog("CommClientConnectionEx: Message to disconnected logical connection - ignored");
        return;
    }
    PASSERT(guard);
    composeUserMsgPrefix(body, msgId);
    CommMsgBody msgBody;
    _composeIds(msgBody);
    numbering.composeNumbered(msgBody, thisId);
    guard->wrapUserMsg(msgBody, body);
    body.clear();
    numbering.keep(msgBody);
    if (!numbering.inTransit()) {
        _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, msgBody);
        numbering.markReported();
    }
}

void CommClientConnectionEx::_sendAcknowledgement()
{
    CommMsgBody body;
    _composeIds(body);
    numbering.composeAcknowledgement(body, thisId);
    _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, body);
    numbering.markReported();
}

void CommClientConnectionEx::_processUserMessage(CommMsgParser& parser)
{
    PASSERT(guard);
    PASSERT(pool);
    const CommExtendedNumbering::Header h = CommExtendedNumbering::parseHeader(parser);
    if (!numbering.accepts(h, thisId)) {
        PLog("CommClientConnectionEx::_processUserMessage: thisId=%X, receivedClientId=%X,serverId=%X, "
             "receivedServerId=%X, currentNumber=%u, receivedNumber=%u, receivedServerNumber_=%u,"
             "receivedClientNumber_=%u",
             thisId, h.receiverId, numbering.otherId(), h.senderId, numbering.currentNumber(),
             numbering.receivedNumber(), h.number, h.ackNumber);
        _processUserMessageError(extendedProtocolCode, "Incorrect parameters of extended protocol");
        return;
    }
    if (!numbering.receive(h))
        return;
    CommMsgBody user;
    guard->unwrapUserMsg(user, parser);
    const uint32_t msgId = parseUserMsgPrefix(user);
    _safeProcessMessage(msgId, user);
}

void CommClientConnectionEx::_processUserMessageError(int errCode, const char* errMsg)
{
    pool->_sendClientError(*this, errCode, errMsg);
    state = _StateConnClientFatalError;
    PLog("CommClientConnectionEx: _processUserMessageError: thisId=%X, %02X, %s", thisId, errCode, errMsg);
    _resetExtendedState();
    if (!_safeClosed(errCode, errMsg, nullptr))
        pool->_scheduleReconnect(*this);
}

void CommClientConnectionEx::_postWaitingRequests(uint32_t heldNumber)
{
    PASSERT(pool);
    if (state != _StateConnOk) {
        PLog("CommClientConnectionEx::_postWaitingRequests Message to disconnected logical connection - ignored, "
             "thisId=%X",
             thisId);
        return;
    }
    numbering.dropAcknowledged(heldNumber);
    if (numbering.keptCount() == 0) {
        _sendAcknowledgement();
        return;
    }
    numbering.resendKept(peerId, [this](CommMsgBody& again) { _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, again); });
}

bool CommClientConnectionEx::processTimer()
{
    PASSERT(pool);
    pool->_postTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, thisId, static_cast<int>(numbering.timerPeriod()));
    if (!numbering.inTransit()) {
        if (state == _StateConnOk) {
            if (numbering.isAcknowledgementDue())
                _sendAcknowledgement();
        }
        else
            PLog("CommClientConnectionEx: processTimer to disconnected logical connection - ignored");
        return true;
    }
    if (!numbering.transitExpired(tickMs()))
        return true;
    _resetExtendedState();
    return false;
}
