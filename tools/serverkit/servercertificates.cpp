#include "tools/serverkit/servercertificates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "plib/perror.h"
#include "plib/pfilehandle.h"
#include "rovazuz2a/commssl.h"
#include "tools/serverkit/serversslerror.h"

namespace
{
constexpr const char* curveName = "P-256";
// The clients offer only suites with RSA key exchange ("AES128-SHA", "AES128-GCM-SHA256"), so the
// server's own key must be RSA; the CA's key signs only and stays EC.
constexpr unsigned int serverKeyBits = 2048;
constexpr const char* caCommonName = "Kestrune local test CA";
constexpr long validFromSeconds = -3600;
constexpr long validForSeconds = 30L * 24 * 3600;
constexpr int serialBits = 127;
constexpr size_t maxServerNameLength = 253;

struct Extension
{
    int nid;
    const char* value; // "%s" stands for the server name
};

const Extension caExtensions[] = {
    {NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
    {NID_key_usage, "critical,keyCertSign,cRLSign"},
    {NID_subject_key_identifier, "hash"},
};

const Extension serverExtensions[] = {
    {NID_basic_constraints, "critical,CA:FALSE"},
    {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
    {NID_ext_key_usage, "serverAuth"},
    {NID_subject_alt_name, "IP:127.0.0.1,DNS:%s"},
    {NID_subject_key_identifier, "hash"},
    {NID_authority_key_identifier, "keyid:always"},
};

template <class T, void (*freeFn)(T*)>
struct Freer
{
    void operator()(T* p) const { freeFn(p); }
};
using X509Ptr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BIOPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using BNPtr = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what)
{
    checkServerSSL(ok, "makeServerCertificates", what);
}

bool isHostName(const std::string& name)
{
    if (name.empty() || name.size() > maxServerNameLength)
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

void checkPrivateFolder(const std::string& folder)
{
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        throw PError(("makeServerCertificates: not a private folder: " + folder).c_str());
}

CommSSLPtr<EVP_PKEY> newCaKey()
{
    CommSSLPtr<EVP_PKEY> key(EVP_EC_gen(curveName));
    check(key != nullptr, "EC key generation failed");
    return key;
}

CommSSLPtr<EVP_PKEY> newServerKey()
{
    CommSSLPtr<EVP_PKEY> key(EVP_RSA_gen(serverKeyBits));
    check(key != nullptr, "RSA key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, const Extension& ext, const std::string& serverName)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::string value = ext.value;
    const size_t name = value.find("%s");
    if (name != std::string::npos)
        value.replace(name, 2, serverName);
    ExtensionPtr made(X509V3_EXT_conf_nid(nullptr, &ctx, ext.nid, value.c_str()));
    check(made != nullptr, "certificate extension refused");
    check(X509_add_ext(cert, made.get(), -1) == 1, "adding a certificate extension failed");
}

// A certificate for subjectKey named commonName, issued by issuer (null: by itself) and signed
// with issuerKey.
template <size_t N>
X509Ptr newCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                       const Extension (&extensions)[N], const std::string& serverName)
{
    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new failed");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "setting the version failed");
    BNPtr serial(BN_new());
    check(serial && BN_rand(serial.get(), serialBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1,
          "drawing a serial number failed");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
          "setting the serial number failed");
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), validFromSeconds) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), validForSeconds) != nullptr,
          "setting the validity failed");
    check(X509_set_pubkey(cert.get(), subjectKey) == 1, "setting the public key failed");
    X509_NAME* subject = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
          "setting the common name failed");
    X509* signer = issuer ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "setting the issuer failed");
    for (const Extension& ext : extensions)
        addExtension(cert.get(), signer, ext, serverName);
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing the certificate failed");
    return cert;
}

template <class Write>
std::string pemText(Write write, const char* what)
{
    BIOPtr bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr && write(bio.get()) == 1, what);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    check(length > 0 && data != nullptr, what);
    std::string text(data, static_cast<size_t>(length));
    OPENSSL_cleanse(data, static_cast<size_t>(length));
    return text;
}

// A private key's PEM text, wiped when dropped.
struct SecretText
{
    std::string text;
    ~SecretText() { OPENSSL_cleanse(text.data(), text.size()); }
};

// A new file of mode 0600 in place of whatever was there.
void writeFile(const std::string& path, const std::string& text)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw PSystemError(("Unable to replace " + path).c_str(), errno);
    PFileHandle file;
    file.open(path.c_str(), PFileHandle::createNew);
    file.write(text.data(), text.size());
    file.close();
}
} // namespace

ServerCertificates makeServerCertificates(const std::string& folder, const std::string& serverName)
{
    if (!isHostName(serverName))
        throw PError(("makeServerCertificates: invalid server name '" + serverName + "'").c_str());
    checkPrivateFolder(folder);

    CommSSLPtr<EVP_PKEY> caKey = newCaKey();
    X509Ptr ca = newCertificate(caKey.get(), caCommonName, nullptr, caKey.get(), caExtensions, serverName);
    CommSSLPtr<EVP_PKEY> serverKey = newServerKey();
    X509Ptr server =
        newCertificate(serverKey.get(), serverName, ca.get(), caKey.get(), serverExtensions, serverName);

    ServerCertificates out;
    out.caFile = folder + "/ca.pem";
    out.certificateFile = folder + "/server.pem";
    out.keyFile = folder + "/server.key";
    out.caPem =
        pemText([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); }, "writing the CA certificate failed");
    const SecretText key{pemText(
        [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); },
        "writing the server key failed")};
    writeFile(out.keyFile, key.text);
    writeFile(out.certificateFile,
              pemText([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); },
                      "writing the server certificate failed"));
    writeFile(out.caFile, out.caPem);
    return out;
}
