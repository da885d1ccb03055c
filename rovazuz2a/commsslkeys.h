#ifndef rovazuz2a_commsslkeys_h_included
#define rovazuz2a_commsslkeys_h_included

#include <vector>

#include "plib/pblock.h"
#include "plib/psettingstable.h"
#include "plib/pstring.h"

// The public keys that the signed files are checked with, as named settings with their defaults, in
// one place. The defaults are empty: a build or an installation supplies its own keys (the matching
// private keys sign the files), and a check without a key fails. Set them at start-up, before any
// thread checks a file; they are not locked.
class CommSSLKeys
{
public:
    using Setting = PSettingRow;
    // "signedinikey": Base64 of the DER PKCS#1 RSA public key of the signed INI files.
    // "updatekeys": the updater's keys, each Base64 of a DER PKCS#1 RSA public key, tried in order,
    // separated by commas.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them.
    static bool set(const char* name, const char* value);
    // The current value of a setting; null for an unknown name.
    static const char* get(const char* name);
    // Puts the settings back to their defaults.
    static void reset();

    // der = the signed-INI key's DER bytes (empty when none is set).
    static void signedIniKey(PBlock& der);
    // The updater's keys as Base64 texts, in order.
    static std::vector<PString> updateKeys();
};

#endif
