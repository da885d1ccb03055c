#ifndef rovazuz2a_commgrdrsacli_h_included
#define rovazuz2a_commgrdrsacli_h_included

#include "rovazuz2a/commgrdaeschains.h"
#include "rovazuz2a/commguardpwd.h"

// "RSA": proves knowledge of the password without sending it, then encrypts every user message
// (AES-256-CBC chains, key and IV from EVP_BytesToKey, MD5, no salt). Two modes:
// - first log-in: the server sends DH parameters and its key in an intermediate response; the key
//   material is the agreed secret followed by the password digest text;
// - reconnect: keyed at construction from the key the server handed out, sending its ticket.
// The encryptor's chain runs from the first protected item through every outgoing user message,
// the decryptor's from the grant through every incoming one.
class CommClientRsaGuard : public CommClientGuard
{
public:
    static constexpr const char* guardName = "RSA";

    // First log-in mode: credentials used when callback (not owned) is null.
    CommClientRsaGuard(const _CommClientPasswordCredentials& credentials, CommClientAuthCallback* callback_);
    // Reconnect mode: no password; keyed from the key, sending a copy of the ticket.
    CommClientRsaGuard(const _CommClientPasswordCredentials& credentials, CommClientAuthCallback* callback_,
                       const _PBlock& key, const _PBlock& ticket_);
    ~CommClientRsaGuard() override;

    // UINT32 2, STRING user, BOOL first log-in, [BLOCK encrypted ticket], MSGBODY extra.
    void composeFirstRequest(CommMsgBody& msg) override;
    // First log-in only (a reconnect refuses it): reads BLOCK prime, BLOCK generator, BLOCK server
    // key; appends BLOCK client key, BLOCK encrypted user name.
    bool processAddResponse(CommMsgBody& msg, CommMsgParser& parser) override;
    // True only when the grant's BLOCK decrypts to exactly the user name; refused before a key.
    bool processGranted(CommMsgParser& parser) override;
    void composeGuardNames(CommMsgBody& msg) const override { msg.composeString(guardName); }
    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override { chains.wrap(out, in); }
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) override { chains.unwrap(out, parser); }
    bool isPassThrough() const override { return false; }

    bool isFirstLogin() const { return firstLogin; }

private:
    _CommClientPasswordCredentials creds;
    CommClientAuthCallback* callback;
    bool firstLogin;
    PBlock ticket;
    _CommClientGuardAesChains chains; // AES-256
};

class _CommClientRsaGuardAuth : public _CommClientCallbackGuardAuth
{
public:
    using _CommClientCallbackGuardAuth::_CommClientCallbackGuardAuth;
};

class CommClientRsaGuardFactory : public CommClientGuardFactory
{
public:
    CommClientRsaGuardFactory() = default;
    ~CommClientRsaGuardFactory() override;

    // An assertion while a callback is installed.
    void setAuth(const char* user, const char* password, const CommMsgBody* extra = nullptr);
    // The callback is not owned.
    void setAuthCallback(CommClientAuthCallback* callback_);
    // INT32 peer version, BLOCK key, BLOCK ticket (either empty: PInternalError and no key kept).
    // Later guards reconnect.
    void setServerAuthData(CommMsgParser& parser);
    // Drops credentials, key and ticket (back to first log-in); an installed callback stays.
    void resetAuth();
    bool isAuthSet() const { return login.authSet; }

    std::unique_ptr<CommClientGuardAuth> createAuth() override;
    void composeGuardNames(CommMsgBody& msg) const override;
    // The name is not examined.
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override;

private:
    _CommClientFactoryLogin login;
    PBlock key, ticket;
};

#endif
