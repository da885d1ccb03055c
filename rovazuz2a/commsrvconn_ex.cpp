#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commusermsgprefix.h"

CommServerConnectionEx::CommServerConnectionEx() : CommServerConnection(1)
{
}

CommServerConnectionEx::~CommServerConnectionEx() = default;

void CommServerConnectionEx::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(pool && guard);
    if (state != _StateConnected && !numbering.inTransit()) {
        PLog("CommServerConnectionPool: Message to disconnected logical connection - ignored, thisId=%X", thisId_);
        return;
    }
    composeUserMsgPrefix(body, msgId);
    CommMsgBody msg;
    _composeIds(msg);
    numbering.composeNumbered(msg, thisId_);
    guard->composeUserMessage(msg, body);
    body.clear();
    numbering.keep(msg);
    if (!numbering.inTransit()) {
        _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg);
        numbering.markReported();
    }
}

bool CommServerConnectionEx::_processUserMessage(CommMsgParser& parser)
{
    PASSERT(guard && pool);
    const CommExtendedNumbering::Header h = CommExtendedNumbering::parseHeader(parser);
    if (!numbering.accepts(h, thisId_)) {
        PLog("CommServerConnectionEx::_processUserMessage: thisId=%X, receivedServerId=%X,clientId=%X, "
             "receivedClientId=%X, currentNumber=%u, receivedNumber=%u, currentClientNumber_=%u,"
             "receivedServerNumber_=%u",
             thisId_, h.receiverId, numbering.otherId(), h.senderId, numbering.currentNumber(),
             numbering.receivedNumber(), h.number, h.ackNumber);
        _processErrors(18, "Incorrect parameters of extended protocol");
        return false;
    }
    if (!numbering.receive(h))
        return true;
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
    numbering.composeAcknowledgement(msg, thisId_);
    _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg);
    numbering.markReported();
}

void CommServerConnectionEx::_armTimer()
{
    CommMsgBody body;
    body.composeUINT32(thisId_);
    _CommMsg msg(_COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX, 0, body);
    pool->_postTimer(msg, static_cast<int>(numbering.timerPeriod()));
}

bool CommServerConnectionEx::processTimer()
{
    PASSERT(pool);
    if (numbering.inTransit()) {
        if (numbering.transitExpired(CommServerConnectionPool::tickCount())) {
            _clearExtendedState();
            return false;
        }
    } else if (state == _StateConnected) {
        if (numbering.isAcknowledgementDue())
            _sendAcknowledgement();
    } else {
        PLog("CommServerConnectionEx: processTimer to disconnected logical connection - ignored,thisId=%X", thisId_);
    }
    _armTimer();
    return true;
}

void CommServerConnectionEx::_startTransit()
{
    numbering.startTransit(CommServerConnectionPool::tickCount());
}

void CommServerConnectionEx::_resendUnacknowledged()
{
    PASSERT(pool);
    if (state != _StateConnected) {
        PLog("CommServerConnectionPool: Message to disconnected logical connection - ignored, thisId=%X", thisId_);
        return;
    }
    numbering.resendKept(peerId_,
                         [this](CommMsgBody& msg) { _postMsg(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, priority_, msg); });
}

void CommServerConnectionEx::_clearExtendedState()
{
    numbering.reset();
}
