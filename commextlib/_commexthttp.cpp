#include "commextlib/_commexthttp.h"

#include <exception>

#include "commextlib/_commextthreadcomm.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commqueue.h"

void CommExtHttpConnection::_safeProcessMessageFromThread(CommExtHttpInstance& instance, CommExtHttpConnection& conn,
                                                          uint32_t msgId, CommMsgBody& body)
{
    // The connection may be deleted by its own callback.
    const std::shared_ptr<_CommExtConnShare> share = conn.share;
    try {
        switch (msgId) {
        case CommExtHttpInstance::msgConnected:
            conn.connected();
            break;
        case CommExtHttpInstance::msgClosed: {
            CommMsgParser parser(body);
            int32_t code = 0;
            const char* text = nullptr;
            parser.parseINT32(code).parseString(text);
            conn.closed(code, text);
            if (instance.isServer() && share->conn) {
                instance._removeConnection(conn.connId);
                delete &conn;
            }
            break;
        }
        case CommExtHttpInstance::msgReceived:
            conn.processMessage();
            break;
        case CommExtHttpInstance::msgWritten:
            conn.requestState = requestWritten;
            conn.written();
            break;
        default:
            PLog("Unknown msgId CommExtHttpConnection::_safeProcessMessageFromThread( %02X )", msgId);
            break;
        }
    } catch (const PError& e) {
        PLog("PError caught/ignored in CommExtHttpConnection::_safeProcessMessageFromThread( %02X ): %s", msgId,
             e.message());
    } catch (const std::exception& e) {
        PLog("STD exception caught/ignored in CommExtHttpConnection::_safeProcessMessageFromThread( %02X ): %s",
             msgId, e.what());
    } catch (...) {
        PLog("... caught/ignored in CommExtHttpConnection::_safeProcessMessageFromThread( %02X )", msgId);
    }
    // The thread reads on only once the application is done with the stored message.
    if (msgId == CommExtHttpInstance::msgReceived && share->conn)
        instance._postMessageHandled(conn);
}

CommExtHttpInstance::CommExtHttpInstance(_CommInterface& inter_, bool server) : CommExtThreadManager(server), inter(inter_)
{
}

CommExtHttpInstance::~CommExtHttpInstance()
{
    // The threads report through this object's slots: they end before it goes.
    _endThreads();
}

uint32_t CommExtHttpInstance::addConnection(CommExtHttpConnection& conn)
{
    if (_allFinished())
        start();
    PASSERT(conn.connId == 0);
    return _registerConnection(conn);
}

bool CommExtHttpInstance::_processMessage(_CommMsg& msg)
{
    if (msg.type != msgType())
        return false;
    const uint32_t connId = msg.recvId;
    const uint32_t msgId = msg.sendId;
    if (_CommExtPhysConnection* conn = _findConnection(connId))
        CommExtHttpConnection::_safeProcessMessageFromThread(*this, static_cast<CommExtHttpConnection&>(*conn), msgId,
                                                             msg.body);
    else
        PLog("CommExtHttpInstance::_processMessage: message %d to connId %08X: connection not found", msgId, connId);
    return true;
}

void CommExtHttpInstance::_postEvent(uint32_t connId, uint32_t msgId, int32_t errCode, const char* errText)
{
    _CommMsg msg(msgType(), appMsgPriority);
    msg.recvId = connId;
    msg.sendId = msgId;
    if (msgId == msgClosed)
        msg.body.composeINT32(errCode).composeString(errText);
    inter.postToApplication(msg);
}

_CommExtManagableThread* CommExtHttpClientInstance::createThread(int threadIndex)
{
    return new _CommExtThreadComm<CommExtHttpClientConnection, CommHttpResponse>(*this, threadIndex, limits);
}

_CommExtManagableThread* CommExtHttpServerInstance::createThread(int threadIndex)
{
    return new _CommExtThreadComm<CommExtHttpServerConnection, CommHttpServerRequest>(*this, threadIndex, limits);
}
