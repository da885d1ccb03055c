#ifndef rovazuz2a_commguard_h_included
#define rovazuz2a_commguard_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

class CommServerConnectionFactory;

// Credential hygiene: overwrite with zeros, then release. A shared body is only released (its
// bytes belong to other references too).
void commGuardWipe(PString& s);
void commGuardWipe(CommMsgBody& body);

// The plain wrap of the guards without a session key: the body's content as one BLOCK, and back
// (out's whole content becomes the block's bytes).
void commGuardWrapPlain(CommMsgBody& out, const CommMsgBody& in);
void commGuardUnwrapPlain(CommMsgBody& out, CommMsgParser& parser);

// The guard of one client logical connection. Created by a factory for the name the server picked,
// owned and deleted by the connection; used only on the thread of its pool.
class CommClientGuard
{
public:
    // name: a static text ("NULL", "PPWD" ...).
    explicit CommClientGuard(const char* name_) : name(name_) {}
    CommClientGuard(const CommClientGuard&) = delete;
    CommClientGuard& operator=(const CommClientGuard&) = delete;
    virtual ~CommClientGuard() = default;

    const char* getName() const { return name; }

    // Appends the request that follows the three identifiers of the guard request.
    virtual void composeFirstRequest(CommMsgBody& msg) = 0;
    // Reads the server's intermediate response and appends the next request; false = failed. A guard
    // of one round trip keeps this default: an intermediate response is a server's fault, logged and
    // refused.
    virtual bool processAddResponse(CommMsgBody& msg, CommMsgParser& parser);
    // Reads the guard's part of the grant; false = failed.
    virtual bool processGranted(CommMsgParser& parser) = 0;
    // The type names this guard class answers to, as STRINGs.
    virtual void composeGuardNames(CommMsgBody& msg) const = 0;
    // Appends the protected form of a user body as one BLOCK.
    virtual void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) = 0;
    // Reads one BLOCK; out's whole content becomes the restored body.
    virtual void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) = 0;
    // Protects a field for the application; without a session key the bytes go unchanged.
    virtual void encryptBlock(const CommMsgBody& in, PBlock& out);
    virtual void decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out);
    virtual bool hasSessionKey() const { return false; }
    // True: user messages cross the guard unchanged and the pool does not call the wrap.
    virtual bool isPassThrough() const { return true; }

private:
    const char* name;
};

// The credentials a factory hands to one connection at its connect; each factory reads back its own.
class CommClientGuardAuth
{
public:
    CommClientGuardAuth() = default;
    CommClientGuardAuth(const CommClientGuardAuth&) = delete;
    CommClientGuardAuth& operator=(const CommClientGuardAuth&) = delete;
    virtual ~CommClientGuardAuth() = default;
};

// The application object that supplies credentials at the moment a guard composes a request. The
// guard zeroes what it receives right after composing.
class CommClientAuthCallback
{
public:
    virtual ~CommClientAuthCallback() = default;
    virtual void getAuthData(PString& user, PString& password, PString& sid, CommMsgBody& extra) = 0;
};

// Creates guards by name. Owned by the application; outlives every connection bound to it.
class CommClientGuardFactory
{
public:
    CommClientGuardFactory() = default;
    CommClientGuardFactory(const CommClientGuardFactory&) = delete;
    CommClientGuardFactory& operator=(const CommClientGuardFactory&) = delete;
    virtual ~CommClientGuardFactory() = default;

    virtual std::unique_ptr<CommClientGuardAuth> createAuth() = 0;
    // The offered names as STRINGs, in the factory's fixed order.
    virtual void composeGuardNames(CommMsgBody& msg) const = 0;
    // auth is the connection's (not taken over); null = the name is not served.
    virtual std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) = 0;
};

// What a server guard needs of the server connection that owns it.
class _CommServerGuardConnection
{
public:
    virtual ~_CommServerGuardConnection() = default;

