#include "rovazuz2a/commsslpassworddigest.h"

#include <cstring>

#include <openssl/crypto.h>

#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslchksum.h"
#include "rovazuz2a/commsslguardsettings.h"

void CommSSLPasswordDigest::passwordDigest(PBlock& out, const char* password)
{
    PBlock salt;
    CommSSLGuardSettings::passwordDigestSalt(salt);
    // The digest context is wiped as it is freed.
    CommSSLChksumSHA256 sha;
    sha.addData(reinterpret_cast<const uint8_t*>(password), strlen(password));
    sha.addData(salt.ptr(), salt.size());
    sha.chksum(out);
}

void CommSSLPasswordDigest::passwordDigestBase64(PString& out, const char* password)
{
    PBlock digest;
    passwordDigest(digest, password);
    out.clear();
    CommSSLBase64::encode(out, digest.ptr(), digest.size());
    OPENSSL_cleanse(digest.ptr(), digest.size());
}

bool CommSSLPasswordDigest::checkPasswordDigest(const char* base64, const char* password)
{
    PBlock given, digest;
    CommSSLBase64::decode(given, base64);
    passwordDigest(digest, password);
    bool same = given.size() == digest.size() && CRYPTO_memcmp(given.ptr(), digest.ptr(), digest.size()) == 0;
    OPENSSL_cleanse(digest.ptr(), digest.size());
    return same;
}
