#ifndef rovazuz2a_commguardpwd_h_included
#define rovazuz2a_commguardpwd_h_included

#include <memory>

#include "plib/perror.h"
#include "rovazuz2a/commguard.h"

// The password guards send the user's credentials as clear texts in the first request:
// "PPWD" and "PFTPPWD" (user, password) and "PPWDSID" (user, password, session id). One round trip;
// user messages pass unchanged.

// Credentials held by the password factories, auths and guards; wiped when dropped or destroyed.
struct _CommClientPasswordCredentials
{
    PString user, password, sid;
    CommMsgBody extra;

    _CommClientPasswordCredentials() = default;
    _CommClientPasswordCredentials(const _CommClientPasswordCredentials& other) { copyFrom(other); }
    _CommClientPasswordCredentials& operator=(const _CommClientPasswordCredentials&) = delete;
    ~_CommClientPasswordCredentials() { wipe(); }

    void copyFrom(const _CommClientPasswordCredentials& other);
    // Wipes what was held first; extra null leaves the body empty.
    void set(const char* user_, const char* password_, const char* sid_, const CommMsgBody* extra_);
    void wipe();
    // STRING user, STRING password, [STRING sid], MSGBODY extra.
    void compose(CommMsgBody& msg, bool withSid) const;
};

// The auth a factory hands to its guard: the credentials, or a callback (not owned) that gives
// them at each log-in while the credentials stay empty. Each factory derives its own kind, so
// that a guard is never given another factory's auth.
class _CommClientCallbackGuardAuth : public CommClientGuardAuth
{
public:
    _CommClientCallbackGuardAuth(const _CommClientPasswordCredentials& c, CommClientAuthCallback* cb)
        : creds(c), callback(cb)
    {
    }
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback;

    // The auth a guard of the factory gets back: of the factory's kind, with something to log in
    // with (assertions otherwise).
    template <class Auth>
    static Auth& checked(CommClientGuardAuth* auth)
    {
        auto* own = dynamic_cast<Auth*>(auth);
        PASSERT(own);
        PASSERT(own->callback || !own->creds.user.isEmpty());
        return *own;
    }
};

// What a factory knows of its user: the credentials given to setAuth, or a callback (not
// owned). factoryName names the factory in the log lines.
struct _CommClientFactoryLogin
{
    // An assertion while a callback is installed.
    void set(const char* factoryName, const char* user, const char* password, const char* sid,
             const CommMsgBody* extra);
    void setCallback(CommClientAuthCallback* callback_);
    // Drops the credentials; an installed callback stays.
    void reset(const char* factoryName);
    // The callback alone when there is one, else the credentials (an assertion when none are set).
    template <class Auth>
    std::unique_ptr<CommClientGuardAuth> createAuth() const
    {
        if (callback)
            return std::make_unique<Auth>(_CommClientPasswordCredentials(), callback);
        PASSERT(!creds.user.isEmpty());
        return std::make_unique<Auth>(creds, nullptr);
    }

    bool authSet = false;
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback = nullptr;
};

// The factories of guards that send a password in clear offer them only on encrypted links. The
// link's encryption is known to whoever binds the factory to a connection (the application on
// TLS links), which says so here; until then the factory offers no name and creates no guard.
class _CommClientClearPasswordGuardFactory : public CommClientGuardFactory
{
public:
    void setLinkEncrypted(bool encrypted) { linkEncrypted = encrypted; }
    bool isLinkEncrypted() const { return linkEncrypted; }

protected:
    // Appends the names when the link is encrypted.
    void offerNames(CommMsgBody& msg, const char* const* names, size_t count) const;
    // False, logged, on a link in clear: the names were not offered there.
    bool servesOnThisLink(const char* factoryName) const;

private:
    bool linkEncrypted = false;
};

class CommClientPlainTextPasswordGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "PPWD";

    explicit CommClientPlainTextPasswordGuard(const _CommClientPasswordCredentials& credentials)
        : CommClientPlainTextPasswordGuard(guardName, credentials)
    {
    }

    void composeFirstRequest(CommMsgBody& msg) override { creds.compose(msg, false); }
    bool processGranted(CommMsgParser&) override { return true; }
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString(getName()); }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }

protected:
    CommClientPlainTextPasswordGuard(const char* name, const _CommClientPasswordCredentials& credentials)
        : CommClientGuard(name), creds(credentials)
    {
    }

private:
    _CommClientPasswordCredentials creds;
};

