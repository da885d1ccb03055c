#include "rovazuz2a/commcligconn.h"

#include <exception>
#include <iterator>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commcallbackguard.h"
#include "rovazuz2a/commidseed.h"

namespace
{
constexpr const char* gconnName = "CommClientGConnection";
constexpr size_t requestIdSize = 4;
}

void CommClientGConnection::_ConnHandler::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    owner._onReply(msgId, body);
}

void CommClientGConnection::_ConnHandler::connected()
{
    owner._sendAll();
    commCallbackGuarded(gconnName, "connected", [&] { owner.connected(); });
}

void CommClientGConnection::_ConnHandler::qualityUpdated(uint8_t quality)
{
    commCallbackGuarded(gconnName, "qualityUpdated", [&] { owner.qualityUpdated(quality); });
}

bool CommClientGConnection::_ConnHandler::closed(int errCode, const char* errMsg, const CommMsgBody* errBody)
{
    bool result = true;
    // A callback that throws counts as "stay closed".
    commCallbackGuarded(gconnName, "closed", [&] { result = owner.closed(errCode, errMsg, errBody); });
    return result;
}

CommClientGConnection::CommClientGConnection(CommClientGuardFactory& guardFactory)
    : conn(*this, guardFactory), ids(commIdSeed())
{
}

CommClientGConnection::~CommClientGConnection()
{
    cancelAllRequests();
}

void CommClientGConnection::processGMessage(uint32_t, uint32_t, const CommMsgBody&, RequestCallback*) {}
void CommClientGConnection::connected() {}
void CommClientGConnection::qualityUpdated(uint8_t) {}

bool CommClientGConnection::closedOrDisconnected(int errCode, const char* errMsg)
{
    return conn.CommClientConnection::closedOrDisconnected(errCode, errMsg);
}

bool CommClientGConnection::closed(int errCode, const char* errMsg, const CommMsgBody*)
{
    return closedOrDisconnected(errCode, errMsg);
}

uint32_t CommClientGConnection::postRequest(uint32_t msgId, CommMsgBody& body, RequestCallback* callback)
{
    _Request& request = pending.emplace_back();
    request.msgId = msgId;
    request.body.moveFrom(body);
    request.callback = callback;
    request.self = std::prev(pending.end());
    if (callback)
        callback->addRef();
    const uint32_t requestId = ids.add(&request);
    write_u32_be(request.body._createPrefix(requestIdSize), requestId);
    // Before the application registers the connection the request simply waits for its connect.
    if (conn.isRegistered()) {
        CommMsgBody copy;
        copy.copyFrom(request.body);
        conn.post(msgId, copy);
    }
    return requestId;
}

void CommClientGConnection::cancelRequest(uint32_t requestId)
{
    _Request* request = requestId != 0 ? ids.find(requestId) : nullptr;
    PASSERT(request);
    _end(*request);
}

void CommClientGConnection::cancelAllRequests()
{
    while (!pending.empty())
        _end(pending.front());
}

uint32_t CommClientGConnection::requestIdAt(int position) const
{
    const CommMsgBody& body = _at(position).body;
    PASSERT(body._size() >= requestIdSize);
    return read_u32_be(body._readPtr());
}

void CommClientGConnection::requestBodyAt(int position, CommMsgBody& out) const
{
    const CommMsgBody& body = _at(position).body;
    PASSERT(body._size() >= requestIdSize);
    out.copyFromSkip4(body);
}

const CommClientGConnection::_Request& CommClientGConnection::_at(int position) const
{
    PASSERT(position >= 0 && position < pendingCount());
    return *std::next(pending.begin(), position);
}

void CommClientGConnection::_sendAll()
{
    for (const _Request& request : pending) {
        CommMsgBody copy;
        copy.copyFrom(request.body);
        conn.post(request.msgId, copy);
    }
}

void CommClientGConnection::_end(_Request& request)
{
    ids.remove(read_u32_be(request.body._readPtr()));
    RequestCallback* callback = request.callback;
    pending.erase(request.self);
    if (callback)
        callback->release();
}

void CommClientGConnection::_onReply(uint32_t msgId, const CommMsgBody& body)
{
    uint32_t requestId;
    CommMsgParser(body).parseUINT32(requestId);
    _Request* request = nullptr;
    if (requestId != 0) {
        request = ids.find(requestId);
        if (!request) {
            PLog("CommClientGConnection: unexpected msg with requestId=%08X (msgId=%08X) - ignored", requestId, msgId);
            return;
        }
    }
    CommMsgBody reply;
    reply.copyFromSkip4(body);
    RequestCallback* callback = request ? request->callback : nullptr;
    // The handler may cancel this request or all of them: its callback must outlive the call.
    if (callback)
        callback->addRef();
    try {
        processGMessage(requestId, msgId, reply, callback);
    } catch (const PError& e) {
        PLog("CommClientGConnection: exception in processGMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.message());
    } catch (const std::exception& e) {
        PLog("CommClientGConnection: STD exception in processGMessage (msgId=%d=0x%X) caught: %s", msgId, msgId,
             e.what());
    } catch (...) {
        PLog("CommClientGConnection: unknown exception in processGMessage (msgId=%d=0x%X) caught", msgId, msgId);
    }
    if (request && ids.find(requestId) == request)
        _end(*request);
    if (callback)
        callback->release();
}
