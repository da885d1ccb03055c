#ifndef rovazuz2a_commsslpassworddigest_h_included
#define rovazuz2a_commsslpassworddigest_h_included

#include "plib/pblock.h"
#include "plib/pstring.h"

// What the guards and the lobby send instead of a clear password: SHA-256 over the password's
// bytes and the salt setting "passworddigestsalt" (CommSSLGuardSettings).
class CommSSLPasswordDigest
{
public:
    // out = the 32-byte digest.
    static void passwordDigest(PBlock& out, const char* password);
    // out = its Base64 text, 44 characters.
    static void passwordDigestBase64(PString& out, const char* password);
    // True when the text is Base64 of exactly the password's 32-byte digest.
    static bool checkPasswordDigest(const char* base64, const char* password);
};

#endif
