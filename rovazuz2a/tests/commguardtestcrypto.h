#ifndef rovazuz2a_tests_commguardtestcrypto_h_included
#define rovazuz2a_tests_commguardtestcrypto_h_included

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

// The server's side of the guards' cryptography, written straight over the crypto library so that
// the tests check the client against an independent counterpart. Bytes are kept in strings.

// For one test: the crypto library's generator yields only zero bytes and rand() is seeded with
// a fixed value, so what a guard draws is known in advance. The previous generator comes back
// when this goes.
class GuardTestFixedRandom
{
public:
    GuardTestFixedRandom();
    ~GuardTestFixedRandom();
    GuardTestFixedRandom(const GuardTestFixedRandom&) = delete;
    GuardTestFixedRandom& operator=(const GuardTestFixedRandom&) = delete;

private:
    const void* previous;
};

// Finite-field Diffie-Hellman over big numbers, on the peer's prime or on one given.
class GuardTestDH
{
public:
    GuardTestDH(const std::string& prime, unsigned generator);
    // g^private mod p, minimal big-endian.
    std::string publicKey() const { return pub; }
    // peer^private mod p, minimal big-endian.
    std::string secret(const std::string& peerKey) const;
    std::string prime() const { return p; }

private:
    std::string p, priv, pub;
    unsigned g;
};

// 5^x mod p as minimal big-endian bytes.
std::string guardTestModExp(const std::string& prime, unsigned generator, const std::string& exponent);

// Base64 of SHA-256 over the password and the digest salt setting.
std::string guardTestPasswordDigest(const std::string& password);

// A CBC chain under a key and IV from EVP_BytesToKey (MD5, no salt, one iteration) over the material:
// each message goes on from the last ciphertext block of the one before.
class GuardTestCbcChain
{
public:
    GuardTestCbcChain(const std::string& material, bool aes256);
    std::string encrypt(const std::string& plain);
    // Empty (and the chain unchanged) when the padding does not check out.
    std::string decrypt(const std::string& cipherText);

private:
    std::string run(const std::string& in, bool encrypting, bool& ok);

    const char* cipherName;
    unsigned char key[32], iv[16];
};

// The server side of the guards that encrypt every user message ("RSA", "AES_ENCRYPTED"): mirror chains
// from the key material, the grant (the user name encrypted) and the user messages.
class GuardTestChainedServerGuard : public CommServerGuard
{
public:
    GuardTestChainedServerGuard(const char* name, bool aes256_) : CommServerGuard(name), aes256(aes256_) {}

    void wrapUserMsg(CommMsgBody& out, const CommMsgBody& in) override;
    void unwrapUserMsg(CommMsgBody& out, CommMsgParser& p) override;

    std::unique_ptr<GuardTestCbcChain> toClient, fromClient;

protected:
    void keyed(const std::string& material);
    // Posts the grant: a BLOCK with the sealed text (raw when sealed is false).
    void grant(const std::string& text, bool sealed = true);

private:
    bool aes256;
};

// Sends user messages both ways through a connected pair and checks that each arrives, in order,
// and that the client's chain moves on (the same body twice gives two ciphertexts).
void guardTestUserMessages(CommClientGuard& client, CommServerGuard& server);

// The protected block of the session encryption: 8 header bytes as the salt of EVP_BytesToKey over the
// secret, then RC4 (server version 1) or AES-128-CBC.
std::string guardTestProtect(const std::string& secret, int serverVersion, const std::string& plain,
                             const std::string& header = std::string(8, '\x5A'));
// Empty when the padding does not check out.
std::string guardTestRestore(const std::string& secret, int serverVersion, const std::string& block);

// The server's half of the session key exchange: reads the client's key request and composes the reply.
class GuardTestKeyServer
{
public:
    explicit GuardTestKeyServer(int serverVersion_) : serverVersion(serverVersion_) {}
    // UINT32 client version, BLOCK prime, BLOCK client key; returns the client version.
    uint32_t readKeyRequest(CommMsgParser& p);
    // INT32 server version, BLOCK server key.
    void composeKeyReply(CommMsgBody& body) const;

    std::string clientPrime, clientKey, secret;
    int serverVersion;

private:
    std::string serverKey;
};

// Serves one guard name with the guards that make() returns.
class GuardTestServerFactory : public CommServerGuardFactory
{
public:
    GuardTestServerFactory(const char* name_, std::function<std::unique_ptr<CommServerGuard>()> make_)
        : name(name_), make(std::move(make_))
    {
    }
    std::unique_ptr<CommServerGuard> createGuard(const std::vector<const char*>& names,
                                                 CommServerConnectionFactory*) override
    {
        for (const char* n : names)
            if (strcmp(n, name) == 0)
                return make();
        return nullptr;
    }

private:
    const char* name;
    std::function<std::unique_ptr<CommServerGuard>()> make;
};

// Hands out fixed credentials and counts the calls.
class GuardTestCallback : public CommClientAuthCallback
{
public:
    int calls = 0;
    std::string user = "alice", password = "s3cret", sid = "SID-1", extra = "x";
    void getAuthData(PString& u, PString& pw, PString& s, CommMsgBody& e) override;
};

std::string guardTestBlock(CommMsgParser& p);
CommMsgBody guardTestBody(const std::string& bytes);
// The wire form of content as a BLOCK and as a MSGBODY.
std::string guardTestBlockBytes(const std::string& content);
std::string guardTestMsgBodyBytes(const std::string& content);
// The guard prime setting's bytes, and the prime minus d (32 bytes).
std::string guardTestPrime();
std::string guardTestPrimeMinus(unsigned d);
// The session key request a client makes under GuardTestFixedRandom: UINT32 2, BLOCK prime, BLOCK 5^2
// (the generator of zeros gives the lowest private key the range allows, 2).
std::string guardTestFixedKeyRequest();
// Server auth data for a factory: INT32 version, then each block.
CommMsgBody guardTestServerData(int32_t version, const std::vector<std::string>& blocks);

#endif
