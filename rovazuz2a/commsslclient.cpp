#include "rovazuz2a/commsslclient.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "plib/perror.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslaes.h"
#include "rovazuz2a/commsslbase64.h"

namespace {

const char scheme[] = "wyxssl0://";
const size_t materialSize = 72;

struct X509Free
{
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};

void writeWordBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// 64-byte constant, 32-bit constant and the caller's key parameter, both big-endian.
void keyMaterial(uint8_t (&material)[materialSize], const _CommSSLClient::StoredFormKey& key, uint32_t parameter)
{
    memcpy(material, key.block, sizeof(key.block));
    writeWordBE(material + 64, key.word);
    writeWordBE(material + 68, parameter);
}

// plain = the decrypted text with its terminating zero checked; false when it is not one zero-ended text.
bool decryptText(PBlock& plain, const uint8_t* cipher, size_t len, const _CommSSLClient::StoredFormKey& key,
                 uint32_t parameter)
{
    uint8_t material[materialSize];
    keyMaterial(material, key, parameter);
    CommSSLAESDecrypt aes(material, materialSize, false, nullptr);
    OPENSSL_cleanse(material, sizeof(material));
    aes.addData(cipher, len);
    bool padded = aes.decrypt(plain);
    return padded && plain.size() >= 2 && plain.ptr()[plain.size() - 1] == 0 &&
           memchr(plain.ptr(), 0, plain.size() - 1) == nullptr;
}

void encryptText(PBlock& cipher, const char* text, const _CommSSLClient::StoredFormKey& key, uint32_t parameter)
{
    uint8_t material[materialSize];
    keyMaterial(material, key, parameter);
    CommSSLAESEncrypt aes(material, materialSize, false, nullptr);
    OPENSSL_cleanse(material, sizeof(material));
    aes.addData(reinterpret_cast<const uint8_t*>(text), strlen(text) + 1);
    aes.encrypt(cipher);
}

void wipe(PBlock& b)
{
    OPENSSL_cleanse(b.ptr(), b.size());
}

void appendHexByte(PString& out, uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append("\\x");
    out.appendChar(digits[b >> 4]);
    out.appendChar(digits[b & 15]);
}

} // namespace

const _CommSSLClient::StoredFormKey _CommSSLClient::defaultCertificateKey = {
    {0x3B, 0x91, 0x5E, 0xC2, 0x07, 0x6A, 0xF4, 0x28, 0xD3, 0x1C, 0x85, 0x4F, 0xB0, 0x69, 0xE7, 0x12,
     0x9A, 0x33, 0xCE, 0x58, 0x71, 0x0D, 0xA6, 0xFB, 0x24, 0x8E, 0x47, 0xD9, 0x60, 0xB5, 0x1F, 0x83,
     0xEA, 0x05, 0x7C, 0x96, 0x2D, 0xC8, 0x51, 0xBF, 0x0A, 0x64, 0xF1, 0x3E, 0x97, 0x26, 0xDB, 0x48,
     0x75, 0xAC, 0x19, 0xE3, 0x5A, 0x80, 0x3F, 0xC6, 0x6D, 0x02, 0xB9, 0x44, 0xEF, 0x1B, 0x92, 0x57},
    0x6C1E93A5u};
const _CommSSLClient::StoredFormKey _CommSSLClient::defaultNameKey = {
    {0xC4, 0x2F, 0x78, 0x0B, 0xE6, 0x53, 0x9D, 0x31, 0xAA, 0x67, 0x14, 0xF8, 0x4C, 0xB3, 0x06, 0x8F,
     0x5D, 0xE0, 0x29, 0x96, 0x7B, 0x42, 0xC1, 0x1E, 0x88, 0xF5, 0x3A, 0x6F, 0x03, 0xDC, 0xA1, 0x74,
     0x19, 0xBE, 0x65, 0x20, 0xD7, 0x8A, 0x4E, 0xF3, 0x36, 0x9B, 0x50, 0xCD, 0x0F, 0x72, 0xE9, 0x84,
     0x2B, 0x5F, 0xA8, 0x11, 0x7E, 0xC3, 0x98, 0x46, 0xFD, 0x0C, 0x61, 0xB7, 0x3D, 0xE4, 0x8B, 0x27},
    0x2F07D4B8u};
_CommSSLClient::StoredFormKey _CommSSLClient::certificateKey = _CommSSLClient::defaultCertificateKey;
_CommSSLClient::StoredFormKey _CommSSLClient::nameKey = _CommSSLClient::defaultNameKey;

void CommSSL0::parseAddress(PString& host, int& port, const char* address)
{
    size_t n = sizeof(scheme) - 1;
    PASSERT(PString::startsWith(address, scheme, n));
    const char* rest = address + n;
    const char* colon = strchr(rest, ':');
    if (!colon) {
        host.assign(rest);
        return;
    }
    host.assign(PString(rest, colon));
    port = atoi(colon + 1);
}

void CommSSL0::composeAddress(PString& out, const char* host, int port)
{
    out.append(scheme).append(host).appendChar(':').appendInt(port);
}

_CommSSLClient::_CommSSLClient() : ctx(nullptr), store(nullptr)
{
    CommSSL::initLibrary();
    ctx = SSL_CTX_new(TLS_client_method());
    PASSERT(ctx);
    store = X509_STORE_new();
    if (!store) {
        SSL_CTX_free(ctx);
        PASSERT(store);
    }
    SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2);
    // The servers speak up to TLS 1.2 with these two suites.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_set_cipher_list(ctx, "AES128-SHA:AES128-GCM-SHA256") != 1) {
        X509_STORE_free(store);
        SSL_CTX_free(ctx);
        CommSSL::throwLastError("_CommSSLClient: cipher list refused");
    }
    // Every link is one long-lived connection: nothing to resume.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
}

