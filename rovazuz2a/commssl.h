#ifndef rovazuz2a_commssl_h_included
#define rovazuz2a_commssl_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/evp.h>

#include "rovazuz2a/commsslpassworddigest.h"

class PString;

// Owning pointers to the crypto library's objects, freed with the library's own functions.
struct CommSSLFree
{
    void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
    void operator()(EVP_MD* p) const { EVP_MD_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_MAC* p) const { EVP_MAC_free(p); }
    void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
template <class T>
using CommSSLPtr = std::unique_ptr<T, CommSSLFree>;

// Process-wide set-up of the crypto library and the helpers every cryptographic wrapper shares.
// The "default" and "legacy" providers (RC4 and DES are part of the protocols) are loaded once for the
// process, on the first initLibrary or on the first algorithm fetched, whichever comes first.
class CommSSL
{
public:
    // Counts one more user of the library; the first call loads the providers and seeds the generator.
    static void initLibrary();
    // Counts one user less; nothing below 0. The providers stay loaded: objects on other threads
    // may still hold their algorithms.
    static void cleanupLibrary();
    // Users counted by initLibrary and not yet released by cleanupLibrary.
    static int libraryUsers();
    // Frees the calling thread's error queue and thread-local state; every TLS thread calls it as it ends.
    static void freeThreadErrorState();

    // The process's counted start-up of the library: the first init (or the first after the count
    // has returned to 0) loads the library's error texts and TLS tables and draws a first random
    // value; each cleanup balances one init, and the one that brings the count to 0 releases the
    // tables. Thread-safe: concurrent first calls set the library up once. PSystemError when the
    // start-up lock fails.
    static void init();
    static void cleanup();
    // Called inside a full set-up, under the start-up lock; tests hold a set-up there.
    static inline void (*setUpHook)() = nullptr;
    // Calls of init not yet balanced by cleanup.
    static int useCount();
    // Full set-ups performed in this process.
    static int setupCount();
    // The calling thread's identity as the library's thread-id callback gives it.
    static unsigned long threadId();

    // Fills n bytes from the library's generator; a failure throws the library's error.
    static void randomBytes(uint8_t* buffer, size_t n);

    // Throws PInternalError with the library's text for its oldest queued error (at most 199 characters)
    // and clears the queue. When nothing is queued the text is `what` (empty without one).
    [[noreturn]] static void throwLastError(const char* what = nullptr);
    // Throws PAssert whose condition is the library's text for its oldest queued error (or `what`),
    // for the wrappers whose failures are misuse; clears the queue.
    [[noreturn]] static void throwLastAssert(const char* what, const char* file, int line);
    // out = the library's text for its oldest queued error (empty when nothing is queued); clears the queue.
    static void lastErrorText(PString& out);

    // Algorithms fetched from the loaded providers; an unknown name throws the library's error.
    // Names are the library's ("AES-128-CBC", "RC4", "SHA256", ...).
    static CommSSLPtr<EVP_CIPHER> fetchCipher(const char* name);
    static CommSSLPtr<EVP_MD> fetchDigest(const char* name);

    // The password digest the guards send instead of a clear password.
    static void passwordDigest(PBlock& out, const char* password)
    {
        CommSSLPasswordDigest::passwordDigest(out, password);
    }
    static void passwordDigestBase64(PString& out, const char* password)
    {
        CommSSLPasswordDigest::passwordDigestBase64(out, password);
    }
    static bool checkPasswordDigest(const char* base64, const char* password)
    {
        return CommSSLPasswordDigest::checkPasswordDigest(base64, password);
    }
};

// A library call's result checked: a failure throws the library's error, named by `what` when the
// library queued none.
#define COMMSSL_CHECK(ok, what)                                                                                \
    do {                                                                                                       \
        if (!(ok))                                                                                             \
            CommSSL::throwLastError(what);                                                                     \
    } while (0)

// The same for calls whose failure the wrappers treat as misuse: PAssert with the library's text.
#define COMMSSL_ASSERT(ok, what)                                                                               \
    do {                                                                                                       \
        if (!(ok))                                                                                             \
            CommSSL::throwLastAssert(what, __FILE__, __LINE__);                                                \
    } while (0)

#endif
