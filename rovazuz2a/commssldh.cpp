#include "rovazuz2a/commssldh.h"

#include <atomic>
#include <cstring>

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dherr.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commssl.h"

namespace {

const unsigned long generatorParam = 5;
// Safe primes p with p mod 10 = 3, for which 5 fits as a generator.
const unsigned long primeStep = 10;
const unsigned long primeRest = 3;

std::atomic<int> maxPeerPrimeBitsSetting{CommSSLDH::defaultMaxPeerPrimeBits};

struct BNCtxFree
{
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BioFree
{
    void operator()(BIO* b) const { BIO_free(b); }
};

CommSSLBNPtr newBN()
{
    BIGNUM* n = BN_new();
    COMMSSL_ASSERT(n, "BN_new");
    return CommSSLBNPtr(n);
}

CommSSLBNPtr bnFromBytes(const uint8_t* p, size_t n)
{
    BIGNUM* b = BN_bin2bn(p, static_cast<int>(n), nullptr);
    COMMSSL_ASSERT(b, "BN_bin2bn");
    return CommSSLBNPtr(b);
}

CommSSLBNPtr bnCopy(const BIGNUM* from)
{
    BIGNUM* b = BN_dup(from);
    COMMSSL_ASSERT(b, "BN_dup");
    return CommSSLBNPtr(b);
}

void bnToBlock(const BIGNUM* n, PBlock& out)
{
    out.alloc(static_cast<size_t>(BN_num_bytes(n)));
    if (out.size())
        BN_bn2bin(n, out.ptr());
}

// "0x1F,0xA,..." (no leading zero of a byte).
void appendHexList(PString& out, const uint8_t* p, size_t n, bool commaAfterLast)
{
    for (size_t i = 0; i < n; ++i) {
        out.append("0x").appendHexInt(p[i]);
        if (commaAfterLast || i + 1 < n)
            out.appendChar(',');
    }
}

// 1 < x < p - 1
bool inOpenRange(const BIGNUM* x, const BIGNUM* p)
{
    CommSSLBNPtr top = bnCopy(p);
    COMMSSL_ASSERT(BN_sub_word(top.get(), 1), "BN_sub_word");
    return BN_cmp(x, BN_value_one()) > 0 && BN_cmp(x, top.get()) < 0;
}

// The low 12 bits of the queued error, the reason as logs of earlier builds showed it.
int lastReason()
{
    int reason = static_cast<int>(ERR_get_error() & 0xFFF);
    ERR_clear_error();
    return reason;
}

} // namespace

void CommSSLDH::discard()
{
    p.reset();
    g.reset();
    privKey.reset();
    pubKey.reset();
}

void CommSSLDH::checkGenerator() const
{
    PASSERT(p && g && inOpenRange(g.get(), p.get()));
}

void CommSSLDH::setParams(const uint8_t* prime, size_t len, unsigned long generator)
{
    discard();
    p = bnFromBytes(prime, len);
    g = newBN();
    COMMSSL_ASSERT(BN_set_word(g.get(), generator), "BN_set_word");
    checkGenerator();
}

int CommSSLDH::maxPeerPrimeBits()
{
    return maxPeerPrimeBitsSetting.load();
}

void CommSSLDH::setMaxPeerPrimeBits(int bits)
{
    maxPeerPrimeBitsSetting.store(bits);
}

void CommSSLDH::parseParams(CommMsgParser& parser)
{
    discard();
    const uint8_t* bytes;
    size_t n;
    parser._parseVarBlock(bytes, n);
    CommSSLBNPtr prime = bnFromBytes(bytes, n);
    const int bits = BN_num_bits(prime.get());
    if (bits > maxPeerPrimeBits()) {
        PString text("CommSSLDH::parseParams: prime of ");
        text.appendInt(bits).append(" bits exceeds the limit of ").appendInt(maxPeerPrimeBits()).append(" bits");
        throw PInternalError(text.c_str());
    }
    parser._parseVarBlock(bytes, n);
    CommSSLBNPtr generator = bnFromBytes(bytes, n);
    if (!BN_is_odd(prime.get()) || BN_cmp(prime.get(), BN_value_one()) <= 0 || BN_num_bits(prime.get()) < 3 ||
        !inOpenRange(generator.get(), prime.get()))
        throw PInternalError("CommSSLDH::parseParams: unusable parameters");
    p = std::move(prime);
    g = std::move(generator);
}

void CommSSLDH::composeParams(CommMsgBody& body) const
{
    PASSERT(hasParams());
    PBlock b;
    bnToBlock(p.get(), b);
    body.composePBlock(b);
    bnToBlock(g.get(), b);
    body.composePBlock(b);
}

void CommSSLDH::copyParams(const CommSSLDH& other)
{
    discard();
    PASSERT(other.hasParams());
    p = bnCopy(other.p.get());
    g = bnCopy(other.g.get());
}

void CommSSLDH::generateParams(int bits)
{
    std::unique_ptr<BN_CTX, BNCtxFree> ctx(BN_CTX_new());
    COMMSSL_ASSERT(ctx, "BN_CTX_new");
    CommSSLBNPtr add = newBN(), rem = newBN();
    COMMSSL_ASSERT(BN_set_word(add.get(), primeStep) && BN_set_word(rem.get(), primeRest), "BN_set_word");
    for (;;) {
        discard();
        p = newBN();
        g = newBN();
        COMMSSL_ASSERT(BN_set_word(g.get(), generatorParam), "BN_set_word");
        COMMSSL_ASSERT(BN_generate_prime_ex(p.get(), bits, 1, add.get(), rem.get(), nullptr), "BN_generate_prime_ex");
        int prime = BN_check_prime(p.get(), ctx.get(), nullptr);
        COMMSSL_ASSERT(prime >= 0, "BN_check_prime");
        unsigned long rest = BN_mod_word(p.get(), primeStep);
        if (prime == 1 && (rest == 3 || rest == 7))
            return;
    }
}

void CommSSLDH::readParamsFile(const char* fileName)
{
    discard();
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(fileName, "r"));
    COMMSSL_ASSERT(bio, "BIO_new_file");
    unsigned char* der = nullptr;
    long len = 0;
    if (!PEM_bytes_read_bio(&der, &len, nullptr, PEM_STRING_DHPARAMS, bio.get(), nullptr, nullptr)) {
        ERR_clear_error();
        return;
    }
    const unsigned char* cursor = der;
    ASN1_SEQUENCE_ANY* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &cursor, len);
    OPENSSL_free(der);
    if (seq && sk_ASN1_TYPE_num(seq) >= 2) {
        ASN1_TYPE* tp = sk_ASN1_TYPE_value(seq, 0);
        ASN1_TYPE* tg = sk_ASN1_TYPE_value(seq, 1);
        if (tp->type == V_ASN1_INTEGER && tg->type == V_ASN1_INTEGER) {
            p.reset(ASN1_INTEGER_to_BN(tp->value.integer, nullptr));
            g.reset(ASN1_INTEGER_to_BN(tg->value.integer, nullptr));
        }
    }
    sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
    if (!p || !g)
        discard();
    ERR_clear_error();
}

