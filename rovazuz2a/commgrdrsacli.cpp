#include "rovazuz2a/commgrdrsacli.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardsecret.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commssldh.h"

namespace {

const int32_t rsaVersion = 2;
const bool aes256 = true;

} // namespace

CommClientRsaGuard::CommClientRsaGuard(const _CommClientPasswordCredentials& c, CommClientAuthCallback* callback_)
    : CommClientGuard(guardName), creds(c), callback(callback_), firstLogin(true), chains(aes256)
{
}

CommClientRsaGuard::CommClientRsaGuard(const _CommClientPasswordCredentials& c, CommClientAuthCallback* callback_,
                                       const _PBlock& key, const _PBlock& ticket_)
    : CommClientGuard(guardName), creds(c), callback(callback_), firstLogin(false), ticket(ticket_), chains(aes256)
{
    commGuardWipe(creds.password);
    chains.setKey(key.ptr(), key.size());
}

CommClientRsaGuard::~CommClientRsaGuard()
{
    commGuardWipe(ticket);
}

void CommClientRsaGuard::composeFirstRequest(CommMsgBody& msg)
{
    _CommClientGuardCredentials use(creds, callback, 0);
    msg.composeUINT32(static_cast<uint32_t>(rsaVersion)).composeString(use->user.c_str()).composeBOOL(firstLogin);
    if (!firstLogin)
        chains.composeSealed(msg, ticket.ptr(), ticket.size());
    msg.composeMsgBody(use->extra);
}

bool CommClientRsaGuard::processAddResponse(CommMsgBody& msg, CommMsgParser& parser)
{
    if (!firstLogin) // a reconnect is granted in one round trip
        return CommClientGuard::processAddResponse(msg, parser);
    _CommClientGuardCredentials use(creds, callback, _CommClientGuardCredentials::keepPassword);
    CommSSLDH dh;
    dh.parseParams(parser);
    const uint8_t* serverKey;
    size_t serverKeyLen;
    parser._parseVarBlock(serverKey, serverKeyLen);
    PBlock clientKey, material;
    dh.generateKeys(clientKey);
    dh.generateSecret(serverKey, serverKeyLen, material);
    PString digest;
    CommSSL::passwordDigestBase64(digest, use->password.c_str());
    memcpy(material._realloc(digest.length()), digest.c_str(), digest.length());
    commGuardWipe(digest);
    chains.setKey(material.ptr(), material.size());
    commGuardWipe(material);

    msg.composePBlock(clientKey);
    chains.composeSealed(msg, reinterpret_cast<const uint8_t*>(use->user.c_str()), use->user.length());
    return true;
}

bool CommClientRsaGuard::processGranted(CommMsgParser& parser)
{
    _CommClientGuardCredentials use(creds, callback, 0);
    return chains.checkGrant(parser, use->user, "CommClientRsaGuard");
}

CommClientRsaGuardFactory::~CommClientRsaGuardFactory()
{
    commGuardWipe(key);
    commGuardWipe(ticket);
}

void CommClientRsaGuardFactory::setAuth(const char* user, const char* password, const CommMsgBody* extra)
{
    login.set("CommClientRsaGuardFactory", user, password, "", extra);
}

void CommClientRsaGuardFactory::setAuthCallback(CommClientAuthCallback* callback_)
{
    login.setCallback(callback_);
}

void CommClientRsaGuardFactory::setServerAuthData(CommMsgParser& parser)
{
    commGuardWipe(ticket);
    commGuardParseServerAuthData(parser, "CommClientRsaGuardFactory", rsaVersion, key);
    parser.parsePBlockAny(ticket);
    if (!ticket.size()) {
        commGuardWipe(key); // no reconnect without a ticket
        throw PInternalError("CommClientRsaGuardFactory: empty ticket in the server's data");
    }
}

void CommClientRsaGuardFactory::resetAuth()
{
    login.reset("CommClientRsaGuardFactory");
    commGuardWipe(key);
    commGuardWipe(ticket);
}

std::unique_ptr<CommClientGuardAuth> CommClientRsaGuardFactory::createAuth()
{
    return login.createAuth<_CommClientRsaGuardAuth>();
}

void CommClientRsaGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    msg.composeString(CommClientRsaGuard::guardName);
}

std::unique_ptr<CommClientGuard> CommClientRsaGuardFactory::createGuard(const char*, CommClientGuardAuth* auth)
{
    auto& rsaAuth = _CommClientCallbackGuardAuth::checked<_CommClientRsaGuardAuth>(auth);
    if (!key.size())
        return std::make_unique<CommClientRsaGuard>(rsaAuth.creds, rsaAuth.callback);
    return std::make_unique<CommClientRsaGuard>(rsaAuth.creds, rsaAuth.callback, key, ticket);
}
