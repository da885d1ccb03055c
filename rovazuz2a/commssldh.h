#ifndef rovazuz2a_commssldh_h_included
#define rovazuz2a_commssldh_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

struct CommSSLBNFree
{
    // The private values are wiped before they are freed.
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using CommSSLBNPtr = std::unique_ptr<BIGNUM, CommSSLBNFree>;

// Finite-field Diffie-Hellman. Computed with the library's big numbers, so groups as small as the
// guards' 256-bit one work (the library's own key agreement refuses them). Big numbers cross the
// interface as unsigned big-endian bytes without leading zeros. An operation that needs parameters
// and finds none is an assertion.
class CommSSLDH
{
public:
    CommSSLDH() = default;
    CommSSLDH(const CommSSLDH&) = delete;
    CommSSLDH& operator=(const CommSSLDH&) = delete;

    bool hasParams() const { return p != nullptr; }

    // Local parameters; a generator outside 1 < g < p - 1 is an assertion.
    void setParams(const uint8_t* prime, size_t len, unsigned long generator);
    // p then g as two BLOCKs, as a peer sends them; parameters unfit for key agreement (p even or
    // below 5, g outside 1 < g < p - 1) or a prime longer than maxPeerPrimeBits() throw
    // PInternalError and leave no parameters.
    void parseParams(CommMsgParser& parser);
    // The longest prime accepted from a peer: key generation costs the cube of the length, so a
    // huge prime would block the connection's thread for minutes. A setting; any thread may read it.
    static constexpr int defaultMaxPeerPrimeBits = 8192;
    static int maxPeerPrimeBits();
    static void setMaxPeerPrimeBits(int bits);
    void composeParams(CommMsgBody& body) const;
    void copyParams(const CommSSLDH& other);
    // Fresh parameters of the bit length with generator 5: p prime and 5 fit for it.
    void generateParams(int bits);
    // PEM "DH PARAMETERS"; no parameters when the file holds none.
    void readParamsFile(const char* fileName);
    void writeParamsFile(const char* fileName) const;
    // Appends p as "0xC3,0xD4,...".
    void primeText(PString& out) const;

    // out = the public key.
    void generateKeys(PBlock& out);
    // out = the shared secret; shorter than the prime when its top bytes are zero. A peer key
    // outside 1 < y < p - 1 is refused as the library refuses it: log lines and PError.
    void generateSecret(const uint8_t* peerKey, size_t len, PBlock& out);

private:
    void discard();
    void checkGenerator() const;

    CommSSLBNPtr p, g, privKey, pubKey;
};

// Elliptic-curve Diffie-Hellman on secp224r1. The public key is the uncompressed X9.62 point
// (57 bytes); a peer point may be in any X9.62 form. The secret is the 28-byte X coordinate.
class CommSSLECDH
{
public:
    CommSSLECDH() = default;
    CommSSLECDH(const CommSSLECDH&) = delete;
    CommSSLECDH& operator=(const CommSSLECDH&) = delete;
    ~CommSSLECDH();

    void generateKeys(PBlock& out);
    // The own key must exist (assertion).
    void generateSecret(const uint8_t* peerPoint, size_t len, PBlock& out);

private:
    EVP_PKEY* key = nullptr;
};

#endif
