#include "rovazuz2a/commsslcipher.h"

#include <climits>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace {

// Key and IV of a cipher from EVP_BytesToKey (MD5, one iteration); wiped when it goes.
struct DerivedKey
{
    DerivedKey(const EVP_CIPHER* cipher, const uint8_t* material, size_t len, const uint8_t* salt)
    {
        PASSERT(len <= INT_MAX);
        CommSSLPtr<EVP_MD> md5 = CommSSL::fetchDigest("MD5");
        COMMSSL_CHECK(EVP_BytesToKey(cipher, md5.get(), salt, material, static_cast<int>(len), 1, key, iv) > 0,
                      "CommSSL: key derivation failed");
    }
    ~DerivedKey()
    {
        OPENSSL_cleanse(key, sizeof(key));
        OPENSSL_cleanse(iv, sizeof(iv));
    }

    uint8_t key[EVP_MAX_KEY_LENGTH];
    uint8_t iv[EVP_MAX_IV_LENGTH];
};

CommSSLPtr<EVP_CIPHER_CTX> newContext()
{
    CommSSLPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    COMMSSL_CHECK(ctx, "CommSSL: no cipher context");
    return ctx;
}

int checkedLength(size_t len)
{
    PASSERT(len <= INT_MAX);
    return static_cast<int>(len);
}

} // namespace

_CommSSLBlockCipher::_CommSSLBlockCipher(const char* cipherName, bool encrypt, bool chained_, const uint8_t* material,
                                         size_t len, const uint8_t* salt)
    : ctx(newContext()), encrypting(encrypt), chained(chained_)
{
    CommSSLPtr<EVP_CIPHER> cipher = CommSSL::fetchCipher(cipherName);
    DerivedKey derived(cipher.get(), material, len, salt);
    _init(cipher.get(), derived.key, derived.iv);
}

_CommSSLBlockCipher::_CommSSLBlockCipher(const char* cipherName, bool encrypt, bool chained_, const uint8_t* key,
                                         const uint8_t* iv)
    : ctx(newContext()), encrypting(encrypt), chained(chained_)
{
    _init(CommSSL::fetchCipher(cipherName).get(), key, iv);
}

_CommSSLBlockCipher::~_CommSSLBlockCipher()
{
    // A decryptor's unfinished output is plaintext.
    if (output.ptr())
        OPENSSL_cleanse(output.ptr(), output.size());
}

void _CommSSLBlockCipher::_init(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv)
{
    COMMSSL_CHECK(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypting ? 1 : 0) == 1,
                  "CommSSL: cipher initialisation failed");
}

// Makes sure at least n bytes are reserved at the end of the output; returns the first of them.
uint8_t* _CommSSLBlockCipher::_reserve(size_t n)
{
    if (reserved < n) {
        output._realloc(n - reserved);
        reserved = n;
    }
    return output.ptr() + output.size() - reserved;
}

void _CommSSLBlockCipher::addData(const uint8_t* data, size_t len)
{
    PASSERT(!finished);
    if (len == 0)
        return;
    uint8_t* dst = _reserve(EVP_CIPHER_CTX_get_block_size(ctx.get()) + len);
    int written = 0;
    COMMSSL_CHECK(EVP_CipherUpdate(ctx.get(), dst, &written, data, checkedLength(len)) == 1,
                  "CommSSL: cipher update failed");
    PASSERT(written >= 0 && static_cast<size_t>(written) <= reserved);
    reserved -= written;
}

bool _CommSSLBlockCipher::finish(PBlock& out)
{
    PASSERT(!finished);
    uint8_t* dst = _reserve(EVP_CIPHER_CTX_get_block_size(ctx.get()));
    int written = 0;
    bool ok = EVP_CipherFinal_ex(ctx.get(), dst, &written) == 1;
    if (!ok) {
        // Encryption has no reason to fail; a decryption's bad padding is the caller's to judge.
        if (encrypting)
            CommSSL::throwLastError("CommSSL: cipher final step failed");
        ERR_clear_error();
        written = 0;
    }
    PASSERT(written >= 0 && static_cast<size_t>(written) <= reserved);
    reserved -= written;
    output.cut(output.size() - reserved);
    reserved = 0;
    out.moveFrom(output);

    if (!chained) {
        finished = true;
        return ok;
    }
    // The next message goes on from the chaining value: the last ciphertext block produced or consumed.
    uint8_t iv[EVP_MAX_IV_LENGTH];
    COMMSSL_CHECK(EVP_CIPHER_CTX_get_updated_iv(ctx.get(), iv, EVP_CIPHER_CTX_get_iv_length(ctx.get())) == 1,
                  "CommSSL: cipher chaining value unavailable");
    bool rearmed = EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv, -1) == 1;
    OPENSSL_cleanse(iv, sizeof(iv));
    COMMSSL_CHECK(rearmed, "CommSSL: cipher re-initialisation failed");
    return ok;
}

