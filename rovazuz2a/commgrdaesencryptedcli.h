#ifndef rovazuz2a_commgrdaesencryptedcli_h_included
#define rovazuz2a_commgrdaesencryptedcli_h_included

#include "rovazuz2a/commgrdaeschains.h"
#include "rovazuz2a/commguardpwd.h"

// "AES_ENCRYPTED": logs in with a key the server handed out earlier and encrypts every user message
// (AES-128-CBC chains from the key, made at construction). One round trip. The encryptor's chain
// serves the first request's proof, then the outgoing user messages; the decryptor's the grant, then
// the incoming ones.
class CommClientAesEncryptedGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "AES_ENCRYPTED";

    // credentials (user name and extra body) used when callback (not owned) is null.
    CommClientAesEncryptedGuard(const _CommClientPasswordCredentials& credentials, CommClientAuthCallback* callback_,
                                const _PBlock& key);

    // UINT32 1, STRING user, BLOCK encrypted user name, MSGBODY extra.
    void composeFirstRequest(CommMsgBody& msg) override;
    // True only when the grant's BLOCK decrypts to exactly the user name.
    bool processGranted(CommMsgParser& parser) override;
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString(guardName); }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { chains.wrap(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { chains.unwrap(out, parser); }
    bool isPassThrough() const override { return false; }

private:
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback;
    _CommClientGuardAesChains chains; // AES-128
};

class _CommClientAesEncryptedGuardAuth : public CommClientGuardAuth
{
public:
    _CommClientAesEncryptedGuardAuth(const _CommClientPasswordCredentials& c, CommClientAuthCallback* cb)
        : creds(c), callback(cb)
    {
    }
    _CommClientPasswordCredentials creds; // user name and extra body; empty with a callback
    CommClientAuthCallback* callback;
};

class CommClientAesEncryptedGuardFactory : public CommClientGuardFactory
{
public:
    CommClientAesEncryptedGuardFactory() = default;
    ~CommClientAesEncryptedGuardFactory() override;

    // An assertion while a callback is installed.
    void setAuth(const char* user, const CommMsgBody* extra = nullptr);
    // The callback is not owned.
    void setAuthCallback(CommClientAuthCallback* callback_);
    // INT32 peer version, BLOCK key (empty: PInternalError, and the factory serves no guard).
    void setServerAuthData(CommMsgParser& parser);
    // Drops user name, extra body, callback and key.
    void resetAuth();
    // A user name (or callback) and a key.
    bool isReady() const { return (!creds.user.isEmpty() || callback) && key.size(); }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    // The name is not examined. Without a key none is served (a guard keyed from nothing would
    // encrypt under a key anybody can derive).
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    _CommClientPasswordCredentials creds; // user name and extra body
    CommClientAuthCallback* callback = nullptr;
    PBlock key;
};

#endif
