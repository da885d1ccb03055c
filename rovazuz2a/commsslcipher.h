#ifndef rovazuz2a_commsslcipher_h_included
#define rovazuz2a_commsslcipher_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "rovazuz2a/commssl.h"

class PString;

// One cipher context that collects a message's output in a block: the core of the AES, DES and
// Triple-DES objects. Encryption pads (PKCS#7). Used by one thread at a time.
class _CommSSLBlockCipher
{
public:
    // Key and IV from EVP_BytesToKey (MD5, one iteration) over the material and the 8-byte salt (or none).
    // A chained cipher is re-armed after each message with its last ciphertext block as the next IV,
    // so that consecutive messages form one CBC chain; an unchained one serves one message.
    _CommSSLBlockCipher(const char* cipherName, bool encrypt, bool chained, const uint8_t* material, size_t len,
                        const uint8_t* salt);
    // Key and IV given directly, of the cipher's own lengths.
    _CommSSLBlockCipher(const char* cipherName, bool encrypt, bool chained, const uint8_t* key, const uint8_t* iv);
    _CommSSLBlockCipher(const _CommSSLBlockCipher&) = delete;
    _CommSSLBlockCipher& operator=(const _CommSSLBlockCipher&) = delete;
    ~_CommSSLBlockCipher();

    void addData(const uint8_t* data, size_t len);
    // Ends the message and hands its whole output to out (out's old content is dropped). False when a
    // decryption's last block does not unpad (wrong key or damaged data): out then lacks that block.
    bool finish(PBlock& out);

private:
    void _init(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv);
    uint8_t* _reserve(size_t n);

    CommSSLPtr<EVP_CIPHER_CTX> ctx;
    PBlock output;
    size_t reserved = 0; // bytes at the end of output not yet written
    bool encrypting;
    bool chained;
    bool finished = false;
};

// Encrypting and decrypting faces of a block cipher; the concrete classes only pick cipher and keying.
class _CommSSLBlockEncrypt
{
public:
    void addData(const uint8_t* data, size_t len) { cipher.addData(data, len); }
    // out = the whole ciphertext of the message.
    void encrypt(PBlock& out) { cipher.finish(out); }

protected:
    template <class... Args>
    explicit _CommSSLBlockEncrypt(const char* cipherName, bool chained, Args... keying)
        : cipher(cipherName, true, chained, keying...)
    {
    }

private:
    _CommSSLBlockCipher cipher;
};

class _CommSSLBlockDecrypt
{
public:
    void addData(const uint8_t* data, size_t len) { cipher.addData(data, len); }
    // out = the whole plaintext of the message; false when the padding of the last block is wrong, and
    // then out lacks that block's bytes. Callers check what they decrypt.
    bool decrypt(PBlock& out) { return cipher.finish(out); }

protected:
    template <class... Args>
    explicit _CommSSLBlockDecrypt(const char* cipherName, bool chained, Args... keying)
        : cipher(cipherName, false, chained, keying...)
    {
    }

private:
    _CommSSLBlockCipher cipher;
};

// DES-CBC, one message per object: key and IV from a zero-terminated password (no salt), or given
// (8 bytes each).
class CommSSLDESEncrypt : public _CommSSLBlockEncrypt
{
public:
    explicit CommSSLDESEncrypt(const char* password);
    CommSSLDESEncrypt(const uint8_t* key, const uint8_t* iv);
};

class CommSSLDESDecrypt : public _CommSSLBlockDecrypt
{
public:
    explicit CommSSLDESDecrypt(const char* password);
    CommSSLDESDecrypt(const uint8_t* key, const uint8_t* iv);
};

// A running RC4 key stream keyed by EVP_BytesToKey (MD5, one iteration) over password bytes and an
// optional 8-byte salt. Each call continues where the last one stopped; output has the input's length.
class _CommSSLStreamCipher
{
public:
    _CommSSLStreamCipher(bool encrypt, const uint8_t* password, size_t len, const uint8_t* salt);
    _CommSSLStreamCipher(const _CommSSLStreamCipher&) = delete;
    _CommSSLStreamCipher& operator=(const _CommSSLStreamCipher&) = delete;
    ~_CommSSLStreamCipher();

    // Writes len transformed bytes to dst (which may be data itself).
    void transform(const uint8_t* data, size_t len, uint8_t* dst);
    // Appends len transformed bytes to out.
    void transform(const uint8_t* data, size_t len, PBlock& out) { transform(data, len, out._realloc(len)); }

private:
    CommSSLPtr<EVP_CIPHER_CTX> ctx;
};

class CommSSLRC4Encrypt : private _CommSSLStreamCipher
{
public:
    CommSSLRC4Encrypt(const char* password, const uint8_t* salt);
    CommSSLRC4Encrypt(const uint8_t* password, size_t len, const uint8_t* salt)
        : _CommSSLStreamCipher(true, password, len, salt)
    {
    }

    void encrypt(const uint8_t* data, size_t len, PBlock& out) { transform(data, len, out); }
    void encrypt(const uint8_t* data, size_t len, uint8_t* dst) { transform(data, len, dst); }
};

class CommSSLRC4Decrypt : private _CommSSLStreamCipher
{
public:
    CommSSLRC4Decrypt(const char* password, const uint8_t* salt);
    CommSSLRC4Decrypt(const uint8_t* password, size_t len, const uint8_t* salt)
        : _CommSSLStreamCipher(false, password, len, salt)
    {
    }

    void decrypt(const uint8_t* data, size_t len, PBlock& out) { transform(data, len, out); }
    void decrypt(const uint8_t* data, size_t len, uint8_t* dst) { transform(data, len, dst); }
};

// The password-based RC4 decryptor of subscription names: salted with the first 8 characters of a salt
// text (which must have at least 8). A wrong password is not detected: it yields other bytes.
class CommSSLStreamDecrypt : private _CommSSLStreamCipher
{
public:
    CommSSLStreamDecrypt(const char* password, size_t len, const char* salt);

    // out = the len plain bytes (zero-terminated; the bytes themselves may hold zeros).
    void decrypt(const uint8_t* data, size_t len, PString& out);
};

#endif