class CommClientFtpPasswordGuard : public CommClientPlainTextPasswordGuard
{
public:
    static constexpr const char* guardName = "PFTPPWD";

    explicit CommClientFtpPasswordGuard(const _CommClientPasswordCredentials& credentials)
        : CommClientPlainTextPasswordGuard(guardName, credentials)
    {
    }
};

class _CommClientPlainTextPasswordGuardAuth : public CommClientGuardAuth
{
public:
    explicit _CommClientPlainTextPasswordGuardAuth(const _CommClientPasswordCredentials& c) : creds(c) {}
    _CommClientPasswordCredentials creds;
};

class _CommClientFtpPasswordGuardAuth : public _CommClientPlainTextPasswordGuardAuth
{
public:
    using _CommClientPlainTextPasswordGuardAuth::_CommClientPlainTextPasswordGuardAuth;
};

// "PPWD": credentials set by the application. The set mark is raised only by setAuth; createAuth
// asks only for a user name.
class CommClientPlainTextPasswordGuardFactory : public _CommClientClearPasswordGuardFactory
{
public:
    CommClientPlainTextPasswordGuardFactory() = default;
    CommClientPlainTextPasswordGuardFactory(const char* user, const char* password);
    ~CommClientPlainTextPasswordGuardFactory() override = default;

    void setAuth(const char* user, const char* password, const CommMsgBody* extra = nullptr);
    // Drops user name and password; the extra body stays.
    void resetAuth();
    bool isAuthSet() const { return authSet; }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

protected:
    // The kind's texts: its factory class for the log lines and the one name it serves.
    virtual const char* factoryName() const { return "CommClientPlainTextPasswordGuardFactory"; }
    virtual const char* servedName() const { return CommClientPlainTextPasswordGuard::guardName; }
    virtual std::unique_ptr<CommClientGuardAuth> newAuth(const _CommClientPasswordCredentials& c) const;
    virtual std::unique_ptr<CommClientGuard> newGuard(const _CommClientPasswordCredentials& c) const;

private:
    bool authSet = false;
    _CommClientPasswordCredentials creds;
};

// "PFTPPWD": "PPWD" under its own name.
class CommClientFtpPasswordGuardFactory : public CommClientPlainTextPasswordGuardFactory
{
public:
    using CommClientPlainTextPasswordGuardFactory::CommClientPlainTextPasswordGuardFactory;

protected:
    const char* factoryName() const override { return "CommClientFtpPasswordGuardFactory"; }
    const char* servedName() const override { return CommClientFtpPasswordGuard::guardName; }
    std::unique_ptr<CommClientGuardAuth> newAuth(const _CommClientPasswordCredentials& c) const override;
    std::unique_ptr<CommClientGuard> newGuard(const _CommClientPasswordCredentials& c) const override;
};

// "PPWDSID", and "PPWD" when the server picks that name (then no session id is sent). With a
// callback it holds no credential outside the composition of its first request.
class CommClientPlainTextPasswordSidGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "PPWDSID";

    // credentials used when callback is null; the callback is not owned.
    CommClientPlainTextPasswordSidGuard(bool withSid_, const _CommClientPasswordCredentials& credentials,
                                        CommClientAuthCallback* callback_);

    void composeFirstRequest(CommMsgBody& msg) override;
    bool processGranted(CommMsgParser&) override { return true; }
    void composeGuardNames(CommMsgBody& msg) const override;
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }

private:
    bool withSid;
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback;
};

class _CommClientPlainTextPasswordSidGuardAuth : public _CommClientCallbackGuardAuth
{
public:
    using _CommClientCallbackGuardAuth::_CommClientCallbackGuardAuth;
};

class CommClientPlainTextPasswordSidGuardFactory : public _CommClientClearPasswordGuardFactory
{
public:
    CommClientPlainTextPasswordSidGuardFactory() = default;
    CommClientPlainTextPasswordSidGuardFactory(const char* user, const char* password, const char* sid);
    // The callback is not owned.
    explicit CommClientPlainTextPasswordSidGuardFactory(CommClientAuthCallback* callback_);
    ~CommClientPlainTextPasswordSidGuardFactory() override = default;

    // An assertion while a callback is installed.
    void setAuth(const char* user, const char* password, const char* sid, const CommMsgBody* extra = nullptr);
    void setAuthCallback(CommClientAuthCallback* callback_);
    void resetAuth();
    bool isAuthSet() const { return login.authSet; }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    _CommClientFactoryLogin login;
};

#endif
