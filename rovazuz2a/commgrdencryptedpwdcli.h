#ifndef rovazuz2a_commgrdencryptedpwdcli_h_included
#define rovazuz2a_commgrdencryptedpwdcli_h_included

#include "rovazuz2a/commgrdencryption.h"
#include "rovazuz2a/commguardpwd.h"

// "PWDSIDEX" and "PWDEX": the password (and for "PWDSIDEX" the session id) travel only under a
// session key agreed in the same exchange, so two round trips; user messages pass unchanged. With
// a callback the guard holds no credential outside the composition of a step.
class CommClientEncryptedPwdGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "PWDSIDEX";
    static constexpr const char* guardNameNoSid = "PWDEX";

    // credentials used when callback (not owned) is null.
    CommClientEncryptedPwdGuard(bool withSid_, const _CommClientPasswordCredentials& credentials,
                                CommClientAuthCallback* callback_);

    // UINT32 1, then the session key request; no credential.
    void composeFirstRequest(CommMsgBody& msg) override;
    // Reads the key reply; appends STRING user, then BLOCKs of the user name, the password (and the
    // session id) protected under the session key, then MSGBODY extra.
    bool processAddResponse(CommMsgBody& msg, CommMsgParser& parser) override;
    // True only when the grant's BLOCK restores to exactly the user name; refused before a key.
    bool processGranted(CommMsgParser& parser) override;
    void composeGuardNames(CommMsgBody& msg) const override;
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { commGuardWrapPlain(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { commGuardUnwrapPlain(out, parser); }
    // Always under the session key; an assertion before it is agreed.
    void encryptBlock(const CommMsgBody& in, PBlock& out) override { encryption.encryptBlock(in, out); }
    void decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out) override { encryption.decryptBlock(p, n, out); }
    bool hasSessionKey() const override { return encryption.hasSessionKey(); }

private:
    void composeProtected(CommMsgBody& msg, const PString& s);

    bool withSid;
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback;
    CommClientGuardEncryption encryption;
};

// Auth: _CommClientPlainTextPasswordSidGuardAuth.
class CommClientEncryptedPwdGuardFactory : public CommClientGuardFactory
{
public:
    CommClientEncryptedPwdGuardFactory() = default;
    ~CommClientEncryptedPwdGuardFactory() override = default;

    // An assertion while a callback is installed.
    void setAuth(const char* user, const char* password, const char* sid, const CommMsgBody* extra = nullptr);
    // The callback is not owned.
    void setAuthCallback(CommClientAuthCallback* callback_);
    // Drops the credentials; an installed callback stays.
    void resetAuth();
    bool isAuthSet() const { return login.authSet; }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    _CommClientFactoryLogin login;
};

#endif
