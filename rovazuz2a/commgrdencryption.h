#ifndef rovazuz2a_commgrdencryption_h_included
#define rovazuz2a_commgrdencryption_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pblock.h"
#include "rovazuz2a/commmsgbody.h"

class CommSSLDH;
class CommSSLECDH;

// The session key of the "TOKEN", "PWDEX" and "PWDSIDEX" guards: one Diffie-Hellman agreement
// during the guard exchange, then single blocks protected under keys derived from the secret.
// A member of its guard, used on the pool's thread only.
//
// Protected block: UINT32 salt word (two rand() values), UINT32 tick count in ms, then the
// ciphertext: RC4 when the server stated version 1, else AES-128-CBC; key (and IV) from
// EVP_BytesToKey (MD5, one iteration) over the secret with the 8 header bytes as salt.
class CommClientGuardEncryption
{
public:
    // Version 3 agrees on secp224r1; any other on the guard prime (setting "guarddhprime"), generator 5.
    explicit CommClientGuardEncryption(int32_t clientVersion_ = 2);
    CommClientGuardEncryption(const CommClientGuardEncryption&) = delete;
    CommClientGuardEncryption& operator=(const CommClientGuardEncryption&) = delete;
    ~CommClientGuardEncryption();

    // Appends UINT32 client version, then BLOCK prime and BLOCK public key (or BLOCK point for
    // version 3). Starts over: an earlier secret is dropped.
    void composeKeyRequest(CommMsgBody& msg);
    // Reads INT32 server version and BLOCK server public key and computes the secret. A response
    // without a key request pending (a second one) or an unusable key throws PError and leaves no
    // secret.
    void processKeyResponse(CommMsgParser& parser);
    bool hasSessionKey() const { return secret.size() != 0; }

    // Each appends to out; an empty input appends nothing. Any other input needs the agreed key
    // (assertion).
    void encryptBlock(const CommMsgBody& in, PBlock& out) const { encryptBytes(in._readPtr(), in._size(), out); }
    void encryptBytes(const uint8_t* p, size_t n, PBlock& out) const;
    // A protected block of 1 to 8 bytes (no room for data after the salt) raises PInternalError. A
    // wrong key is not detected here: the caller's own check of what comes out fails.
    void decryptBlock(const uint8_t* p, size_t n, CommMsgBody& out) const;
    void decryptBytes(const uint8_t* p, size_t n, PBlock& out) const;

private:
    void dropKeyAgreement();

    int32_t clientVersion;
    int32_t serverVersion = 0;
    PBlock secret; // wiped when replaced or destroyed
    std::unique_ptr<CommSSLDH> dh;
    std::unique_ptr<CommSSLECDH> ecdh;
};

#endif
