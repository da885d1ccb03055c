#include "rovazuz2a/commguard.h"

#include <cstring>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"

namespace {

void appendToBlock(const CommMsgBody& in, PBlock& out)
{
    if (in._size())
        memcpy(out._realloc(in._size()), in._readPtr(), in._size());
}

void appendToBody(const uint8_t* p, size_t n, CommMsgBody& out)
{
    if (n)
        memcpy(out._append(n), p, n);
}

} // namespace

void commGuardWipe(PString& s)
{
    if (s.p)
        OPENSSL_cleanse(s.p, s.reserved);
    s.clear();
}

void commGuardWipe(CommMsgBody& body)
{
    if (!body._isShared() && body._getBuf().size())
        OPENSSL_cleanse(const_cast<uint8_t*>(body._getBuf().ptr()), body._getBuf().size());
    body.clear();
}

bool CommClientGuard::processAddResponse(CommMsgBody&, CommMsgParser&)
{
    PLog("%s: intermediate response to a guard of one round trip - refused", name);
    return false;
}

void CommClientGuard::encryptBlock(const CommMsgBody& in, PBlock& out)
{
    appendToBlock(in, out);
}

void CommClientGuard::decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out)
{
    appendToBody(p, n, out);
}

void commGuardWrapPlain(CommMsgBody& out, const CommMsgBody& in)
{
    out.composePBlock(in._readPtr(), in._size());
}

void commGuardUnwrapPlain(CommMsgBody& out, CommMsgParser& parser)
{
    const uint8_t* p;
    size_t n;
    parser._parseVarBlock(p, n);
    out.clear();
    appendToBody(p, n, out);
}

bool CommServerGuard::processAuthResult(uint16_t, const char*, const CommMsgBody*)
{
    PASSERT(0);
    return false;
}

void CommServerGuard::sendAuthResult(uint16_t, const char*, const CommMsgBody*)
{
    PASSERT(0);
}

bool CommServerGuard::checkUserAuth(const CommMsgBody&)
{
    return true;
}

void CommServerGuard::encryptBlock(const CommMsgBody& in, PBlock& out)
{
    appendToBlock(in, out);
}

void CommServerGuard::decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out)
{
    appendToBody(p, n, out);
}

_CommServerGuardConnection& CommServerGuard::authenticatingConnection() const
{
    PASSERT(conn && conn->isAuthenticating());
    return *conn;
}

void CommServerGuard::postRefusal(uint16_t errCode, const char* errText, const CommMsgBody* errBody)
{
    _CommServerGuardConnection& c = authenticatingConnection();
    CommMsgBody msg;
    msg.composeUINT32(c.peerId()).composeUINT32(c.thisId()).composeUINT16(errCode).composeString(errText ? errText : "");
    if (errBody)
        msg.composeMsgBody(*errBody);
    c.postGuardMsg(_COMM_MSGTYPE_CONNECT_SERVER_FATALERROR, msg);
    c.guardRefused();
}

void CommServerGuard::postAddResponse(const CommMsgBody& body)
{
    _CommServerGuardConnection& c = authenticatingConnection();
    CommMsgBody msg;
    msg.composeUINT32(c.peerId()).composeUINT32(c.thisId()).composeUINT32(c.sessionId()).appendContent(body);
    c.postGuardMsg(_COMM_MSGTYPE_CONNECT_GUARD_ADD_RESPONSE, msg);
}

void CommServerGuard::postGranted(const CommMsgBody& grantBody, const CommMsgBody* extra)
{
    _CommServerGuardConnection& c = authenticatingConnection();
    CommMsgBody msg;
    msg.composeUINT32(c.peerId()).composeUINT32(c.thisId()).composeUINT32(c.sessionId()).composeBYTE(c.priority());
    if (c.isExtended())
        msg.composeUINT32(c.thisId()).composeUINT32(c.extendedClientId());
    msg.appendContent(grantBody);
    if (extra)
        msg.composeMsgBody(*extra);
    c.postGuardMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, msg);
    c.guardGranted();
}
