#ifndef rovazuz2a_commsslaes_h_included
#define rovazuz2a_commsslaes_h_included

#include <cstdint>

#include "rovazuz2a/commsslcipher.h"

// AES-128-CBC (AES-256-CBC with aes256 set). One object serves any number of messages: each message
// goes on from the last ciphertext block of the one before, so an encryptor and a decryptor made alike
// must see the same messages in the same order.
class CommSSLAESEncrypt : public _CommSSLBlockEncrypt
{
public:
    // Key and IV from EVP_BytesToKey (MD5, one iteration) over the material and the 8-byte salt or none.
    CommSSLAESEncrypt(const uint8_t* material, int len, bool aes256, const uint8_t* salt);
    // Key (16 or 32 bytes) and IV (16 bytes) given directly.
    CommSSLAESEncrypt(const uint8_t* key, const uint8_t* iv, bool aes256);
};

class CommSSLAESDecrypt : public _CommSSLBlockDecrypt
{
public:
    CommSSLAESDecrypt(const uint8_t* material, int len, bool aes256, const uint8_t* salt);
    CommSSLAESDecrypt(const uint8_t* key, const uint8_t* iv, bool aes256);
};

#endif