void CommSSLDH::writeParamsFile(const char* fileName) const
{
    PASSERT(hasParams());
    ASN1_SEQUENCE_ANY* seq = sk_ASN1_TYPE_new_null();
    COMMSSL_ASSERT(seq, "sk_ASN1_TYPE_new_null");
    bool ok = true;
    for (const BIGNUM* n : {p.get(), g.get()}) {
        ASN1_TYPE* t = ASN1_TYPE_new();
        ASN1_INTEGER* i = BN_to_ASN1_INTEGER(n, nullptr);
        ok = ok && t && i;
        if (t && i)
            ASN1_TYPE_set(t, V_ASN1_INTEGER, i);
        else
            ASN1_INTEGER_free(i);
        if (t && !sk_ASN1_TYPE_push(seq, t)) {
            ASN1_TYPE_free(t);
            ok = false;
        }
    }
    unsigned char* der = nullptr;
    int len = ok ? i2d_ASN1_SEQUENCE_ANY(seq, &der) : -1;
    sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
    COMMSSL_ASSERT(len > 0, "i2d_ASN1_SEQUENCE_ANY");
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(fileName, "w"));
    ok = bio && PEM_write_bio(bio.get(), PEM_STRING_DHPARAMS, "", der, len) > 0;
    OPENSSL_free(der);
    COMMSSL_ASSERT(ok, "PEM_write_bio");
}

void CommSSLDH::primeText(PString& out) const
{
    PASSERT(hasParams());
    PBlock b;
    bnToBlock(p.get(), b);
    appendHexList(out, b.ptr(), b.size(), false);
}

