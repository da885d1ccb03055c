#include "rovazuz2a/commssl.h"

#include <atomic>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace {

std::atomic<int> libraryUserCount{0};

// Loaded on first need and kept for the process: a failure throws and the next call tries again.
void loadProviders()
{
    struct Providers
    {
        Providers()
        {
            // "default" first, so that it stays the one the library picks where both offer an algorithm.
            defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
            COMMSSL_CHECK(defaultProvider, "CommSSL: unable to load the default provider");
            legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
            if (!legacyProvider) {
                OSSL_PROVIDER_unload(defaultProvider);
                CommSSL::throwLastError("CommSSL: unable to load the legacy provider");
            }
        }
        // Runs at exit before the library's own clean-up, which was registered before this object.
        ~Providers()
        {
            OSSL_PROVIDER_unload(legacyProvider);
            OSSL_PROVIDER_unload(defaultProvider);
        }

        OSSL_PROVIDER* defaultProvider;
        OSSL_PROVIDER* legacyProvider;
    };
    static Providers providers;
}

// The library's text for its oldest queued error, at most 199 characters; the rest of the queue is
// dropped so that it cannot be blamed on a later call.
void takeErrorText(char (&buf)[200])
{
    buf[0] = 0;
    unsigned long code = ERR_get_error();
    if (code != 0)
        ERR_error_string_n(code, buf, sizeof(buf));
    ERR_clear_error();
}

// The text an error is thrown with: the library's when it queued one, else the caller's.
const char* failureText(const char* libraryText, const char* what)
{
    if (libraryText[0])
        return libraryText;
    return what ? what : "";
}

} // namespace

void CommSSL::initLibrary()
{
    loadProviders();
    if (libraryUserCount.fetch_add(1) == 0) {
        // Only gets the generator going: a failure here shows at the first real draw.
        uint8_t seed[8];
        if (RAND_bytes(seed, sizeof(seed)) != 1)
            ERR_clear_error();
        OPENSSL_cleanse(seed, sizeof(seed));
    }
}

void CommSSL::cleanupLibrary()
{
    int n = libraryUserCount.load();
    while (n > 0 && !libraryUserCount.compare_exchange_weak(n, n - 1)) {
    }
}

int CommSSL::libraryUsers()
{
    return libraryUserCount.load();
}

void CommSSL::freeThreadErrorState()
{
    OPENSSL_thread_stop();
}

void CommSSL::randomBytes(uint8_t* buffer, size_t n)
{
    loadProviders();
    COMMSSL_CHECK(RAND_bytes(buffer, static_cast<int>(n)) == 1, "CommSSL: random generator failed");
}

void CommSSL::throwLastError(const char* what)
{
    char buf[200];
    takeErrorText(buf);
    throw PInternalError(failureText(buf, what));
}

void CommSSL::throwLastAssert(const char* what, const char* file, int line)
{
    char buf[200];
    takeErrorText(buf);
    throw PAssert(failureText(buf, what), file, line);
}

void CommSSL::lastErrorText(PString& out)
{
    char buf[200];
    takeErrorText(buf);
    out.assign(buf);
}

CommSSLPtr<EVP_CIPHER> CommSSL::fetchCipher(const char* name)
{
    loadProviders();
    CommSSLPtr<EVP_CIPHER> cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    COMMSSL_CHECK(cipher, "CommSSL: cipher not available");
    return cipher;
}

CommSSLPtr<EVP_MD> CommSSL::fetchDigest(const char* name)
{
    loadProviders();
    CommSSLPtr<EVP_MD> md(EVP_MD_fetch(nullptr, name, nullptr));
    COMMSSL_CHECK(md, "CommSSL: digest not available");
    return md;
}
