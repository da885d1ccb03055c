#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
// Sequence numbers wrap: they are compared by their difference as a signed value.
int32_t numberDiff(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b);
}

constexpr size_t peerIdOffset = 0;
} // namespace

CommServerConnectionEx::CommServerConnectionEx() : CommServerConnection(1)
{
}

CommServerConnectionEx::~CommServerConnectionEx()
{
    resendQueue.clear();
}

void CommServerConnectionEx::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool && guard);
    if (state != _StateConnected && !transitDisconnected) {
        PLog("CommServerConnectionPool: Message to disconnected logical connection - ignored, thisId=%X", thisId_);
        return;
    }
    composeUserMsgPrefix(body, msgId);
    ++currentNumber;
    CommMsgBody msg;
    _composeIds(msg);
    msg.composeUINT32(thisId_).composeUINT32(clientId).composeUINT32(currentNumber).composeUINT32(receivedNumber);
    msg.composeBYTE(1);
    guard->composeUserMessage(msg, body);
    body.clear();
    _Resend entry{currentNumber, CommMsgBody()};
    entry.message.copyFrom(msg);
    resendQueue.push_back(std::move(entry));
    if (!transitDisconnected) {
        _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg);
        lastAckSent = receivedNumber;
    }
}

bool CommServerConnectionEx::_processUserMessage(CommMsgParser& parser)
{
    PASSERT(guard && pool);
    uint32_t msgClientId, serverId, clientNumber, ackNumber;
    uint8_t hasPayload;
    parser.parseUINT32(msgClientId).parseUINT32(serverId).parseUINT32(clientNumber).parseUINT32(ackNumber);
    parser.parseBYTE(hasPayload);
    if (serverId != thisId_ || msgClientId != clientId || numberDiff(clientNumber, receivedNumber) > 1 ||
        numberDiff(ackNumber, currentNumber) > 0) {
        PLog("CommServerConnectionEx::_processUserMessage: thisId=%X, receivedServerId=%X,clientId=%X, "
             "receivedClientId=%X, currentNumber=%u, receivedNumber=%u, currentClientNumber_=%u,"
             "receivedServerNumber_=%u",
             thisId_, serverId, clientId, msgClientId, currentNumber, receivedNumber, clientNumber, ackNumber);
        _processErrors(18, "Incorrect parameters of extended protocol");
        return false;
    }
    while (!resendQueue.empty() && numberDiff(resendQueue.front().number, ackNumber) < 1)
        resendQueue.pop_front();
    if (hasPayload == 0 || numberDiff(clientNumber, receivedNumber) != 1)
        return true;
    receivedNumber = clientNumber;
    CommMsgBody body;
    guard->parseUserMessage(body, parser);
    const uint32_t msgId = parseUserMsgPrefix(body);
    _safeProcessMessage(msgId, body);
    return true;
}

void CommServerConnectionEx::_processErrors(uint16_t errCode, const char* errMsg)
{
    CommMsgBody body;
    body.composeUINT32(peerId_).composeUINT32(thisId_).composeUINT16(errCode).composeString(errMsg);
    _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_ERROR, priority_, body);
    state = _StateProtocolError;
    PLog("CommServerConnectionEx: _processErrors: thisId=%X, %02X, %s", thisId_, errCode, errMsg);
    _safeClosedOrDisconnected(errCode, errMsg);
}

void CommServerConnectionEx::_sendAcknowledgement()
{
    CommMsgBody msg;
    _composeIds(msg);
    msg.composeUINT32(thisId_).composeUINT32(clientId).composeUINT32(currentNumber).composeUINT32(receivedNumber);
    msg.composeBYTE(0);
    _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg);
    lastAckSent = receivedNumber;
}

void CommServerConnectionEx::_armTimer()
{
    CommMsgBody body;
    body.composeUINT32(thisId_);
    _CommMsg msg(_COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX, 0, body);
    pool->_postTimer(msg, static_cast<int>(timerPeriod));
}

bool CommServerConnectionEx::processTimer()
{
    PASSERT(pool);
    if (transitDisconnected) {
        if (CommServerConnectionPool::tickCount() - transitStart > transitTimeout) {
            _clearExtendedState();
            return false;
        }
    } else if (state == _StateConnected) {
        if (lastAckSent != receivedNumber)
            _sendAcknowledgement();
    } else {
        PLog("CommServerConnectionEx: processTimer to disconnected logical connection - ignored,thisId=%X", thisId_);
    }
    _armTimer();
    return true;
}

void CommServerConnectionEx::_startTransit()
{
    transitDisconnected = true;
    transitStart = CommServerConnectionPool::tickCount();
}

void CommServerConnectionEx::_resendUnacknowledged()
{
    PASSERT(pool);
    if (state != _StateConnected) {
        PLog("CommServerConnectionPool: Message to disconnected logical connection - ignored, thisId=%X", thisId_);
        return;
    }
    for (const _Resend& entry : resendQueue) {
        CommMsgBody msg;
        msg.copyFrom(entry.message);
        msg.patchUINT32(msg._getOffset() + peerIdOffset, peerId_);
        msg.patchUINT32(msg._getOffset() + receivedNumberOffset, receivedNumber);
        _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg);
        lastAckSent = receivedNumber;
    }
}

void CommServerConnectionEx::_clearExtendedState()
{
    resendQueue.clear();
    currentNumber = receivedNumber = clientId = lastAckSent = transitStart = 0;
    transitDisconnected = false;
}
