#include "rovazuz2a/commgrdaeschains.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardsecret.h"
#include "rovazuz2a/commsslaes.h"

_CommClientGuardAesChains::_CommClientGuardAesChains(bool aes256_) : aes256(aes256_) {}

_CommClientGuardAesChains::~_CommClientGuardAesChains() = default;

void _CommClientGuardAesChains::setKey(const uint8_t* material, size_t n)
{
    encryptor = std::make_unique<CommSSLAESEncrypt>(material, static_cast<int>(n), aes256, nullptr);
    decryptor = std::make_unique<CommSSLAESDecrypt>(material, static_cast<int>(n), aes256, nullptr);
}

void _CommClientGuardAesChains::composeSealed(CommMsgBody& msg, const uint8_t* p, size_t n)
{
    PASSERT(encryptor);
    PBlock sealed;
    encryptor->addData(p, n);
    encryptor->encrypt(sealed);
    msg.composePBlock(sealed);
}

bool _CommClientGuardAesChains::open(CommMsgParser& parser, PBlock& plain)
{
    const uint8_t* p;
    size_t n;
    parser._parseVarBlock(p, n);
    decryptor->addData(p, n);
    return decryptor->decrypt(plain);
}

bool _CommClientGuardAesChains::openGrant(CommMsgParser& parser, PBlock& plain, const char* guardClass)
{
    if (!decryptor) {
        PLog("%s: grant before the key agreement - refused", guardClass);
        return false;
    }
    return open(parser, plain);
}

bool _CommClientGuardAesChains::isUser(const PBlock& plain, const PString& user)
{
    return plain.size() && plain.size() == user.length() && memcmp(plain.ptr(), user.c_str(), plain.size()) == 0;
}

bool _CommClientGuardAesChains::checkGrant(CommMsgParser& parser, const PString& user, const char* guardClass)
{
    PBlock plain;
    bool same = openGrant(parser, plain, guardClass) && isUser(plain, user);
    commGuardWipe(plain);
    return same;
}

void _CommClientGuardAesChains::unwrap(CommMsgBody& out, CommMsgParser& parser)
{
    PASSERT(decryptor);
    PBlock plain;
    open(parser, plain);
    out.clear();
    if (plain.size())
        memcpy(out._append(plain.size()), plain.ptr(), plain.size());
    commGuardWipe(plain);
}
