#ifndef rovazuz2a_commsslcipher3_h_included
#define rovazuz2a_commsslcipher3_h_included

#include <cstdint>

#include "rovazuz2a/commsslcipher.h"

// Triple DES (DES-EDE3-CBC), one message per object: key and IV from a zero-terminated password
// (no salt), or given (24 and 8 bytes).
class CommSSL3DESEncrypt : public _CommSSLBlockEncrypt
{
public:
    explicit CommSSL3DESEncrypt(const char* password);
    CommSSL3DESEncrypt(const uint8_t* key, const uint8_t* iv);
};

class CommSSL3DESDecrypt : public _CommSSLBlockDecrypt
{
public:
    explicit CommSSL3DESDecrypt(const char* password);
    CommSSL3DESDecrypt(const uint8_t* key, const uint8_t* iv);
};

#endif
