#ifndef tools_serverkit_serverpwdsidguard_h_included
#define tools_serverkit_serverpwdsidguard_h_included

#include <memory>
#include <string>
#include <vector>

#include "plib/pblock.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commguardnull.h"

class ServerPasswordSidGuardFactory;

// Server side of "PPWDSID": the client's first request carries STRING user, STRING password,
// STRING session id and MSGBODY extra. The right user and password go on to the connection's
// authorisation hook (which grants by default); anything else is refused with refusalCode and
// refusalText, the same for a wrong user, a wrong password and a malformed request. The session
// id is read and not checked: these servers keep no sessions. User messages pass unchanged and
// the authorisation's answer grants or refuses, as under the NULL guard.
class ServerPasswordSidGuard : public CommServerNullGuard
{
public:
    static constexpr const char* guardName = "PPWDSID";
    static constexpr uint16_t refusalCode = 8;
    static constexpr const char* refusalText = "Invalid user name or password";

    // factory is not owned and outlives the guard.
    explicit ServerPasswordSidGuard(const ServerPasswordSidGuardFactory& factory_)
        : CommServerNullGuard(guardName), factory(factory_)
    {
    }

    void processFirstRequest(CommMsgParser& parser) override;
    // One round trip only: a further request is refused.
    void processAddRequest(CommMsgParser& parser) override;

private:
    void _refuse(const char* why, const char* user);

    const ServerPasswordSidGuardFactory& factory;
};

// Accepts one user with one password. Only SHA-256 digests of both are kept, and a check compares
// digests of equal length in constant time.
class ServerPasswordSidGuardFactory : public CommServerGuardFactory
{
public:
    // PInternalError with the crypto library's text when the digests can't be computed.
    ServerPasswordSidGuardFactory(const char* user, const char* password);
    ~ServerPasswordSidGuardFactory() override;

    // A guard when "PPWDSID" is among the offered names; null otherwise.
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                 CommServerConnectionFactory* connectionFactory) override;

    bool check(const char* user, const char* password) const;

private:
    PBlock userDigest;
    PBlock passwordDigest;
};

#endif
