#include <pthread.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include "plib/pcriticalsection.h"
#include "rovazuz2a/commssl.h"

// The library of this build sets itself up thread-safely and takes its own locks: the thread-id and
// locking callbacks are not installed; the count, its lock and the order of the calls stay.
namespace
{
struct StartUp
{
    PCriticalSection lock;
    int useCount = 0;
    int setups = 0;
};

StartUp& startUp()
{
    static StartUp state;
    return state;
}
} // namespace

void CommSSL::init()
{
    StartUp& s = startUp();
    PLock lock(s.lock);
    if (s.useCount == 0) {
        SSL_load_error_strings();
        SSL_library_init();
        unsigned char first[8];
        RAND_bytes(first, sizeof(first));
        OPENSSL_cleanse(first, sizeof(first));
        if (setUpHook)
            setUpHook();
        ++s.setups;
    }
    ++s.useCount;
}

void CommSSL::cleanup()
{
    StartUp& s = startUp();
    PLock lock(s.lock);
    if (s.useCount == 0)
        return;
    if (--s.useCount == 0) {
        EVP_cleanup();
        CRYPTO_cleanup_all_ex_data();
        ERR_free_strings();
    }
}

int CommSSL::useCount()
{
    StartUp& s = startUp();
    PLock lock(s.lock);
    return s.useCount;
}

int CommSSL::setupCount()
{
    StartUp& s = startUp();
    PLock lock(s.lock);
    return s.setups;
}

unsigned long CommSSL::threadId()
{
    return static_cast<unsigned long>(pthread_self());
}
