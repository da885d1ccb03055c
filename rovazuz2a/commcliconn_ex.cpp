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

// Message numbers wrap: a is after b when the signed difference is positive.
int32_t numberDiff(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

uint32_t tickMs()
{
    return static_cast<uint32_t>(PClock::monotonicUsec() / 1000);
}
} // namespace

CommClientConnectionEx::CommClientConnectionEx(CommClientGuardFactory& guardFactory_)
    : CommClientConnection(guardFactory_, 1)
{
}

CommClientConnectionEx::~CommClientConnectionEx()
{
    // Freed before the base class takes a still registered connection out of its pool.
    waiting.clear();
}

void CommClientConnectionEx::_resetExtendedState()
{
    waiting.clear();
    transitStart = 0;
    inTransit = false;
    currentNumber = receivedNumber = reportedNumber = serverId = 0;
}

void CommClientConnectionEx::_startTransit()
{
    inTransit = true;
    state = _StateConnPeerAssigned;
    transitStart = tickMs();
}

void CommClientConnectionEx::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool);
    if (state != _StateConnOk && !inTransit) {
        PLog("CommClientConnectionEx: Message to disconnected logical connection - ignored");
        return;
    }
    PASSERT(guard);
    composeUserMsgPrefix(body, msgId);
    ++currentNumber;
    CommMsgBody msgBody;
    _composeIds(msgBody);
    msgBody.composeUINT32(thisId).composeUINT32(serverId).composeUINT32(currentNumber).composeUINT32(receivedNumber);
    msgBody.composeBYTE(1);
    guard->wrapUserMsg(msgBody, body);
    body.clear();
    waiting.push_back(_Waiting{currentNumber, CommMsgBody()});
    waiting.back().msg.copyFrom(msgBody);
    if (!inTransit) {
        _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, msgBody);
        reportedNumber = receivedNumber;
    }
}

void CommClientConnectionEx::_dropAcknowledged(uint32_t heldNumber)
{
    while (!waiting.empty() && numberDiff(waiting.front().number, heldNumber) <= 0)
        waiting.pop_front();
}

void CommClientConnectionEx::_sendAcknowledgement()
{
    CommMsgBody body;
    _composeIds(body);
    body.composeUINT32(thisId).composeUINT32(serverId).composeUINT32(currentNumber).composeUINT32(receivedNumber);
    body.composeBYTE(0);
    _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, body);
    reportedNumber = receivedNumber;
}

void CommClientConnectionEx::_processUserMessage(CommMsgParser& parser)
{
    PASSERT(guard);
    PASSERT(pool);
    uint32_t receivedServerId;
    uint32_t receivedClientId;
    uint32_t receivedServerNumber;
    uint32_t receivedClientNumber;
    uint8_t hasPayload;
    parser.parseUINT32(receivedServerId)
        .parseUINT32(receivedClientId)
        .parseUINT32(receivedServerNumber)
        .parseUINT32(receivedClientNumber)
        .parseBYTE(hasPayload);
    const bool accepted = receivedServerId == serverId && receivedClientId == thisId &&
                          numberDiff(receivedServerNumber, receivedNumber) < 2 &&
                          numberDiff(receivedClientNumber, currentNumber) <= 0;
    if (!accepted) {
        PLog("CommClientConnectionEx::_processUserMessage: thisId=%X, receivedClientId=%X,serverId=%X, "
             "receivedServerId=%X, currentNumber=%u, receivedNumber=%u, receivedServerNumber_=%u,"
             "receivedClientNumber_=%u",
             thisId, receivedClientId, serverId, receivedServerId, currentNumber, receivedNumber,
             receivedServerNumber, receivedClientNumber);
        _processUserMessageError(extendedProtocolCode, "Incorrect parameters of extended protocol");
        return;
    }
    _dropAcknowledged(receivedClientNumber);
    if (hasPayload == 0 || numberDiff(receivedServerNumber, receivedNumber) != 1)
        return;
    receivedNumber = receivedServerNumber;
    CommMsgBody user;
    guard->unwrapUserMsg(user, parser);
    const uint32_t msgId = parseUserMsgPrefix(user);
    _safeProcessMessage(msgId, user);
}

void CommClientConnectionEx::_processUserMessageError(int errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(peerId).composeUINT32(thisId).composeUINT16(static_cast<uint16_t>(errCode)).composeString(errMsg);
    _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, body);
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
    _dropAcknowledged(heldNumber);
    if (waiting.empty()) {
        _sendAcknowledgement();
        return;
    }
    for (const _Waiting& entry : waiting) {
        CommMsgBody again;
        again.copyFrom(entry.msg);
        uint8_t* p = const_cast<uint8_t*>(again._readPtr());
        write_u32_be(p, peerId);
        write_u32_be(p + receivedNumberOffset, receivedNumber);
        _postMsg(_COMM_MSGTYPE_CONNECT_CLIENT_USERMSG, again);
        reportedNumber = receivedNumber;
    }
}

bool CommClientConnectionEx::processTimer()
{
    PASSERT(pool);
    pool->_postTimer(_COMM_MSGTYPE_CLICONNPOOL_TIMER_CONNECTION_EX, thisId, static_cast<int>(timerPeriod));
    if (!inTransit) {
        if (state == _StateConnOk) {
            if (reportedNumber != receivedNumber)
                _sendAcknowledgement();
        }
        else
            PLog("CommClientConnectionEx: processTimer to disconnected logical connection - ignored");
        return true;
    }
    if (tickMs() - transitStart <= transitTimeout)
        return true;
    _resetExtendedState();
    return false;
}
