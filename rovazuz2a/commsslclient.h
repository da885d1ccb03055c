#ifndef rovazuz2a_commsslclient_h_included
#define rovazuz2a_commsslclient_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

#include <openssl/ssl.h>

#include "plib/pstring.h"

// The "wyxssl0://host:port" addresses of TLS client links.
class CommSSL0
{
public:
    // The address must begin with the scheme (exact case), else PAssert. Without ':' the rest is the host
    // and port keeps its value.
    static void parseAddress(PString& host, int& port, const char* address);
    static void composeAddress(PString& out, const char* host, int port);
};

// The TLS client context of one thread manager, shared by its connection threads: certificates and names
// are added before they connect; afterwards it is only read.
class _CommSSLClient
{
public:
    // The constants the stored forms of certificates and names are keyed with: 64 bytes and a 32-bit word.
    // They only keep the built-in certificates and names from being read off the program; the data is
    // public, the constants protect nothing and are no secret. Settings with defaults; set them before any
    // stored form is read.
    struct StoredFormKey
    {
        uint8_t block[64];
        uint32_t word;
    };
    static StoredFormKey certificateKey;
    static StoredFormKey nameKey;
    static const StoredFormKey defaultCertificateKey;
    static const StoredFormKey defaultNameKey;

    _CommSSLClient();
    ~_CommSSLClient();
    _CommSSLClient(const _CommSSLClient&) = delete;
    _CommSSLClient& operator=(const _CommSSLClient&) = delete;

    SSL_CTX* context() const { return ctx; }

    // One PEM certificate the server's certificate must be issued by (or be); an unreadable one is PAssert.
    void addTrustedCertificate(const char* text, size_t length);
    // A certificate in the stored form: 4-byte big-endian length and ciphertext.
    void addEncryptedTrustedCertificate(const uint8_t* blob, uint32_t keyParameter);
    // A CommonName of which the server's certificate must bear one.
    void requireServerName(const char* name);
    // A name in the stored form: Base64 of the ciphertext.
    void requireEncryptedServerName(const char* base64, uint32_t keyParameter);

    // Checks the certificate of a completed client handshake: issued by a trusted certificate, bearing one
    // of the required names, and issued for host (the name or address connected to) unless host is empty.
    void checkServerCertificate(SSL* ssl, const char* host = "") const;

    // Tools making the stored forms: the certificate as C string-literal source, the name as Base64.
    static void encryptCertificateSource(const char* text, uint32_t keyParameter, PString& out);
    static void encryptCommonName(const char* name, uint32_t keyParameter, PString& out);

    // Host name sent as server name indication; empty for none.
    PString sniHost;

private:
    SSL_CTX* ctx;
    X509_STORE* store;
    std::vector<PString> serverNames;
};

#endif
