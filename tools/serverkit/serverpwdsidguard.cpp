#include "tools/serverkit/serverpwdsidguard.h"

#include <cstring>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commsslchksum.h"

namespace
{
void digestOf(PBlock& out, const char* text)
{
    CommSSLChksumSHA256 digest;
    digest.addData(reinterpret_cast<const uint8_t*>(text), strlen(text));
    digest.chksum(out);
}

void wipe(PBlock& block)
{
    if (block.size())
        OPENSSL_cleanse(block.ptr(), block.size());
}

// Equal-length digests compared in constant time.
bool sameDigest(const PBlock& expected, const char* text)
{
    PBlock given;
    digestOf(given, text);
    const bool same = given.size() == expected.size() && CRYPTO_memcmp(given.ptr(), expected.ptr(), given.size()) == 0;
    wipe(given);
    return same;
}
} // namespace

void ServerPasswordSidGuard::processFirstRequest(CommMsgParser& parser)
{
    const char* user = "";
    const char* password;
    const char* sid;
    CommMsgBody extra;
    try {
        parser.parseString(user).parseString(password).parseString(sid).parseMsgBody(extra);
    } catch (const PParserError&) {
        return _refuse("malformed request", user);
    }
    if (!factory.check(user, password))
        return _refuse("wrong credentials", user);
    PLog("ServerPasswordSidGuard: user '%s' authenticated", user);
    CommMsgBody reply;
    PASSERT(getConnection());
    getConnection()->authorizeUser(getName(), user, extra, reply);
}

void ServerPasswordSidGuard::processAddRequest(CommMsgParser&)
{
    _refuse("unexpected further request", "");
}

void ServerPasswordSidGuard::_refuse(const char* why, const char* user)
{
    PLog("ServerPasswordSidGuard: user '%s' refused: %s", user, why);
    postRefusal(refusalCode, refusalText, nullptr);
}

ServerPasswordSidGuardFactory::ServerPasswordSidGuardFactory(const char* user, const char* password)
{
    digestOf(userDigest, user);
    digestOf(passwordDigest, password);
}

ServerPasswordSidGuardFactory::~ServerPasswordSidGuardFactory()
{
    wipe(userDigest);
    wipe(passwordDigest);
}

std::unique_ptr<CommServerGuard> ServerPasswordSidGuardFactory::createGuard(const std::vector<const char*>& names,
                                                                                CommServerConnectionFactory*)
{
    for (const char* name : names)
        if (strcmp(name, ServerPasswordSidGuard::guardName) == 0)
            return std::make_unique<ServerPasswordSidGuard>(*this);
    return nullptr;
}

bool ServerPasswordSidGuardFactory::check(const char* user, const char* password) const
{
    // Both compared, whatever the first gives, so the time tells nothing about which was wrong.
    const bool userOk = sameDigest(userDigest, user);
    const bool passwordOk = sameDigest(passwordDigest, password);
    return userOk & passwordOk;
}