    // The connection is in its authentication state, the only one in which a guard may post.
    virtual bool isAuthenticating() const = 0;
    virtual uint32_t peerId() const = 0;
    virtual uint32_t thisId() const = 0;
    virtual uint32_t sessionId() const = 0;
    virtual uint8_t priority() const = 0;
    // The extended kind: its grant carries this id and the client's id.
    virtual bool isExtended() const = 0;
    // The client's own id of an extended connection, from its connect request (the routing table's
    // peer id need not be it); 0 for the plain kind.
    virtual uint32_t extendedClientId() const { return 0; }
    // Sends one message; body is everything after the type byte.
    virtual void postGuardMsg(uint8_t msgType, CommMsgBody& body) = 0;
    // Called right after the refusal was posted (the connection closes) or the grant (it is connected).
    virtual void guardRefused() = 0;
    virtual void guardGranted() = 0;
    // The first authorisation hook: decides on (guard type, user, client body) and answers through
    // the guard's processAuthResult.
    virtual void authorizeUser(const char* guardType, const char* user, const CommMsgBody& clientBody,
                               CommMsgBody& replyBody) = 0;
};

// The guard of one server connection, owned by it.
class CommServerGuard
{
public:
    explicit CommServerGuard(const char* name_) : name(name_) {}
    CommServerGuard(const CommServerGuard&) = delete;
    CommServerGuard& operator=(const CommServerGuard&) = delete;
    virtual ~CommServerGuard() = default;

    virtual const char* getName() const { return name; }
    virtual void processFirstRequest(CommMsgParser& parser) = 0;
    virtual void processAddRequest(CommMsgParser& parser) = 0;
    virtual void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) = 0;
    virtual void unwrapUserMsg(CommMsgBody& out, CommMsgParser& parser) = 0;
    // The authorisation's answer; true when the code is 0. body may be null.
    virtual bool processAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body);
    // Grants (code 0) or refuses the connection.
    virtual void sendAuthResult(uint16_t errCode, const char* errText, const CommMsgBody* body);
    // The check behind the connection's checkUserAuth; the base accepts.
    virtual bool checkUserAuth(const CommMsgBody& authData);
    virtual bool isPassThrough() const { return true; }
    virtual void encryptBlock(const CommMsgBody& in, PBlock& out);
    virtual void decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out);
    virtual bool hasSessionKey() const { return false; }

    // The server pool's names of the operations above.
    const char* currentName() const { return getName(); }
    void composeUserMessage(CommMsgBody& out, const CommMsgBody& userBody) { wrapUserMsg(out, userBody); }
    void parseUserMessage(CommMsgBody& out, CommMsgParser& parser) { unwrapUserMsg(out, parser); }
    bool gotUserAuth(uint16_t errCode, const char* errMsg, const CommMsgBody* extra)
    {
        return processAuthResult(errCode, errMsg, extra);
    }

    // Attached by the server pool; not owned.
    void setConnection(_CommServerGuardConnection* conn_) { conn = conn_; }
    _CommServerGuardConnection* getConnection() const { return conn; }

protected:
    // Each requires the connection's authentication state. errBody / extra may be null.
    void postRefusal(uint16_t errCode, const char* errText, const CommMsgBody* errBody);
    // The ids, then the body's content raw.
    void postAddResponse(const CommMsgBody& body);
    // The ids, the priority, for the extended kind this id and the client's id, the grant body raw
    // and the extra body as a MSGBODY.
    void postGranted(const CommMsgBody& grantBody, const CommMsgBody* extra);
    // The same three under the server pool's names.
    void _postGuardError(uint16_t errCode, const char* errMsg, const CommMsgBody* errBody)
    {
        postRefusal(errCode, errMsg, errBody);
    }
    void _postGuardAddResponse(const CommMsgBody& body) { postAddResponse(body); }
    void _postGuardRequestGranted(const CommMsgBody& body, const CommMsgBody* extra) { postGranted(body, extra); }

private:
    _CommServerGuardConnection& authenticatingConnection() const;

    _CommServerGuardConnection* conn = nullptr;
    const char* name;
};

// Picks a server guard from the names the client offered (in the client's order).
class CommServerGuardFactory
{
public:
    CommServerGuardFactory() = default;
    CommServerGuardFactory(const CommServerGuardFactory&) = delete;
    CommServerGuardFactory& operator=(const CommServerGuardFactory&) = delete;
    virtual ~CommServerGuardFactory() = default;

    // Null when none of the names is served.
    virtual std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                         CommServerConnectionFactory* connectionFactory) = 0;
};

#endif
