#include "rovazuz2a/commgrdaesencryptedcli.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardsecret.h"

namespace {

const int32_t aesVersion = 1;
const bool aes256 = false;

} // namespace

CommClientAesEncryptedGuard::CommClientAesEncryptedGuard(const _CommClientPasswordCredentials& c,
                                                         CommClientAuthCallback* callback_, const _PBlock& key)
    : CommClientGuard(guardName), creds(c), callback(callback_), chains(aes256)
{
    chains.setKey(key.ptr(), key.size());
}

void CommClientAesEncryptedGuard::composeFirstRequest(CommMsgBody& msg)
{
    _CommClientGuardCredentials use(creds, callback, 0);
    msg.composeUINT32(aesVersion).composeString(use->user.c_str());
    chains.composeSealed(msg, reinterpret_cast<const uint8_t*>(use->user.c_str()), use->user.length());
    msg.composeMsgBody(use->extra);
}

bool CommClientAesEncryptedGuard::processGranted(CommMsgParser& parser)
{
    // The credentials are asked for only once the block is read and open.
    PBlock plain;
    bool opened = chains.openGrant(parser, plain, "CommClientAesEncryptedGuard");
    _CommClientGuardCredentials use(creds, callback, 0);
    bool same = opened && _CommClientGuardAesChains::isUser(plain, use->user);
    commGuardWipe(plain);
    return same;
}

CommClientAesEncryptedGuardFactory::~CommClientAesEncryptedGuardFactory()
{
    commGuardWipe(key);
}

void CommClientAesEncryptedGuardFactory::setAuth(const char* user, const CommMsgBody* extra)
{
    PASSERT(!callback);
    PLog("_CommClientAesEncryptedGuardAuth::setAuth( '%s', '*' )", user);
    creds.set(user, "", "", extra);
}

void CommClientAesEncryptedGuardFactory::setAuthCallback(CommClientAuthCallback* callback_)
{
    creds.wipe();
    callback = callback_;
}

void CommClientAesEncryptedGuardFactory::setServerAuthData(CommMsgParser& parser)
{
    commGuardParseServerAuthData(parser, "CommClientAesEncryptedGuardFactory", aesVersion, key);
}

void CommClientAesEncryptedGuardFactory::resetAuth()
{
    PLog("CommClientAesEncryptedGuardFactory::resetAuth()");
    creds.wipe();
    callback = nullptr;
    commGuardWipe(key);
}

std::unique_ptr<CommClientGuardAuth> CommClientAesEncryptedGuardFactory::createAuth()
{
    if (callback)
        return std::make_unique<_CommClientAesEncryptedGuardAuth>(_CommClientPasswordCredentials(), callback);
    PASSERT(!creds.user.isEmpty());
    return std::make_unique<_CommClientAesEncryptedGuardAuth>(creds, nullptr);
}

void CommClientAesEncryptedGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    msg.composeString(CommClientAesEncryptedGuard::guardName);
}

std::unique_ptr<CommClientGuard> CommClientAesEncryptedGuardFactory::createGuard(const char*,
                                                                                 CommClientGuardAuth* auth)
{
    auto* aesAuth = dynamic_cast<_CommClientAesEncryptedGuardAuth*>(auth);
    PASSERT(aesAuth);
    PASSERT(aesAuth->callback || !aesAuth->creds.user.isEmpty());
    if (!key.size()) {
        PLog("CommClientAesEncryptedGuardFactory: no key from the server - guard not served");
        return nullptr;
    }
    return std::make_unique<CommClientAesEncryptedGuard>(aesAuth->creds, aesAuth->callback, key);
}
