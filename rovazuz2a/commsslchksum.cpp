#include "rovazuz2a/commsslchksum.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include "plib/perror.h"

namespace {

// Every result fits in the 64 bytes of the largest digest.
const size_t maxChksumSize = 64;

} // namespace

CommSSLChksum::CommSSLChksum(const char* digestName) : ctx(EVP_MD_CTX_new())
{
    COMMSSL_CHECK(ctx, "CommSSLChksum: no digest context");
    CommSSLPtr<EVP_MD> md = CommSSL::fetchDigest(digestName);
    COMMSSL_CHECK(EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 1, "CommSSLChksum: digest initialisation failed");
}

void CommSSLChksum::addData(const uint8_t* data, size_t len)
{
    PASSERT(!finished);
    COMMSSL_CHECK(EVP_DigestUpdate(ctx.get(), data, len) == 1, "CommSSLChksum: digest update failed");
}

void CommSSLChksum::chksum(PBlock& out)
{
    PASSERT(!finished);
    finished = true;
    unsigned int written = 0;
    COMMSSL_CHECK(EVP_DigestFinal_ex(ctx.get(), out.alloc(maxChksumSize), &written) == 1,
                  "CommSSLChksum: digest final step failed");
    PASSERT(written <= maxChksumSize);
    out.cut(written);
}

CommSSLHMACSHA256::CommSSLHMACSHA256(const uint8_t* key, int keyLen)
{
    PASSERT(keyLen >= 0);
    CommSSLPtr<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    COMMSSL_CHECK(mac, "CommSSLHMACSHA256: HMAC not available");
    ctx.reset(EVP_MAC_CTX_new(mac.get()));
    COMMSSL_CHECK(ctx, "CommSSLHMACSHA256: no HMAC context");
    char digestName[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0), OSSL_PARAM_END};
    // An empty key is a valid HMAC key; the library wants a non-null pointer for it.
    static const uint8_t noKey = 0;
    COMMSSL_CHECK(EVP_MAC_init(ctx.get(), keyLen ? key : &noKey, static_cast<size_t>(keyLen), params) == 1,
                  "CommSSLHMACSHA256: HMAC initialisation failed");
}

void CommSSLHMACSHA256::addData(const uint8_t* data, size_t len)
{
    PASSERT(!finished);
    COMMSSL_CHECK(EVP_MAC_update(ctx.get(), data, len) == 1, "CommSSLHMACSHA256: HMAC update failed");
}

void CommSSLHMACSHA256::chksum(PBlock& out)
{
    PASSERT(!finished);
    finished = true;
    size_t written = 0;
    COMMSSL_CHECK(EVP_MAC_final(ctx.get(), out.alloc(maxChksumSize), &written, maxChksumSize) == 1,
                  "CommSSLHMACSHA256: HMAC final step failed");
    PASSERT(written <= maxChksumSize);
    out.cut(written);
}
