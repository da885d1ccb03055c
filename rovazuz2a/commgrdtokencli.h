#ifndef rovazuz2a_commgrdtokencli_h_included
#define rovazuz2a_commgrdtokencli_h_included

#include "rovazuz2a/commgrdencryption.h"
#include "rovazuz2a/commguardpwd.h"

// "TOKEN": logs in with a token the server handed out earlier and agrees a session key on the way,
// so that the application can protect single request fields. One round trip; user messages pass
// unchanged. The token travels as stored, so the factory offers the guard only on encrypted links.
class CommClientTokenGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "TOKEN";

    // With a callback (not owned) the credentials come from it at the first request and creds is
    // empty; the token is the guard's own copy.
    CommClientTokenGuard(const _CommClientPasswordCredentials& creds_, const _PBlock& token_,
                         CommClientAuthCallback* callback_);
    ~CommClientTokenGuard() override;

    // INT32 2, STRING user, BLOCK token, MSGBODY extra, then the session key request.
    void composeFirstRequest(CommMsgBody& msg) override;
    // Reads the server's key reply when the grant carries one.
    bool processGranted(CommMsgParser& parser) override;
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString(guardName); }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }
    // Through the session key once agreed; unchanged before.
    void encryptBlock(const CommMsgBody& in, PBlock& out) override;
    void decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out) override;
    bool hasSessionKey() const override { return encryption.hasSessionKey(); }

private:
    _CommClientPasswordCredentials creds;
    PBlock token;
    CommClientAuthCallback* callback;
    CommClientGuardEncryption encryption;
};

class _CommClientTokenGuardAuth : public CommClientGuardAuth
{
public:
    _CommClientTokenGuardAuth(const _CommClientPasswordCredentials& c, CommClientAuthCallback* cb)
        : creds(c), callback(cb)
    {
    }
    _CommClientPasswordCredentials creds; // user name and extra body; empty with a callback
    CommClientAuthCallback* callback;
};

class CommClientTokenGuardFactory : public _CommClientClearPasswordGuardFactory
{
public:
    CommClientTokenGuardFactory() = default;
    ~CommClientTokenGuardFactory() override;

    // An assertion while a callback is installed. The token comes from the server's data only.
    void setAuth(const char* user, const CommMsgBody* extra = nullptr);
    // The callback is not owned.
    void setAuthCallback(CommClientAuthCallback* callback_);
    // INT32 peer version, BLOCK token (empty: PInternalError).
    void setServerAuthData(CommMsgParser& parser);
    // Drops user name, token and callback; the extra body stays.
    void resetAuth();
    // A user name (or callback) and a token: only then is a connection worth opening.
    bool isReady() const { return (!creds.user.isEmpty() || callback) && token.size(); }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    _CommClientPasswordCredentials creds; // user name and extra body
    PBlock token;
    CommClientAuthCallback* callback = nullptr;
};

#endif
