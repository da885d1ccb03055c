#include "rovazuz2a/commsslaes.h"

#include "plib/perror.h"

namespace {

const char* aesName(bool aes256)
{
    return aes256 ? "AES-256-CBC" : "AES-128-CBC";
}

size_t materialLength(int len)
{
    PASSERT(len >= 0);
    return static_cast<size_t>(len);
}

} // namespace

CommSSLAESEncrypt::CommSSLAESEncrypt(const uint8_t* material, int len, bool aes256, const uint8_t* salt)
    : _CommSSLBlockEncrypt(aesName(aes256), true, material, materialLength(len), salt)
{
}

CommSSLAESEncrypt::CommSSLAESEncrypt(const uint8_t* key, const uint8_t* iv, bool aes256)
    : _CommSSLBlockEncrypt(aesName(aes256), true, key, iv)
{
}

CommSSLAESDecrypt::CommSSLAESDecrypt(const uint8_t* material, int len, bool aes256, const uint8_t* salt)
    : _CommSSLBlockDecrypt(aesName(aes256), true, material, materialLength(len), salt)
{
}

CommSSLAESDecrypt::CommSSLAESDecrypt(const uint8_t* key, const uint8_t* iv, bool aes256)
    : _CommSSLBlockDecrypt(aesName(aes256), true, key, iv)
{
}
