#include "tools/serverkit/servercertificates.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"

namespace
{
struct X509Free
{
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, X509Free>;

// What a PEM reader of the library makes of the file; null when it can't.
template <class T>
Owned<T> readPem(const std::string& path, T* (*read)(FILE*, T**, pem_password_cb*, void*))
{
    FILE* f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return nullptr;
    Owned<T> object(read(f, nullptr, nullptr, nullptr));
    fclose(f);
    return object;
}

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Seconds from now to the time (negative in the past).
long secondsFromNow(const ASN1_TIME* t)
{
    int days = 0;
    int seconds = 0;
    EXPECT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, t), 1);
    return days * 86400L + seconds;
}

class ServerCertificatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.path("certs");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        made = makeServerCertificates(folder, "localhost");
        ca = readPem(made.caFile, PEM_read_X509);
        server = readPem(made.certificateFile, PEM_read_X509);
        key = readPem(made.keyFile, PEM_read_PrivateKey);
        ASSERT_TRUE(ca && server && key);
    }

    // Whether the server certificate chains to the CA for that name or IP address.
    bool verifiesFor(const char* host, const char* ip)
    {
        Owned<X509_STORE> store(X509_STORE_new());
        X509_STORE_add_cert(store.get(), ca.get());
        Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
        X509_STORE_CTX_init(ctx.get(), store.get(), server.get(), nullptr);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
        if (host)
            X509_VERIFY_PARAM_set1_host(param, host, 0);
        if (ip)
            X509_VERIFY_PARAM_set1_ip_asc(param, ip);
        return X509_verify_cert(ctx.get()) == 1;
    }

    LogTestDir dir;
    std::string folder;
    ServerCertificates made;
    Owned<X509> ca;
    Owned<X509> server;
    Owned<EVP_PKEY> key;
};

TEST_F(ServerCertificatesTest, FilesAreOwnerOnlyAndTheCaTextIsTheCaFile)
{
    for (const std::string& path : {made.caFile, made.certificateFile, made.keyFile})
        EXPECT_EQ(modeOf(path), 0600u) << path;
    EXPECT_EQ(readFile(made.caFile), made.caPem);
    EXPECT_EQ(made.caPem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
}

TEST_F(ServerCertificatesTest, ServerCertificateChainsToTheCaForItsNameAndLoopbackOnly)
{
    const struct
    {
        const char* host;
        const char* ip;
        bool valid;
    } rows[] = {
        {"localhost", nullptr, true},
        {nullptr, "127.0.0.1", true},
        {"example.com", nullptr, false},
        {nullptr, "127.0.0.2", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(verifiesFor(row.host, row.ip), row.valid)
            << (row.host ? row.host : "") << (row.ip ? row.ip : "");
    EXPECT_EQ(X509_check_ca(ca.get()), 1);
    EXPECT_EQ(X509_check_ca(server.get()), 0);
}

TEST_F(ServerCertificatesTest, KeysAndValidityStartingAnHourAgoForThirtyDays)
{
    EXPECT_EQ(X509_check_private_key(server.get(), key.get()), 1);
    EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
    EVP_PKEY* caKey = X509_get0_pubkey(ca.get());
    ASSERT_NE(caKey, nullptr);
    char curve[64] = {};
    size_t length = 0;
    ASSERT_EQ(EVP_PKEY_get_utf8_string_param(caKey, "group", curve, sizeof curve, &length), 1);
    EXPECT_STREQ(curve, "prime256v1");
    for (X509* cert : {ca.get(), server.get()}) {
        EXPECT_NEAR(secondsFromNow(X509_get0_notBefore(cert)), -3600, 120);
        EXPECT_NEAR(secondsFromNow(X509_get0_notAfter(cert)), 30L * 86400, 120);
    }
}

TEST(ServerCertificates, RefusesAnUnsafeServerNameOrFolder)
{
    LogTestDir dir;
    const std::string open = dir.path("open");
    const std::string closed = dir.path("closed");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    const struct
    {
        std::string folder;
        std::string serverName;
    } rows[] = {
        {closed, ""},
        {closed, "localhost,DNS:example.com"},
        {closed, "local host"},
        {closed, std::string(254, 'a')},
        {open, "localhost"},
        {dir.path("absent"), "localhost"},
    };
    for (const auto& row : rows)
        EXPECT_THROW(makeServerCertificates(row.folder, row.serverName), PError) << row.folder << " " << row.serverName;
    EXPECT_FALSE(fileExists(open + "/server.key"));
}
} // namespace
