#include "rovazuz2a/commgrdencryption.h"

#include <cstdlib>
#include <cstring>

#include "plib/perror.h"
#include "plib/ptime.h"
#include "rovazuz2a/commguardsecret.h"
#include "rovazuz2a/commsslaes.h"
#include "rovazuz2a/commsslcipher.h"
#include "rovazuz2a/commssldh.h"
#include "rovazuz2a/commsslguardsettings.h"

namespace {

const int32_t ecdhVersion = 3;
const int32_t rc4ServerVersion = 1;
const unsigned long guardGenerator = 5;
const size_t saltSize = 8;

void putUINT32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

CommClientGuardEncryption::CommClientGuardEncryption(int32_t clientVersion_) : clientVersion(clientVersion_) {}

CommClientGuardEncryption::~CommClientGuardEncryption()
{
    commGuardWipe(secret);
}

void CommClientGuardEncryption::dropKeyAgreement()
{
    dh.reset();
    ecdh.reset();
}

void CommClientGuardEncryption::composeKeyRequest(CommMsgBody& msg)
{
    dropKeyAgreement();
    commGuardWipe(secret);
    msg.composeUINT32(static_cast<uint32_t>(clientVersion));
    PBlock publicKey;
    if (clientVersion == ecdhVersion) {
        ecdh = std::make_unique<CommSSLECDH>();
        ecdh->generateKeys(publicKey);
    } else {
        PBlock prime;
        CommSSLGuardSettings::guardDHPrime(prime);
        dh = std::make_unique<CommSSLDH>();
        dh->setParams(prime.ptr(), prime.size(), guardGenerator);
        dh->generateKeys(publicKey);
        msg.composePBlock(prime);
    }
    msg.composePBlock(publicKey);
}

void CommClientGuardEncryption::processKeyResponse(CommMsgParser& parser)
{
    commGuardWipe(secret);
    if (!dh && !ecdh)
        throw PInternalError("CommClientGuardEncryption: key response without a key request");
    parser.parseINT32(serverVersion);
    if (clientVersion == ecdhVersion && serverVersion != ecdhVersion)
        throw PError("CommClientGuardEncryption: incompatible server version");
    const uint8_t* peerKey;
    size_t n;
    parser._parseVarBlock(peerKey, n);
    PBlock computed;
    if (ecdh)
        ecdh->generateSecret(peerKey, n, computed);
    else
        dh->generateSecret(peerKey, n, computed);
    dropKeyAgreement();
    secret.moveFrom(computed);
}

void CommClientGuardEncryption::encryptBytes(const uint8_t* p, size_t n, PBlock& out) const
{
    if (n == 0)
        return;
    PASSERT(hasSessionKey()); // a key derived from nothing protects nothing
    uint8_t* salt = out._realloc(saltSize);
    uint32_t word = static_cast<uint32_t>(rand()) << 16;
    word |= static_cast<uint32_t>(rand());
    putUINT32(salt, word);
    putUINT32(salt + 4, getSystemTicksMs());
    uint8_t saltCopy[saltSize];
    memcpy(saltCopy, salt, saltSize); // out may move as it grows
    if (serverVersion == rc4ServerVersion) {
        CommSSLRC4Encrypt rc4(secret.ptr(), secret.size(), saltCopy);
        rc4.encrypt(p, n, out);
        return;
    }
    CommSSLAESEncrypt aes(secret.ptr(), static_cast<int>(secret.size()), false, saltCopy);
    aes.addData(p, n);
    PBlock cipherText;
    aes.encrypt(cipherText);
    memcpy(out._realloc(cipherText.size()), cipherText.ptr(), cipherText.size());
}

void CommClientGuardEncryption::decryptBytes(const uint8_t* p, size_t n, PBlock& out) const
{
    if (n == 0)
        return;
    PASSERT(hasSessionKey());
    if (n <= saltSize)
        throw PInternalError("CommClientGuardEncryption: protected block too short");
    const uint8_t* salt = p;
    p += saltSize;
    n -= saltSize;
    if (serverVersion == rc4ServerVersion) {
        CommSSLRC4Decrypt rc4(secret.ptr(), secret.size(), salt);
        rc4.decrypt(p, n, out);
        return;
    }
    CommSSLAESDecrypt aes(secret.ptr(), static_cast<int>(secret.size()), false, salt);
    aes.addData(p, n);
    PBlock plain;
    aes.decrypt(plain);
    if (plain.size())
        memcpy(out._realloc(plain.size()), plain.ptr(), plain.size());
    commGuardWipe(plain);
}

void CommClientGuardEncryption::decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out) const
{
    PBlock plain;
    decryptBytes(p, n, plain);
    if (plain.size())
        memcpy(out._append(plain.size()), plain.ptr(), plain.size());
    commGuardWipe(plain);
}
