#include "rovazuz2a/commsslverify.h"

#include <climits>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsslbase64.h"

namespace {

const char noKeyText[] = "CommSSLVerify: no public key";
const char verifyFailedText[] = "CommSSLVerify: verify failed";

struct BIOFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};

} // namespace

CommSSLVerify::CommSSLVerify(Digest digest) : ctx(EVP_MD_CTX_new())
{
    COMMSSL_CHECK(ctx, "CommSSLVerify: no digest context");
    CommSSLPtr<EVP_MD> md = CommSSL::fetchDigest(digest == digestSHA256 ? "SHA256" : "SHA1");
    COMMSSL_CHECK(EVP_VerifyInit_ex(ctx.get(), md.get(), nullptr) == 1, "CommSSLVerify: digest initialisation failed");
}

CommSSLVerify::~CommSSLVerify() = default;

void CommSSLVerify::_setKey(EVP_PKEY* parsed)
{
    CommSSLPtr<EVP_PKEY> owned(parsed);
    COMMSSL_ASSERT(owned, "CommSSLVerify: not a public key");
    PASSERT(EVP_PKEY_is_a(owned.get(), "RSA"));
    key = std::move(owned);
}

void CommSSLVerify::setPublicKey(const uint8_t* der, size_t len)
{
    PASSERT(!key);
    PASSERT(len <= LONG_MAX);
    const unsigned char* p = der;
    _setKey(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(len)));
}

void CommSSLVerify::setPublicKeyFromFile(const char* path, const char* password)
{
    PASSERT(!key);
    std::unique_ptr<BIO, BIOFree> file(BIO_new_file(path, "r"));
    COMMSSL_ASSERT(file, "CommSSLVerify: key file does not open");
    _setKey(PEM_read_bio_PUBKEY(file.get(), nullptr, nullptr, const_cast<char*>(password)));
}

void CommSSLVerify::addData(const uint8_t* data, size_t len)
{
    PASSERT(!verified);
    COMMSSL_CHECK(EVP_VerifyUpdate(ctx.get(), data, len) == 1, "CommSSLVerify: digest update failed");
}

void CommSSLVerify::addItem(const Item& item)
{
    addData(reinterpret_cast<const uint8_t*>(item.name), strlen(item.name));
    addData(reinterpret_cast<const uint8_t*>("="), 1);
    addData(reinterpret_cast<const uint8_t*>(item.value), strlen(item.value));
    addData(reinterpret_cast<const uint8_t*>("\n"), 1);
}

void CommSSLVerify::verify(const uint8_t* signature, size_t len)
{
    PASSERT(!verified);
    if (!key)
        throw PInternalError(noKeyText);
    verified = true;
    bool ok = len <= UINT_MAX && EVP_VerifyFinal(ctx.get(), signature, static_cast<unsigned>(len), key.get()) == 1;
    // A mismatch is an answer, not a library failure: its queued reasons must not reach a later call.
    ERR_clear_error();
    if (!ok)
        throw PInternalError(verifyFailedText);
}

void CommSSLVerify::checkSignedText(PString& text, const uint8_t* der, size_t derLen)
{
    const char* start = text.c_str();
    const char* lf = static_cast<const char*>(memchr(start, '\n', text.length()));
    // A text without its signature line, or with a zero inside it, carries no signature to check.
    if (!lf || memchr(start, 0, lf - start))
        throw PInternalError(verifyFailedText);
    if (derLen == 0)
        throw PInternalError(noKeyText);
    const char* line = *start == '#' ? start + 1 : start;
    PBlock signature;
    CommSSLBase64::decode(signature, line, lf - line);

    CommSSLVerify verifier;
    verifier.setPublicKey(der, derLen);
    size_t signedFrom = lf + 1 - start;
    verifier.addData(reinterpret_cast<const uint8_t*>(lf + 1), text.length() - signedFrom);
    verifier.verify(signature.ptr(), signature.size());

    // Drop the signature line in place; the terminating zero moves along.
    memmove(text.p, text.p + signedFrom, text.sz - signedFrom);
    text.sz -= signedFrom;
}

void CommSSLVerify::checkSignedList(std::span<const Item> items, const char* signatureBase64, const char* keyBase64)
{
    PBlock der;
    CommSSLBase64::decode(der, keyBase64);
    if (der.size() == 0)
        throw PInternalError(noKeyText);
    PBlock signature;
    CommSSLBase64::decode(signature, signatureBase64);

    CommSSLVerify verifier;
    verifier.setPublicKey(der.ptr(), der.size());
    for (const Item& item : items)
        verifier.addItem(item);
    verifier.verify(signature.ptr(), signature.size());
}
