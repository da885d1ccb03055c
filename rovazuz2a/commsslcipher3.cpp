#include "rovazuz2a/commsslcipher3.h"

#include <cstring>

CommSSL3DESEncrypt::CommSSL3DESEncrypt(const char* password)
    : _CommSSLBlockEncrypt("DES-EDE3-CBC", false, reinterpret_cast<const uint8_t*>(password), strlen(password),
                           nullptr)
{
}

CommSSL3DESEncrypt::CommSSL3DESEncrypt(const uint8_t* key, const uint8_t* iv)
    : _CommSSLBlockEncrypt("DES-EDE3-CBC", false, key, iv)
{
}

CommSSL3DESDecrypt::CommSSL3DESDecrypt(const char* password)
    : _CommSSLBlockDecrypt("DES-EDE3-CBC", false, reinterpret_cast<const uint8_t*>(password), strlen(password),
                           nullptr)
{
}

CommSSL3DESDecrypt::CommSSL3DESDecrypt(const uint8_t* key, const uint8_t* iv)
    : _CommSSLBlockDecrypt("DES-EDE3-CBC", false, key, iv)
{
}
