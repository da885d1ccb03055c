#include "rovazuz2a/commsslrsa.h"

#include <climits>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "plib/perror.h"

namespace {

struct BIOFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};

long derLength(size_t len)
{
    PASSERT(len <= LONG_MAX);
    return static_cast<long>(len);
}

} // namespace

void CommSSLRSA::_setKey(EVP_PKEY* parsed, bool isPublic)
{
    CommSSLPtr<EVP_PKEY> owned(parsed);
    COMMSSL_ASSERT(owned, "CommSSLRSA: not a key");
    PASSERT(EVP_PKEY_is_a(owned.get(), "RSA"));
    key = std::move(owned);
    publicKey = isPublic;
}

void CommSSLRSA::setPublicKey(const uint8_t* der, size_t len)
{
    PASSERT(!key);
    const unsigned char* p = der;
    _setKey(d2i_PUBKEY(nullptr, &p, derLength(len)), true);
}

void CommSSLRSA::setPrivateKey(const uint8_t* der, size_t len)
{
    PASSERT(!key);
    const unsigned char* p = der;
    _setKey(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, derLength(len)), false);
}

void CommSSLRSA::setPrivateKeyFromFile(const char* path, const char* passPhrase)
{
    PASSERT(!key);
    std::unique_ptr<BIO, BIOFree> file(BIO_new_file(path, "r"));
    COMMSSL_ASSERT(file, "CommSSLRSA: key file does not open");
    _setKey(PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, const_cast<char*>(passPhrase)), false);
}

CommSSLPtr<EVP_PKEY_CTX> CommSSLRSA::_context()
{
    PASSERT(key);
    CommSSLPtr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    COMMSSL_ASSERT(ctx, "CommSSLRSA: no key context");
    return ctx;
}

void CommSSLRSA::_apply(PBlock& out, const uint8_t* data, size_t len, Init init, Operation operation,
                        const char* what)
{
    CommSSLPtr<EVP_PKEY_CTX> ctx = _context();
    COMMSSL_ASSERT(init(ctx.get()) == 1, what);
    COMMSSL_ASSERT(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1, what);
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    // A block that does not unpad must fail here, not turn into random bytes.
    if (operation == EVP_PKEY_decrypt) {
        unsigned int off = 0;
        OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &off),
                               OSSL_PARAM_END};
        COMMSSL_ASSERT(EVP_PKEY_CTX_set_params(ctx.get(), params) == 1, what);
    }
#endif
    size_t written = EVP_PKEY_get_size(key.get());
    uint8_t* dst = out.alloc(written);
    COMMSSL_ASSERT(operation(ctx.get(), dst, &written, data, len) == 1, what);
    out.cut(written);
}

void CommSSLRSA::encrypt(PBlock& out, const uint8_t* data, size_t len)
{
    // With the private key this is the raw PKCS#1 v1.5 signature block of the data (no digest).
    if (publicKey)
        _apply(out, data, len, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, "CommSSLRSA: encryption refused");
    else
        _apply(out, data, len, EVP_PKEY_sign_init, EVP_PKEY_sign, "CommSSLRSA: encryption refused");
}

void CommSSLRSA::decrypt(PBlock& out, const uint8_t* data, size_t len)
{
    if (publicKey)
        _apply(out, data, len, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, "CommSSLRSA: decryption refused");
    else
        _apply(out, data, len, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, "CommSSLRSA: decryption refused");
}
