#include "rovazuz2a/commguardpwd.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"

namespace {

bool isName(const char* name, const char* expected)
{
    return name && strcmp(name, expected) == 0;
}

const char* const sidFactoryNames[] = {CommClientPlainTextPasswordSidGuard::guardName,
                                       CommClientPlainTextPasswordGuard::guardName};

} // namespace

void _CommClientPasswordCredentials::copyFrom(const _CommClientPasswordCredentials& other)
{
    wipe();
    user = other.user;
    password = other.password;
    sid = other.sid;
    extra.copyFrom(other.extra);
}

void _CommClientPasswordCredentials::set(const char* user_, const char* password_, const char* sid_,
                                         const CommMsgBody* extra_)
{
    wipe();
    user = user_;
    password = password_;
    sid = sid_;
    if (extra_)
        extra.copyFrom(*extra_);
}

void _CommClientPasswordCredentials::wipe()
{
    commGuardWipe(user);
    commGuardWipe(password);
    commGuardWipe(sid);
    commGuardWipe(extra);
}

void _CommClientPasswordCredentials::compose(CommMsgBody& msg, bool withSid) const
{
    msg.composeString(user.c_str()).composeString(password.c_str());
    if (withSid)
        msg.composeString(sid.c_str());
    msg.composeMsgBody(extra);
}

void _CommClientFactoryLogin::set(const char* factoryName, const char* user, const char* password, const char* sid,
                                  const CommMsgBody* extra)
{
    PASSERT(!callback);
    PLog("%s::setAuth( '%s', '*' )", factoryName, user);
    creds.set(user, password, sid, extra);
    authSet = true;
}

void _CommClientFactoryLogin::setCallback(CommClientAuthCallback* callback_)
{
    creds.wipe();
    callback = callback_;
    authSet = true;
}

void _CommClientFactoryLogin::reset(const char* factoryName)
{
    PLog("%s::resetAuth()", factoryName);
    creds.wipe();
    authSet = false;
}

void _CommClientClearPasswordGuardFactory::offerNames(CommMsgBody& msg, const char* const* names, size_t count) const
{
    if (!linkEncrypted)
        return;
    for (size_t i = 0; i < count; ++i)
        msg.composeString(names[i]);
}

bool _CommClientClearPasswordGuardFactory::servesOnThisLink(const char* factoryName) const
{
    if (!linkEncrypted)
        PLog("%s: clear-text password refused on a link that is not encrypted", factoryName);
    return linkEncrypted;
}

CommClientPlainTextPasswordGuardFactory::CommClientPlainTextPasswordGuardFactory(const char* user,
                                                                                 const char* password)
{
    creds.set(user, password, "", nullptr);
}

void CommClientPlainTextPasswordGuardFactory::setAuth(const char* user, const char* password, const CommMsgBody* extra)
{
    PLog("%s::setAuth( '%s', '*' )", factoryName(), user);
    creds.set(user, password, "", extra);
    authSet = true;
}

void CommClientPlainTextPasswordGuardFactory::resetAuth()
{
    PLog("%s::resetAuth()", factoryName());
    commGuardWipe(creds.user);
    commGuardWipe(creds.password);
    authSet = false;
}

std::unique_ptr<CommClientGuardAuth> CommClientPlainTextPasswordGuardFactory::createAuth()
{
    PASSERT(!creds.user.isEmpty());
    return newAuth(creds);
}

std::unique_ptr<CommClientGuardAuth> CommClientPlainTextPasswordGuardFactory::newAuth(
    const _CommClientPasswordCredentials& c) const
{
    return std::make_unique<_CommClientPlainTextPasswordGuardAuth>(c);
}

std::unique_ptr<CommClientGuardAuth> CommClientFtpPasswordGuardFactory::newAuth(
    const _CommClientPasswordCredentials& c) const
{
    return std::make_unique<_CommClientFtpPasswordGuardAuth>(c);
}

void CommClientPlainTextPasswordGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    const char* name = servedName();
    offerNames(msg, &name, 1);
}

