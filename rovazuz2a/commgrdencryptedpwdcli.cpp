#include "rovazuz2a/commgrdencryptedpwdcli.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardsecret.h"

namespace {

const uint32_t requestVersion = 1;
const int32_t encryptionClientVersion = 2;
const char* const guardNames[] = {CommClientEncryptedPwdGuard::guardName, CommClientEncryptedPwdGuard::guardNameNoSid};

bool isName(const char* name, const char* expected)
{
    return name && strcmp(name, expected) == 0;
}

} // namespace

CommClientEncryptedPwdGuard::CommClientEncryptedPwdGuard(bool withSid_, const _CommClientPasswordCredentials& c,
                                                         CommClientAuthCallback* callback_)
    : CommClientGuard(guardName), withSid(withSid_), creds(c), callback(callback_),
      encryption(encryptionClientVersion)
{
}

void CommClientEncryptedPwdGuard::composeFirstRequest(CommMsgBody& msg)
{
    msg.composeUINT32(requestVersion);
    encryption.composeKeyRequest(msg);
}

void CommClientEncryptedPwdGuard::composeProtected(CommMsgBody& msg, const PString& s)
{
    PBlock sealed;
    encryption.encryptBytes(reinterpret_cast<const uint8_t*>(s.c_str()), s.length(), sealed);
    msg.composePBlock(sealed);
}

bool CommClientEncryptedPwdGuard::processAddResponse(CommMsgBody& msg, CommMsgParser& parser)
{
    _CommClientGuardCredentials use(creds, callback,
                                    _CommClientGuardCredentials::keepPassword | _CommClientGuardCredentials::keepSid);
    encryption.processKeyResponse(parser);
    msg.composeString(use->user.c_str());
    composeProtected(msg, use->user);
    composeProtected(msg, use->password);
    if (withSid)
        composeProtected(msg, use->sid);
    msg.composeMsgBody(use->extra);
    return true;
}

bool CommClientEncryptedPwdGuard::processGranted(CommMsgParser& parser)
{
    const uint8_t* p;
    size_t n;
    parser._parseVarBlock(p, n);
    if (!encryption.hasSessionKey()) {
        PLog("CommClientEncryptedPwdGuard: grant before the key agreement - refused");
        return false;
    }
    PBlock restored;
    encryption.decryptBytes(p, n, restored);
    _CommClientGuardCredentials use(creds, callback, 0);
    bool same = restored.size() == use->user.length() &&
                (restored.size() == 0 || memcmp(restored.ptr(), use->user.c_str(), restored.size()) == 0);
    commGuardWipe(restored);
    return same;
}

void CommClientEncryptedPwdGuard::composeGuardNames(CommMsgBody& msg) const
{
    for (const char* name : guardNames)
        msg.composeString(name);
}

void CommClientEncryptedPwdGuardFactory::setAuth(const char* user, const char* password, const char* sid,
                                                 const CommMsgBody* extra)
{
    login.set("CommClientEncryptedPwdGuardFactory", user, password, sid, extra);
}

void CommClientEncryptedPwdGuardFactory::setAuthCallback(CommClientAuthCallback* callback_)
{
    login.setCallback(callback_);
}

void CommClientEncryptedPwdGuardFactory::resetAuth()
{
    login.reset("CommClientEncryptedPwdGuardFactory");
}

std::unique_ptr<CommClientGuardAuth> CommClientEncryptedPwdGuardFactory::createAuth()
{
    return login.createAuth<_CommClientPlainTextPasswordSidGuardAuth>();
}

void CommClientEncryptedPwdGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    for (const char* name : guardNames)
        msg.composeString(name);
}

std::unique_ptr<CommClientGuard> CommClientEncryptedPwdGuardFactory::createGuard(const char* name,
                                                                                 CommClientGuardAuth* auth)
{
    bool withSid = isName(name, CommClientEncryptedPwdGuard::guardName);
    if (!withSid && !isName(name, CommClientEncryptedPwdGuard::guardNameNoSid))
        return nullptr;
    auto& sidAuth = _CommClientCallbackGuardAuth::checked<_CommClientPlainTextPasswordSidGuardAuth>(auth);
    return std::make_unique<CommClientEncryptedPwdGuard>(withSid, sidAuth.creds, sidAuth.callback);
}
