#include "rovazuz2a/commsslsysinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslchksum.h"
#include "rovazuz2a/commsslcipher.h"
#include "rovazuz2a/commsslguardsettings.h"

namespace {

constexpr size_t saltLength = 8;
constexpr const char saltAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int maxVersionDigits = 9;

// "name=value;" for every pair in strcmp order of name, then value; built in one allocation so that
// wiping it at the end leaves no copy behind.
class KeyText
{
public:
    explicit KeyText(const std::vector<PNameValue>& pairs)
    {
        std::vector<const PNameValue*> sorted;
        size_t length = 0;
        for (const PNameValue& nv : pairs) {
            sorted.push_back(&nv);
            length += nv.name.length() + nv.value.length() + 2;
        }
        std::sort(sorted.begin(), sorted.end(), [](const PNameValue* a, const PNameValue* b) {
            int byName = strcmp(a->name.c_str(), b->name.c_str());
            return byName != 0 ? byName < 0 : strcmp(a->value.c_str(), b->value.c_str()) < 0;
        });
        text.reserve(length + 1);
        for (const PNameValue* nv : sorted)
            text.append(nv->name.c_str()).append("=").append(nv->value.c_str()).append(";");
    }
    KeyText(const KeyText&) = delete;
    KeyText& operator=(const KeyText&) = delete;
    ~KeyText() { OPENSSL_cleanse(text.data(), text.capacity()); }

    const char* c_str() const { return text.c_str(); }

private:
    std::string text;
};

// One user of the crypto library for the scope, released however the scope ends.
struct LibraryUse
{
    LibraryUse() { CommSSL::initLibrary(); }
    ~LibraryUse() { CommSSL::cleanupLibrary(); }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;
};

// Reads the decimal version at p, which must be followed by "@"; returns the character after it.
const char* readVersion(const char* p, int& version)
{
    version = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        PASSERT(digits < maxVersionDigits);
        version = version * 10 + (*p - '0');
    }
    PASSERT(digits > 0 && *p == '@');
    return p + 1;
}

// Salt characters from the crypto library's generator; bytes beyond the last whole run of the
// alphabet are drawn again so that every character is equally likely.
void makeSalt(char (&salt)[saltLength + 1])
{
    constexpr unsigned alphabetSize = sizeof(saltAlphabet) - 1;
    constexpr unsigned limit = 256 / alphabetSize * alphabetSize;
    size_t n = 0;
    while (n < saltLength) {
        uint8_t bytes[saltLength];
        CommSSL::randomBytes(bytes, sizeof(bytes));
        for (size_t i = 0; i < sizeof(bytes) && n < saltLength; ++i)
            if (bytes[i] < limit)
                salt[n++] = saltAlphabet[bytes[i] % alphabetSize];
        OPENSSL_cleanse(bytes, sizeof(bytes));
    }
    salt[saltLength] = 0;
}

void saltedPairs(std::vector<PNameValue>& out, int version, const char* salt)
{
    PASSERT(version == 0 || version == 1);
    out.emplace_back("SALT", salt);
    CommSSLGuardSettings::storedPasswordPairs(version, out);
    if (version == 1)
        PSystemInfo::addPlatformInfo(out);
}

} // namespace

void CommSSLSystemInfo::getRandomPair(int& first, unsigned& second)
{
    uint8_t bytes[8];
    CommSSL::randomBytes(bytes, sizeof(bytes));
    memcpy(&first, bytes, 4);
    memcpy(&second, bytes + 4, 4);
    OPENSSL_cleanse(bytes, sizeof(bytes));
}

void CommSSLSystemInfo::hashString(const PString& in, PString& out)
{
    hashData(reinterpret_cast<const uint8_t*>(in.c_str()), in.length(), out);
}

void CommSSLSystemInfo::hashData(const uint8_t* data, size_t len, PString& out)
{
    CommSSLChksumMD5 md5;
    md5.addData(data, len);
    PBlock digest;
    md5.chksum(digest);
    out.clear();
    char hex[3];
    for (size_t i = 0; i < digest.size(); ++i) {
        snprintf(hex, sizeof(hex), "%02X", digest.ptr()[i]);
        out.append(hex);
    }
}

