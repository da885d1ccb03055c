#define OPENSSL_SUPPRESS_DEPRECATED // the library's own seam for its generator

#include "rovazuz2a/tests/commguardtestcrypto.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commssldh.h"
#include "rovazuz2a/commsslguardsettings.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

int zeroBytes(unsigned char* buf, int num)
{
    memset(buf, 0, static_cast<size_t>(num));
    return 1;
}

int zeroStatus()
{
    return 1;
}

const RAND_METHOD zeroRandom = {nullptr, zeroBytes, nullptr, nullptr, zeroBytes, zeroStatus};

CommSSLBNPtr bn(const std::string& bytesBE)
{
    return CommSSLBNPtr(BN_bin2bn(bytes(bytesBE), static_cast<int>(bytesBE.size()), nullptr));
}

std::string bytesOf(const BIGNUM* n)
{
    std::string out(static_cast<size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::string modExp(const std::string& base, const std::string& exponent, const std::string& prime)
{
    CommSSLBNPtr r(BN_new());
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(r.get(), bn(base).get(), bn(exponent).get(), bn(prime).get(), ctx);
    BN_CTX_free(ctx);
    return bytesOf(r.get());
}

// One message through a cipher under a key and IV; ok = the final block checked out.
std::string cipherRun(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
                      const std::string& in, bool encrypting, bool& ok)
{
    CommSSLPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypting ? 1 : 0);
    std::string out(in.size() + 32, '\0');
    int n = 0, m = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    EVP_CipherUpdate(ctx.get(), o, &n, bytes(in), static_cast<int>(in.size()));
    ok = EVP_CipherFinal_ex(ctx.get(), o + n, &m) == 1;
    out.resize(static_cast<size_t>(n + m));
    return out;
}

void deriveKey(const EVP_CIPHER* cipher, const std::string& material, const unsigned char* salt, unsigned char* key,
               unsigned char* iv)
{
    CommSSLPtr<EVP_MD> md5 = CommSSL::fetchDigest("MD5");
    EVP_BytesToKey(cipher, md5.get(), salt, bytes(material), static_cast<int>(material.size()), 1, key, iv);
}

// A protected block's cipher: salted with its 8 header bytes.
std::string saltedRun(int serverVersion, const std::string& secret, const std::string& header, const std::string& in,
                      bool encrypting, bool& ok)
{
    CommSSLPtr<EVP_CIPHER> cipher = CommSSL::fetchCipher(serverVersion == 1 ? "RC4" : "AES-128-CBC");
    unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
    deriveKey(cipher.get(), secret, bytes(header), key, iv);
    return cipherRun(cipher.get(), key, iv, in, encrypting, ok);
}

} // namespace

GuardTestFixedRandom::GuardTestFixedRandom() : previous(RAND_get_rand_method())
{
    RAND_set_rand_method(&zeroRandom);
    srand(1);
}

GuardTestFixedRandom::~GuardTestFixedRandom()
{
    RAND_set_rand_method(static_cast<const RAND_METHOD*>(previous));
}

std::string guardTestModExp(const std::string& prime, unsigned generator, const std::string& exponent)
{
    std::string g;
    for (unsigned v = generator; v; v >>= 8)
        g.insert(g.begin(), static_cast<char>(v & 0xFF));
    return modExp(g, exponent, prime);
}

GuardTestDH::GuardTestDH(const std::string& prime, unsigned generator) : p(prime), g(generator)
{
    priv.resize(20);
    CommSSL::randomBytes(reinterpret_cast<uint8_t*>(priv.data()), priv.size());
    priv[0] |= 1;
    pub = guardTestModExp(p, g, priv);
}

std::string GuardTestDH::secret(const std::string& peerKey) const
{
    return modExp(peerKey, priv, p);
}

std::string guardTestPasswordDigest(const std::string& password)
{
    PBlock salt;
    CommSSLGuardSettings::passwordDigestSalt(salt);
    std::string data = password + text(salt);
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
    unsigned char b64[64];
    int len = EVP_EncodeBlock(b64, digest, static_cast<int>(n));
    return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(len));
}

GuardTestCbcChain::GuardTestCbcChain(const std::string& material, bool aes256)
    : cipherName(aes256 ? "AES-256-CBC" : "AES-128-CBC")
{
    deriveKey(CommSSL::fetchCipher(cipherName).get(), material, nullptr, key, iv);
}

std::string GuardTestCbcChain::run(const std::string& in, bool encrypting, bool& ok)
{
    std::string out = cipherRun(CommSSL::fetchCipher(cipherName).get(), key, iv, in, encrypting, ok);
    const std::string& cipherText = encrypting ? out : in;
    if (ok && cipherText.size() >= 16)
        memcpy(iv, cipherText.data() + cipherText.size() - 16, 16);
    return out;
}

std::string GuardTestCbcChain::encrypt(const std::string& plain)
{
    bool ok;
    return run(plain, true, ok);
}

std::string GuardTestCbcChain::decrypt(const std::string& cipherText)
{
    bool ok;
    std::string plain = run(cipherText, false, ok);
    return ok ? plain : std::string();
}

