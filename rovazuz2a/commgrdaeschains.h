#ifndef rovazuz2a_commgrdaeschains_h_included
#define rovazuz2a_commgrdaeschains_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

class CommSSLAESEncrypt;
class CommSSLAESDecrypt;

// The two AES-CBC chains of the encrypting guards ("RSA", "AES_ENCRYPTED"): key and IV from
// EVP_BytesToKey (MD5, no salt, one iteration) over key material; each item goes on from the last
// ciphertext block of the one before, so the peer must see the items in the same order.
class _CommClientGuardAesChains
{
public:
    explicit _CommClientGuardAesChains(bool aes256_);
    _CommClientGuardAesChains(const _CommClientGuardAesChains&) = delete;
    _CommClientGuardAesChains& operator=(const _CommClientGuardAesChains&) = delete;
    ~_CommClientGuardAesChains();

    // Starts both chains from the material.
    void setKey(const uint8_t* material, size_t n);
    bool isKeyed() const { return encryptor != nullptr; }

    // Next item of the outgoing chain, appended as one BLOCK. Needs a key (assertion).
    void composeSealed(CommMsgBody& msg, const uint8_t* p, size_t n);
    // The grant: one BLOCK, the next item of the incoming chain; true only when it decrypts to
    // exactly the user name. A guard without a key refuses it.
    bool checkGrant(CommMsgParser& parser, const PString& user, const char* guardClass);
    // The same in two steps, for a guard that fetches the user name only once the block is open:
    // false when there is no key or the padding does not check out; plain is to be wiped.
    bool openGrant(CommMsgParser& parser, PBlock& plain, const char* guardClass);
    static bool isUser(const PBlock& plain, const PString& user);

    // User messages: the body's content as the next sealed BLOCK, and back (out's whole content).
    void wrap(CommMsgBody& out, const CommMsgBody& in) { composeSealed(out, in._readPtr(), in._size()); }
    void unwrap(CommMsgBody& out, CommMsgParser& parser);

private:
    // False when the padding does not check out.
    bool open(CommMsgParser& parser, PBlock& plain);

    bool aes256;
    std::unique_ptr<CommSSLAESEncrypt> encryptor;
    std::unique_ptr<CommSSLAESDecrypt> decryptor;
};

#endif
