#ifndef rovazuz2a_commsslsysinfo_h_included
#define rovazuz2a_commsslsysinfo_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plib/pblock.h"
#include "plib/pinitext.h"
#include "plib/psysteminfo.h"
#include "plib/pstring.h"

// The machine's identity with fresh installation identifiers drawn from the crypto library and texts
// reported as MD5 checksums, and the encryption of the passwords the client stores on disk.
//
// A password is encrypted with DES-CBC keyed by a list of name/value pairs: the machine's pairs (the
// value opens only on the machine that stored it) or a salt and built-in pairs (settings
// "storedpwd*" of CommSSLGuardSettings). Stored forms in settings values:
//   "@<version>@<Base64>"         machine pairs of that version,
//   "@<version>@<salt>@<Base64>"  salted, version 0 or 1,
//   anything not starting with "@" is plain text.
// A wrong key or damaged data throws PInternalError "CommSSLSystemInfo::decryptPassword(): decryption
// error"; a malformed stored form is a PAssert. Used by one thread at a time.
class CommSSLSystemInfo : public PSystemInfo
{
public:
    // Both numbers from 8 random bytes of the crypto library, each 4 in machine order.
    void getRandomPair(int& first, unsigned& second);
    // hashData over the text's characters.
    void hashString(const PString& in, PString& out);
    // out = the MD5 of the bytes as 32 upper-case hexadecimal digits.
    static void hashData(const uint8_t* data, size_t len, PString& out);

    void makeIdNumbers(uint32_t& first, uint32_t& second) override;
    void encodeText(const char* in, PString& out) override;

    // The pairs may come in any order: they are sorted by name, then value, before use.
    // out = the ciphertext of the password and its terminating zero.
    static void encryptPassword(PBlock& out, const std::vector<PNameValue>& pairs, const char* password);
    // Appends the Base64 of the ciphertext to out.
    static void encryptPasswordBase64(PString& out, const std::vector<PNameValue>& pairs, const char* password);
    static void decryptPassword(PString& out, const std::vector<PNameValue>& pairs, const uint8_t* data, size_t len);
    static void decryptPasswordBase64(PString& out, const std::vector<PNameValue>& pairs, const char* base64);
    // Appends the machine's pairs as a CommSSLSystemInfo collects them; true when a new installation
    // identifier was made.
    static bool getSystemInfo(std::vector<PNameValue>& out);

    // out = the password of a settings value in the machine form, or the value itself when it is plain
    // text; a plain value is logged with a hint to store it encrypted (without any form of the password).
    static void readPassword(PString& out, const char* section, const char* key, const char* value);
    // out = the salted form of the password under a fresh random salt; version 0 or 1.
    static void encryptSaltedPassword(PString& out, int version, const char* password);
    // out = the password of a salted form, or the value itself when it is plain text.
    static void decryptSaltedPassword(PString& out, const char* value);
};

#endif