_CommSSLClient::~_CommSSLClient()
{
    X509_STORE_free(store);
    SSL_CTX_free(ctx);
    CommSSL::cleanupLibrary();
}

void _CommSSLClient::addTrustedCertificate(const char* text, size_t length)
{
    std::unique_ptr<BIO, X509Free> bio(BIO_new_mem_buf(text, static_cast<int>(length)));
    PASSERT(bio);
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio.get(), nullptr, SSL_CTX_get_default_passwd_cb(ctx),
                                                           SSL_CTX_get_default_passwd_cb_userdata(ctx)));
    if (!cert)
        CommSSL::throwLastAssert("_CommSSLClient: unreadable certificate", __FILE__, __LINE__);
    COMMSSL_ASSERT(X509_STORE_add_cert(store, cert.get()) == 1, "_CommSSLClient: X509_STORE_add_cert failed");
}

void _CommSSLClient::addEncryptedTrustedCertificate(const uint8_t* blob, uint32_t keyParameter)
{
    int32_t n = int32_t((uint32_t(blob[0]) << 24) | (uint32_t(blob[1]) << 16) | (uint32_t(blob[2]) << 8) | blob[3]);
    if (n <= 0)
        throw PInternalError("_CommSSLClient: invalid certificate");
    PBlock plain;
    bool ok = decryptText(plain, blob + 4, size_t(n), certificateKey, keyParameter);
    if (ok) {
        try {
            addTrustedCertificate(reinterpret_cast<const char*>(plain.ptr()), plain.size() - 1);
        } catch (...) {
            wipe(plain);
            throw;
        }
    }
    wipe(plain);
    if (!ok)
        throw PInternalError("_CommSSLClient: invalid certificate");
}

void _CommSSLClient::requireServerName(const char* name)
{
    serverNames.emplace_back(name);
}

void _CommSSLClient::requireEncryptedServerName(const char* base64, uint32_t keyParameter)
{
    PBlock cipher;
    CommSSLBase64::decode(cipher, base64);
    PBlock plain;
    bool ok = cipher.size() > 0 && decryptText(plain, cipher.ptr(), cipher.size(), nameKey, keyParameter);
    if (ok)
        requireServerName(reinterpret_cast<const char*>(plain.ptr()));
    wipe(plain);
    wipe(cipher);
    if (!ok)
        throw PInternalError("_CommSSLClient: invalid CN");
}

void _CommSSLClient::checkServerCertificate(SSL* ssl, const char* host) const
{
    std::unique_ptr<X509, X509Free> cert(SSL_get1_peer_certificate(ssl));
    if (!cert)
        throw PInternalError("_CommSSLClient: no server certificate");

    PString commonName;
    if (!serverNames.empty()) {
        size_t longest = 0;
        for (const PString& name : serverNames)
            longest = std::max(longest, name.length());
        // A CommonName longer than any required name arrives cut and cannot match.
        std::unique_ptr<char[]> buf(new char[longest + 2]);
        int len = X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, buf.get(),
                                            int(longest + 2));
        if (len >= 0 && len < int(longest + 2))
            commonName.assign(buf.get());
    }

    // Only the trusted certificates count, never what the server sends beside its own.
    std::unique_ptr<X509_STORE_CTX, X509Free> verify(X509_STORE_CTX_new());
    PASSERT(verify);
    COMMSSL_ASSERT(X509_STORE_CTX_init(verify.get(), store, cert.get(), nullptr) == 1,
                   "_CommSSLClient: X509_STORE_CTX_init failed");
    if (X509_verify_cert(verify.get()) != 1)
        throw PSSLError("_CommSSLClient: Certificate verification failed");

    if (!serverNames.empty()) {
        bool match = false;
        for (const PString& name : serverNames)
            match = match || strcmp(name.c_str(), commonName.c_str()) == 0;
        if (!match)
            throw PInternalError("_CommSSLClient: CommonName does not match");
    }

    // A trusted certificate issued for another host would let that host stand in for this one.
    if (host && *host) {
        int ip = X509_check_ip_asc(cert.get(), host, 0);
        bool hostOk = ip == -2 ? X509_check_host(cert.get(), host, 0, 0, nullptr) == 1 : ip == 1;
        if (!hostOk)
            throw PSSLError("_CommSSLClient: Certificate does not match the host");
    }
}

void _CommSSLClient::encryptCertificateSource(const char* text, uint32_t keyParameter, PString& out)
{
    PBlock cipher;
    encryptText(cipher, text, certificateKey, keyParameter);
    uint8_t length[4];
    writeWordBE(length, uint32_t(cipher.size()));
    out.appendChar('"');
    for (uint8_t b : length)
        appendHexByte(out, b);
    out.append("\"\n\"");
    for (size_t i = 0; i < cipher.size(); ++i) {
        appendHexByte(out, cipher.ptr()[i]);
        if (i > 0 && i % 16 == 0)
            out.append("\"\n\"");
    }
    if (!PString::endsWith(out.c_str(), "\"", 1))
        out.appendChar('"');
    out.appendChar(';');
}

void _CommSSLClient::encryptCommonName(const char* name, uint32_t keyParameter, PString& out)
{
    PBlock cipher;
    encryptText(cipher, name, nameKey, keyParameter);
    CommSSLBase64::encode(out, cipher.ptr(), cipher.size());
}
