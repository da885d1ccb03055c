#ifndef rovazuz2a_commsslverify_h_included
#define rovazuz2a_commsslverify_h_included

#include <cstddef>
#include <cstdint>
#include <span>

#include "rovazuz2a/commssl.h"

class PString;

// Checks one RSA signature (PKCS#1 v1.5) over the digest of the bytes fed: construct, set the key,
// feed, verify once. A new check needs a new object.
class CommSSLVerify
{
public:
    enum Digest
    {
        digestSHA1,
        digestSHA256
    };
    // One entry of a signed file list.
    struct Item
    {
        const char* name;
        const char* value;
    };

    explicit CommSSLVerify(Digest digest = digestSHA1);
    CommSSLVerify(const CommSSLVerify&) = delete;
    CommSSLVerify& operator=(const CommSSLVerify&) = delete;
    ~CommSSLVerify();

    // DER bytes of a PKCS#1 RSA public key. A key set before, or bytes that are no RSA key: PAssert.
    void setPublicKey(const uint8_t* der, size_t len);
    // A PEM public key from a file; the password goes to the library's default password callback.
    // A key set before, a file that does not open or a text that is no RSA key: PAssert.
    void setPublicKeyFromFile(const char* path, const char* password);
    void addData(const uint8_t* data, size_t len);
    // Feeds one file-list entry as name, '=', value and a line feed.
    void addItem(const Item& item);
    // Returns when the signature matches; else PInternalError "CommSSLVerify: verify failed". Without a
    // key: PInternalError "CommSSLVerify: no public key".
    void verify(const uint8_t* signature, size_t len);

    // A signed text: its first line (up to the first line feed, one leading '#' skipped) is the Base64
    // signature over every byte after that line feed. On success the line and its line feed are removed.
    // No line feed, or a zero byte in the first line: PInternalError "CommSSLVerify: verify failed";
    // a signature that does not match: the errors of verify.
    static void checkSignedText(PString& text, const uint8_t* der, size_t derLen);
    // A signed file list: the entries, in order, as addItem feeds them, against the Base64 signature and a
    // key given as Base64 text of its DER bytes. Throws as verify does, or PAssert for an unusable key.
    static void checkSignedList(std::span<const Item> items, const char* signatureBase64, const char* keyBase64);

private:
    void _setKey(EVP_PKEY* key);

    CommSSLPtr<EVP_MD_CTX> ctx;
    CommSSLPtr<EVP_PKEY> key;
    bool verified = false;
};

#endif
