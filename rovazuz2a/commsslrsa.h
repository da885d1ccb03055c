#ifndef rovazuz2a_commsslrsa_h_included
#define rovazuz2a_commsslrsa_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "rovazuz2a/commssl.h"

// One RSA key, public or private, loaded once; single blocks with PKCS#1 v1.5 padding. With a public key
// encrypt is the owner-bound encryption and decrypt reads what the private key signed; with a private key
// decrypt opens what was encrypted for it and encrypt signs. Every failure is an assertion (PAssert).
class CommSSLRSA
{
public:
    CommSSLRSA() = default;
    CommSSLRSA(const CommSSLRSA&) = delete;
    CommSSLRSA& operator=(const CommSSLRSA&) = delete;

    // DER SubjectPublicKeyInfo (the body of a PEM public-key block).
    void setPublicKey(const uint8_t* der, size_t len);
    // DER RSA private key.
    void setPrivateKey(const uint8_t* der, size_t len);
    // PEM private key file, optionally protected by a pass phrase (null for none).
    void setPrivateKeyFromFile(const char* path, const char* passPhrase);

    // out = one block of the modulus size; data at most the modulus size minus 11 bytes.
    void encrypt(PBlock& out, const uint8_t* data, size_t len);
    // out = the bytes the block carries.
    void decrypt(PBlock& out, const uint8_t* data, size_t len);

private:
    using Init = int (*)(EVP_PKEY_CTX*);
    using Operation = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

    void _setKey(EVP_PKEY* parsed, bool isPublic);
    CommSSLPtr<EVP_PKEY_CTX> _context();
    // One PKCS#1 v1.5 block operation of the key into out.
    void _apply(PBlock& out, const uint8_t* data, size_t len, Init init, Operation operation, const char* what);

    bool publicKey = true;
    CommSSLPtr<EVP_PKEY> key;
};

#endif