void CommSSLDH::generateKeys(PBlock& out)
{
    PASSERT(hasParams());
    checkGenerator();
    std::unique_ptr<BN_CTX, BNCtxFree> ctx(BN_CTX_new());
    COMMSSL_ASSERT(ctx, "BN_CTX_new");
    // private key in [2, p - 2]
    CommSSLBNPtr range = bnCopy(p.get());
    COMMSSL_ASSERT(BN_sub_word(range.get(), 3), "BN_sub_word");
    privKey = newBN();
    BN_set_flags(privKey.get(), BN_FLG_CONSTTIME);
    COMMSSL_ASSERT(BN_priv_rand_range(privKey.get(), range.get()) && BN_add_word(privKey.get(), 2),
                   "BN_priv_rand_range");
    pubKey = newBN();
    COMMSSL_ASSERT(BN_mod_exp_mont_consttime(pubKey.get(), g.get(), privKey.get(), p.get(), ctx.get(), nullptr),
                   "BN_mod_exp");
    bnToBlock(pubKey.get(), out);
}

void CommSSLDH::generateSecret(const uint8_t* peerKey, size_t len, PBlock& out)
{
    PASSERT(hasParams() && BN_num_bytes(p.get()) > 0);
    PASSERT(privKey);
    CommSSLBNPtr y = bnFromBytes(peerKey, len);
    CommSSLBNPtr secret = newBN();
    std::unique_ptr<BN_CTX, BNCtxFree> ctx(BN_CTX_new());
    COMMSSL_ASSERT(ctx, "BN_CTX_new");
    int reason = DH_R_INVALID_PUBKEY;
    if (inOpenRange(y.get(), p.get())) {
        if (BN_mod_exp_mont_consttime(secret.get(), y.get(), privKey.get(), p.get(), ctx.get(), nullptr)) {
            bnToBlock(secret.get(), out);
            return;
        }
        reason = lastReason();
    }
    PLog("PError: CommSSLDH::generateSecret SSL error %d, public key length=%d", reason, static_cast<int>(len));
    PString shown;
    appendHexList(shown, peerKey, len < 32 ? len : 32, true);
    PLog("pubkey: %s", shown.c_str());
    throw PError("CommSSLDH::generateSecret SSL error");
}

CommSSLECDH::~CommSSLECDH()
{
    EVP_PKEY_free(key);
}

void CommSSLECDH::generateKeys(PBlock& out)
{
    EVP_PKEY_free(key);
    key = nullptr;
    const char* step = "EC_KEY_new_by_curve_name";
    CommSSLPtr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    bool ok = ctx && EVP_PKEY_keygen_init(ctx.get()) > 0 &&
              EVP_PKEY_CTX_set_group_name(ctx.get(), SN_secp224r1) > 0;
    if (ok) {
        step = "EC_KEY_generate_key";
        ok = EVP_PKEY_generate(ctx.get(), &key) > 0;
    }
    if (ok) {
        step = "i2o_ECPublicKey";
        unsigned char* point = nullptr;
        size_t n = EVP_PKEY_get1_encoded_public_key(key, &point);
        ok = n > 0;
        if (ok) {
            out.alloc(n);
            memcpy(out.ptr(), point, n);
        }
        OPENSSL_free(point);
    }
    if (!ok) {
        PLog("PError: CommSSLECDH::generateKeys %s SSL error %d", step, lastReason());
        throw PError("CommSSLECDH::generateKeys SSL error");
    }
}

void CommSSLECDH::generateSecret(const uint8_t* peerPoint, size_t len, PBlock& out)
{
    PASSERT(key);
    const char* step = "EC_KEY_new_by_curve_name";
    CommSSLPtr<EVP_PKEY> peer(EVP_PKEY_new());
    bool ok = peer && EVP_PKEY_copy_parameters(peer.get(), key) > 0;
    if (ok) {
        step = "o2i_ECPublicKey";
        ok = EVP_PKEY_set1_encoded_public_key(peer.get(), peerPoint, len) > 0;
    }
    if (ok) {
        step = "ECDH_compute_key";
        CommSSLPtr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
        size_t n = 0;
        ok = ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) > 0 &&
             EVP_PKEY_derive(ctx.get(), nullptr, &n) > 0;
        if (ok) {
            out.alloc(n);
            ok = EVP_PKEY_derive(ctx.get(), out.ptr(), &n) > 0;
            out.cut(ok ? n : 0);
        }
    }
    if (!ok) {
        PLog("PError: CommSSLECDH::generateSecret %s SSL error %d", step, lastReason());
        throw PError("CommSSLECDH::generateSecret SSL error");
    }
}