CommSSLDESEncrypt::CommSSLDESEncrypt(const char* password)
    : _CommSSLBlockEncrypt("DES-CBC", false, reinterpret_cast<const uint8_t*>(password), strlen(password), nullptr)
{
}

CommSSLDESEncrypt::CommSSLDESEncrypt(const uint8_t* key, const uint8_t* iv) : _CommSSLBlockEncrypt("DES-CBC", false, key, iv)
{
}

CommSSLDESDecrypt::CommSSLDESDecrypt(const char* password)
    : _CommSSLBlockDecrypt("DES-CBC", false, reinterpret_cast<const uint8_t*>(password), strlen(password), nullptr)
{
}

CommSSLDESDecrypt::CommSSLDESDecrypt(const uint8_t* key, const uint8_t* iv) : _CommSSLBlockDecrypt("DES-CBC", false, key, iv)
{
}

_CommSSLStreamCipher::_CommSSLStreamCipher(bool encrypt, const uint8_t* password, size_t len, const uint8_t* salt)
    : ctx(newContext())
{
    CommSSLPtr<EVP_CIPHER> rc4 = CommSSL::fetchCipher("RC4");
    DerivedKey derived(rc4.get(), password, len, salt);
    COMMSSL_CHECK(EVP_CipherInit_ex(ctx.get(), rc4.get(), nullptr, derived.key, nullptr, encrypt ? 1 : 0) == 1,
                  "CommSSL: cipher initialisation failed");
}

_CommSSLStreamCipher::~_CommSSLStreamCipher() = default;

void _CommSSLStreamCipher::transform(const uint8_t* data, size_t len, uint8_t* dst)
{
    if (len == 0)
        return;
    int written = 0;
    COMMSSL_CHECK(EVP_CipherUpdate(ctx.get(), dst, &written, data, checkedLength(len)) == 1,
                  "CommSSL: cipher update failed");
    PASSERT(static_cast<size_t>(written) == len);
}

CommSSLRC4Encrypt::CommSSLRC4Encrypt(const char* password, const uint8_t* salt)
    : _CommSSLStreamCipher(true, reinterpret_cast<const uint8_t*>(password), strlen(password), salt)
{
}

CommSSLRC4Decrypt::CommSSLRC4Decrypt(const char* password, const uint8_t* salt)
    : _CommSSLStreamCipher(false, reinterpret_cast<const uint8_t*>(password), strlen(password), salt)
{
}

namespace {

const uint8_t* streamSalt(const char* salt)
{
    PASSERT(salt && strlen(salt) >= 8);
    return reinterpret_cast<const uint8_t*>(salt);
}

} // namespace

CommSSLStreamDecrypt::CommSSLStreamDecrypt(const char* password, size_t len, const char* salt)
    : _CommSSLStreamCipher(false, reinterpret_cast<const uint8_t*>(password), len, streamSalt(salt))
{
}

void CommSSLStreamDecrypt::decrypt(const uint8_t* data, size_t len, PString& out)
{
    // The plain bytes go straight into a string buffer of their own: they may hold zeros, which a text
    // append would stop at.
    PString plain;
    if (len > 0) {
        plain.p = static_cast<char*>(
            PBufferRules::mallocOrThrow(len + 1, "CommSSLStreamDecrypt::decrypt, number of bytes requested"));
        plain.reserved = len + 1;
        plain.p[0] = 0;
        plain.sz = 1;
        transform(data, len, reinterpret_cast<uint8_t*>(plain.p));
        plain.p[len] = 0;
        plain.sz = len + 1;
    }
    out.swap(plain);
}