std::unique_ptr<CommClientGuard> CommClientPlainTextPasswordGuardFactory::createGuard(const char* name,
                                                                                      CommClientGuardAuth* auth)
{
    if (!isName(name, servedName()))
        return nullptr;
    auto* pwdAuth = dynamic_cast<_CommClientPlainTextPasswordGuardAuth*>(auth);
    PASSERT(pwdAuth && !pwdAuth->creds.user.isEmpty());
    if (!servesOnThisLink(factoryName()))
        return nullptr;
    return newGuard(pwdAuth->creds);
}

std::unique_ptr<CommClientGuard> CommClientPlainTextPasswordGuardFactory::newGuard(
    const _CommClientPasswordCredentials& c) const
{
    return std::make_unique<CommClientPlainTextPasswordGuard>(c);
}

std::unique_ptr<CommClientGuard> CommClientFtpPasswordGuardFactory::newGuard(const _CommClientPasswordCredentials& c) const
{
    return std::make_unique<CommClientFtpPasswordGuard>(c);
}

CommClientPlainTextPasswordSidGuard::CommClientPlainTextPasswordSidGuard(bool withSid_,
                                                                         const _CommClientPasswordCredentials& c,
                                                                         CommClientAuthCallback* callback_)
    : CommClientGuard(guardName), withSid(withSid_), creds(c), callback(callback_)
{
}

void CommClientPlainTextPasswordSidGuard::composeFirstRequest(CommMsgBody& msg)
{
    if (!callback) {
        creds.compose(msg, withSid);
        return;
    }
    _CommClientPasswordCredentials fetched;
    callback->getAuthData(fetched.user, fetched.password, fetched.sid, fetched.extra);
    fetched.compose(msg, withSid);
    // fetched wipes itself here
}

void CommClientPlainTextPasswordSidGuard::composeGuardNames(CommMsgBody& msg) const
{
    for (const char* name : sidFactoryNames)
        msg.composeString(name);
}

CommClientPlainTextPasswordSidGuardFactory::CommClientPlainTextPasswordSidGuardFactory(const char* user,
                                                                                       const char* password,
                                                                                       const char* sid)
{
    login.creds.set(user, password, sid, nullptr);
    login.authSet = true;
}

CommClientPlainTextPasswordSidGuardFactory::CommClientPlainTextPasswordSidGuardFactory(
    CommClientAuthCallback* callback_)
{
    login.setCallback(callback_);
}

void CommClientPlainTextPasswordSidGuardFactory::setAuth(const char* user, const char* password, const char* sid,
                                                         const CommMsgBody* extra)
{
    login.set("CommClientPlainTextPasswordSidGuardFactory", user, password, sid, extra);
}

void CommClientPlainTextPasswordSidGuardFactory::setAuthCallback(CommClientAuthCallback* callback_)
{
    login.setCallback(callback_);
}

// Unlike the other factories', a reset drops the callback as well.
void CommClientPlainTextPasswordSidGuardFactory::resetAuth()
{
    login.reset("CommClientPlainTextPasswordSidGuardFactory");
    login.callback = nullptr;
}

std::unique_ptr<CommClientGuardAuth> CommClientPlainTextPasswordSidGuardFactory::createAuth()
{
    PASSERT(login.authSet);
    return std::make_unique<_CommClientPlainTextPasswordSidGuardAuth>(
        login.callback ? _CommClientPasswordCredentials() : login.creds, login.callback);
}

void CommClientPlainTextPasswordSidGuardFactory::composeGuardNames(CommMsgBody& msg) const
{
    offerNames(msg, sidFactoryNames, std::size(sidFactoryNames));
}

std::unique_ptr<CommClientGuard> CommClientPlainTextPasswordSidGuardFactory::createGuard(const char* name,
                                                                                         CommClientGuardAuth* auth)
{
    bool withSid = isName(name, CommClientPlainTextPasswordSidGuard::guardName);
    if (!withSid && !isName(name, CommClientPlainTextPasswordGuard::guardName))
        return nullptr;
    auto& sidAuth = _CommClientCallbackGuardAuth::checked<_CommClientPlainTextPasswordSidGuardAuth>(auth);
    if (!servesOnThisLink("CommClientPlainTextPasswordSidGuardFactory"))
        return nullptr;
    return std::make_unique<CommClientPlainTextPasswordSidGuard>(withSid, sidAuth.creds, sidAuth.callback);
}