std::string guardTestProtect(const std::string& secret, int serverVersion, const std::string& plain,
                             const std::string& header)
{
    bool ok;
    return header + saltedRun(serverVersion, secret, header, plain, true, ok);
}

std::string guardTestRestore(const std::string& secret, int serverVersion, const std::string& block)
{
    bool ok;
    std::string plain = saltedRun(serverVersion, secret, block.substr(0, 8), block.substr(8), false, ok);
    return ok ? plain : std::string();
}

uint32_t GuardTestKeyServer::readKeyRequest(CommMsgParser& p)
{
    uint32_t version;
    p.parseUINT32(version);
    clientPrime = guardTestBlock(p);
    clientKey = guardTestBlock(p);
    GuardTestDH dh(clientPrime, 5);
    serverKey = dh.publicKey();
    secret = dh.secret(clientKey);
    return version;
}

void GuardTestKeyServer::composeKeyReply(CommMsgBody& body) const
{
    body.composeINT32(serverVersion).composePBlock(bytes(serverKey), serverKey.size());
}

std::string guardTestBlock(CommMsgParser& p)
{
    const uint8_t* b;
    size_t n;
    p._parseVarBlock(b, n);
    return std::string(reinterpret_cast<const char*>(b), n);
}

CommMsgBody guardTestBody(const std::string& s)
{
    CommMsgBody b;
    if (!s.empty())
        memcpy(b._append(s.size()), s.data(), s.size());
    return b;
}

void GuardTestCallback::getAuthData(PString& u, PString& pw, PString& s, CommMsgBody& e)
{
    ++calls;
    u = user.c_str();
    pw = password.c_str();
    s = sid.c_str();
    e.composeString(extra.c_str());
}

std::string guardTestBlockBytes(const std::string& content)
{
    CommMsgBody b;
    b.composePBlock(bytes(content), content.size());
    return std::string(reinterpret_cast<const char*>(b._readPtr()), b._size());
}

std::string guardTestMsgBodyBytes(const std::string& content)
{
    CommMsgBody b;
    b.composeMsgBody(guardTestBody(content));
    return std::string(reinterpret_cast<const char*>(b._readPtr()), b._size());
}

std::string guardTestPrime()
{
    PBlock p;
    CommSSLGuardSettings::guardDHPrime(p);
    return text(p);
}

CommMsgBody guardTestServerData(int32_t version, const std::vector<std::string>& blocks)
{
    CommMsgBody data;
    data.composeINT32(version);
    for (const std::string& b : blocks)
        data.composePBlock(bytes(b), b.size());
    return data;
}

std::string guardTestPrimeMinus(unsigned d)
{
    CommSSLBNPtr n = bn(guardTestPrime());
    BN_sub_word(n.get(), d);
    std::string out(32, '\0');
    BN_bn2bin(n.get(), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

std::string guardTestFixedKeyRequest()
{
    const std::string prime = guardTestPrime();
    return fromHex("00000002") + guardTestBlockBytes(prime) + guardTestBlockBytes(guardTestModExp(prime, 5, "\x02"));
}

void GuardTestChainedServerGuard::keyed(const std::string& material)
{
    toClient = std::make_unique<GuardTestCbcChain>(material, aes256);
    fromClient = std::make_unique<GuardTestCbcChain>(material, aes256);
}

void GuardTestChainedServerGuard::grant(const std::string& text, bool sealed)
{
    std::string block = sealed ? toClient->encrypt(text) : text;
    CommMsgBody body;
    body.composePBlock(bytes(block), block.size());
    postGranted(body, nullptr);
}

void GuardTestChainedServerGuard::wrapUserMsg(CommMsgBody& out, const CommMsgBody& in)
{
    std::string sealed = toClient->encrypt(std::string(reinterpret_cast<const char*>(in._readPtr()), in._size()));
    out.composePBlock(bytes(sealed), sealed.size());
}

void GuardTestChainedServerGuard::unwrapUserMsg(CommMsgBody& out, CommMsgParser& p)
{
    out.clear();
    std::string plain = fromClient->decrypt(guardTestBlock(p));
    if (!plain.empty())
        memcpy(out._append(plain.size()), plain.data(), plain.size());
}

namespace {

std::string contentOf(const CommMsgBody& b)
{
    return std::string(reinterpret_cast<const char*>(b._readPtr()), b._size());
}

} // namespace

void guardTestUserMessages(CommClientGuard& client, CommServerGuard& server)
{
    EXPECT_FALSE(client.isPassThrough());
    std::string previous;
    for (const char* m : {"same", "same", "a longer third message"}) {
        CommMsgBody wrapped, restored;
        client.wrapUserMsg(wrapped, guardTestBody(m));
        EXPECT_NE(contentOf(wrapped), previous) << "the chain moves on";
        previous = contentOf(wrapped);
        CommMsgParser p(wrapped);
        server.unwrapUserMsg(restored, p);
        EXPECT_EQ(contentOf(restored), m);
    }
    for (const char* m : {"one", "two"}) {
        CommMsgBody wrapped, restored = guardTestBody("stale");
        server.wrapUserMsg(wrapped, guardTestBody(m));
        CommMsgParser p(wrapped);
        client.unwrapUserMsg(restored, p);
        EXPECT_EQ(contentOf(restored), m);
    }
}