void CommSSLSystemInfo::makeIdNumbers(uint32_t& first, uint32_t& second)
{
    int a = 0;
    getRandomPair(a, second);
    first = static_cast<uint32_t>(a);
}

void CommSSLSystemInfo::encodeText(const char* in, PString& out)
{
    hashData(reinterpret_cast<const uint8_t*>(in), strlen(in), out);
}

void CommSSLSystemInfo::encryptPassword(PBlock& out, const std::vector<PNameValue>& pairs, const char* password)
{
    KeyText key(pairs);
    CommSSLDESEncrypt des(key.c_str());
    des.addData(reinterpret_cast<const uint8_t*>(password), strlen(password) + 1);
    des.encrypt(out);
}

void CommSSLSystemInfo::encryptPasswordBase64(PString& out, const std::vector<PNameValue>& pairs, const char* password)
{
    PBlock cipher;
    encryptPassword(cipher, pairs, password);
    CommSSLBase64::encode(out, cipher.ptr(), cipher.size());
}

void CommSSLSystemInfo::decryptPassword(PString& out, const std::vector<PNameValue>& pairs, const uint8_t* data,
                                        size_t len)
{
    KeyText key(pairs);
    CommSSLDESDecrypt des(key.c_str());
    des.addData(data, len);
    PBlock plain;
    bool unpadded = des.decrypt(plain);
    // One zero-terminated text and nothing else: anything more is a wrong key or damaged data.
    size_t n = plain.size();
    bool valid = unpadded && n > 0 && plain.ptr()[n - 1] == 0 && !memchr(plain.ptr(), 0, n - 1);
    if (valid)
        out.assign(reinterpret_cast<const char*>(plain.ptr()));
    if (plain.ptr())
        OPENSSL_cleanse(plain.ptr(), plain.capacity());
    if (!valid)
        throw PInternalError("CommSSLSystemInfo::decryptPassword(): decryption error");
}

void CommSSLSystemInfo::decryptPasswordBase64(PString& out, const std::vector<PNameValue>& pairs, const char* base64)
{
    PBlock cipher;
    CommSSLBase64::decode(cipher, base64);
    decryptPassword(out, pairs, cipher.ptr(), cipher.size());
}

bool CommSSLSystemInfo::getSystemInfo(std::vector<PNameValue>& out)
{
    CommSSLSystemInfo info;
    return info.PSystemInfo::getSystemInfo(out);
}

void CommSSLSystemInfo::readPassword(PString& out, const char* section, const char* key, const char* value)
{
    if (*value != '@') {
        out = value;
        // The log may leave the machine (it is mailed on request): it names the entry, never a form
        // of the password, encrypted or not.
        PLog("Warning: plain text %s; encrypted version is:", key);
        PLog("[%s]", section);
        PLog("%s=@%d@%s", key, getVersion(), "*");
        return;
    }
    int version = 0;
    const char* base64 = readVersion(value + 1, version);
    if (version != getVersion())
        setVersion(version);
    std::vector<PNameValue> pairs;
    getSystemInfo(pairs);
    decryptPasswordBase64(out, pairs, base64);
}

void CommSSLSystemInfo::encryptSaltedPassword(PString& out, int version, const char* password)
{
    LibraryUse library;
    char salt[saltLength + 1];
    makeSalt(salt);
    std::vector<PNameValue> pairs;
    saltedPairs(pairs, version, salt);
    out = "@";
    out.appendInt(version).append("@").append(salt).append("@");
    encryptPasswordBase64(out, pairs, password);
}

void CommSSLSystemInfo::decryptSaltedPassword(PString& out, const char* value)
{
    if (*value != '@') {
        out = value;
        return;
    }
    LibraryUse library;
    int version = 0;
    const char* saltBegin = readVersion(value + 1, version);
    const char* saltEnd = strchr(saltBegin, '@');
    PASSERT(saltEnd);
    std::vector<PNameValue> pairs;
    saltedPairs(pairs, version, PString(saltBegin, saltEnd).c_str());
    decryptPasswordBase64(out, pairs, saltEnd + 1);
}
