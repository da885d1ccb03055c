#include "rovazuz2a/commssl.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace {

TEST(CommSSL, UsersAreCountedAndNeverBelowZero)
{
    int before = CommSSL::libraryUsers();
    CommSSL::initLibrary();
    CommSSL::initLibrary();
    CommSSL::cleanupLibrary();
    EXPECT_EQ(CommSSL::libraryUsers(), before + 1);
    CommSSL::cleanupLibrary();
    EXPECT_EQ(CommSSL::libraryUsers(), before);
    for (int i = 0; i <= before; ++i)
        CommSSL::cleanupLibrary();
    EXPECT_EQ(CommSSL::libraryUsers(), 0);
}

TEST(CommSSL, LegacyAlgorithmsOfTheProtocolsAreAvailable)
{
    for (const char* name : {"RC4", "DES-CBC", "DES-EDE3-CBC", "AES-128-CBC", "AES-256-CBC"})
        EXPECT_TRUE(CommSSL::fetchCipher(name)) << name;
    for (const char* name : {"MD5", "SHA1", "SHA256", "SHA512"})
        EXPECT_TRUE(CommSSL::fetchDigest(name)) << name;
    EXPECT_THROW(CommSSL::fetchCipher("NO-SUCH-CIPHER"), PInternalError);
}

TEST(CommSSL, ErrorsCarryTheLibrarysTextAndAreTakenOnce)
{
    // A failing parse queues the library's reason.
    const unsigned char garbage[] = "garbage";
    const unsigned char* p = garbage;
    EXPECT_EQ(d2i_PUBKEY(nullptr, &p, sizeof(garbage)), nullptr);
    try {
        CommSSL::throwLastError("fallback");
        FAIL();
    }
    catch (const PInternalError& e) {
        EXPECT_EQ(strncmp(e.message(), "error:", 6), 0) << e.message();
        EXPECT_LE(strlen(e.message()), 199u);
    }

    // The queue was emptied: nothing is blamed on a later failure that queued nothing.
    PString text("stale");
    CommSSL::lastErrorText(text);
    EXPECT_STREQ(text.c_str(), "");
    try {
        CommSSL::throwLastError("CommSSLTest: nothing queued");
        FAIL();
    }
    catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "CommSSLTest: nothing queued");
    }
    try {
        CommSSL::throwLastError();
        FAIL();
    }
    catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "");
    }
    EXPECT_THROW(CommSSL::throwLastAssert(nullptr, "f", 1), PAssert);
}

TEST(CommSSL, RandomBytesFillTheBuffer)
{
    uint8_t a[32] = {}, b[32] = {};
    CommSSL::randomBytes(a, sizeof(a));
    CommSSL::randomBytes(b, sizeof(b));
    EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
    CommSSL::freeThreadErrorState();
}

} // namespace
