#include "rovazuz2a/commgrdtokencli.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardsecret.h"

namespace {

const int32_t tokenVersion = 2;
const int32_t encryptionClientVersion = 2;
const char* const factoryClass = "CommClientTokenGuardFactory";

} // namespace

CommClientTokenGuard::CommClientTokenGuard(const _CommClientPasswordCredentials& creds_, const _PBlock& token_,
                                           CommClientAuthCallback* callback_)
    : CommClientGuard(guardName), creds(creds_), token(token_), callback(callback_),
      encryption(encryptionClientVersion)
{
}

CommClientTokenGuard::~CommClientTokenGuard()
{
    commGuardWipe(token);
}

void CommClientTokenGuard::composeFirstRequest(CommMsgBody& msg)
{
    _CommClientGuardCredentials use(creds, callback, 0);
    msg.composeINT32(tokenVersion).composeString(use->user.c_str()).composePBlock(token).composeMsgBody(use->extra);
    encryption.composeKeyRequest(msg);
}

bool CommClientTokenGuard::processGranted(CommMsgParser& parser)
{
    if (!parser.parseEnded())
        encryption.processKeyResponse(parser);
    return true;
}

void CommClientTokenGuard::encryptBlock(const CommMsgBody& in, PBlock& out)
{
    if (hasSessionKey())
        encryption.encryptBlock(in, out);
    else
        CommClientGuard::encryptBlock(in, out);
}

void CommClientTokenGuard::decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out)
{
    if (hasSessionKey())
        encryption.decryptBlock(p, n, out);
    else
        CommClientGuard::decryptBlock(p, n, out);
}

CommClientTokenGuardFactory::~CommClientTokenGuardFactory()
{
    commGuardWipe(token);
}

void CommClientTokenGuardFactory::setAuth(const char* user, const CommMsgBody* extra)
{
    PASSERT(!callback);
    PLog("CommClientTokenGuardFactory::setAuth( '%s', '*' )", user);
    creds.set(user, "", "", extra);
}

void CommClientTokenGuardFactory::setAuthCallback(CommClientAuthCallback* callback_)
{
    callback = callback_;
    creds.wipe();
}

void CommClientTokenGuardFactory::setServerAuthData(CommMsgParser& parser)
{
    commGuardParseServerAuthData(parser, factoryClass, tokenVersion, token);
}

void CommClientTokenGuardFactory::resetAuth()
{
    PLog("CommClientTokenGuardFactory::resetAuth()");
    commGuardWipe(creds.user);
    commGuardWipe(token);
    callback = nullptr;
}

std::unique_ptr<CommClientGuardAuth> CommClientTokenGuardFactory::createAuth()
{
    if (callback)
        return std::make_unique<_CommClientTokenGuardAuth>(_CommClientPasswordCredentials(), callback);
    PASSERT(!creds.user.isEmpty());
    return std::make_unique<_CommClientTokenGuardAuth>(creds, nullptr);
}

void CommClientTokenGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    const char* name = CommClientTokenGuard::guardName;
    offerNames(msg, &name, 1);
}

std::unique_ptr<CommClientGuard> CommClientTokenGuardFactory::createGuard(const char* name, CommClientGuardAuth* auth)
{
    if (!name || strcmp(name, CommClientTokenGuard::guardName) != 0)
        return nullptr;
    auto* tokenAuth = dynamic_cast<_CommClientTokenGuardAuth*>(auth);
    PASSERT(tokenAuth);
    PASSERT(tokenAuth->callback || !tokenAuth->creds.user.isEmpty());
    if (!servesOnThisLink(factoryClass))
        return nullptr;
    return std::make_unique<CommClientTokenGuard>(tokenAuth->creds, token, tokenAuth->callback);
}
