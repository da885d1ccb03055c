#include "rovazuz2a/commpikestream.h"

#include <cstring>

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include "plib/perror.h"
#include "rovazuz2a/commssl.h"

namespace {

// The fixed fills and the seed constant: the same at both ends of every link, independent of the key.
const uint32_t fillSeedA = 0x7A3C91E5u;     // registers 1 and 3
const uint32_t fillSeedB = 0x2B8E4D17u;     // register 2
const uint32_t fillMultiplier = 1664525u;   // state = state * multiplier + increment
const uint32_t fillIncrement = 1013904223u;
const uint32_t keySeedConstant = 0x5EC7A1D3u;
const int warmUpSteps = 256;

struct RegisterShape
{
    int length;
    int lag;
};
const RegisterShape shapes[3] = {{55, 24}, {57, 7}, {58, 19}};

void fill(uint32_t* words, int n, uint32_t seed)
{
    uint32_t state = seed;
    for (int k = 0; k < n; ++k) {
        state = state * fillMultiplier + fillIncrement;
        words[k] = state;
    }
}

uint32_t rotateRight3(uint32_t v)
{
    return (v >> 3) | (v << 29);
}

uint32_t readWordBE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void writeWordBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Word vectors, least significant word first.
int bitLength(const uint32_t* v, int n)
{
    for (int w = n - 1; w >= 0; --w)
        if (v[w])
            return w * 32 + 32 - __builtin_clz(v[w]);
    return 0;
}

bool notBelow(const uint32_t* a, const uint32_t* b, int n)
{
    for (int w = n - 1; w >= 0; --w)
        if (a[w] != b[w])
            return a[w] > b[w];
    return true;
}

void subtract(uint32_t* a, const uint32_t* b, int n)
{
    uint64_t borrow = 0;
    for (int w = 0; w < n; ++w) {
        uint64_t d = uint64_t(a[w]) - b[w] - borrow;
        a[w] = uint32_t(d);
        borrow = (d >> 32) & 1;
    }
}

void shiftLeft(uint32_t* v, int n, int bits)
{
    int words = bits / 32, rest = bits % 32;
    for (int w = n - 1; w >= 0; --w) {
        uint64_t hi = w - words >= 0 ? v[w - words] : 0;
        uint64_t lo = w - words - 1 >= 0 ? v[w - words - 1] : 0;
        v[w] = rest ? uint32_t((hi << rest) | (lo >> (32 - rest))) : uint32_t(hi);
    }
}

void shiftRight1(uint32_t* v, int n)
{
    for (int w = 0; w < n; ++w)
        v[w] = (v[w] >> 1) | (w + 1 < n ? v[w + 1] << 31 : 0);
}

// t (2 * count words) = a * b, schoolbook.
void multiply(uint32_t* t, const uint32_t* a, const uint32_t* b, int count)
{
    memset(t, 0, sizeof(uint32_t) * 2 * count);
    for (int i = 0; i < count; ++i) {
        uint64_t carry = 0;
        for (int k = 0; k < count; ++k) {
            uint64_t p = uint64_t(a[i]) * b[k] + t[i + k] + carry;
            t[i + k] = uint32_t(p);
            carry = p >> 32;
        }
        for (int k = i + count; carry; ++k) {
            uint64_t s = uint64_t(t[k]) + carry;
            t[k] = uint32_t(s);
            carry = s >> 32;
        }
    }
}

struct BNFree
{
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};

std::unique_ptr<BIGNUM, BNFree> toBN(const uint32_t* v, int count)
{
    std::unique_ptr<uint8_t[]> be(new uint8_t[4 * count]);
    for (int w = 0; w < count; ++w)
        writeWordBE(be.get() + 4 * (count - 1 - w), v[w]);
    std::unique_ptr<BIGNUM, BNFree> bn(BN_bin2bn(be.get(), 4 * count, nullptr));
    OPENSSL_cleanse(be.get(), 4 * count);
    COMMSSL_CHECK(bn, "CommStreamEncryption: BN_bin2bn failed");
    return bn;
}

} // namespace

void CommPikeStream::Register::reset(uint32_t* words, int len, int lagBy)
{
    a = words;
    length = len;
    lag = lagBy;
    i = 0;
    j = len - lagBy;
    lastSum = 0;
    carry = 0;
}

void CommPikeStream::Register::step()
{
    uint32_t s = a[i] + a[j];
    carry = s < a[j] ? 1 : 0;
    a[i] = s;
    lastSum = s;
    if (++i == length)
        i = 0;
    if (++j == length)
        j = 0;
}

// Clock control: a register whose carry differs from both others sits this word out.
void CommPikeStream::Generator::nextWord()
{
    uint32_t c0 = r[0].carry, c1 = r[1].carry, c2 = r[2].carry;
    if (c0 == c1 && c1 == c2) {
        r[0].step();
        r[1].step();
        r[2].step();
    } else if (c1 == c2) {
        r[1].step();
        r[2].step();
    } else if (c0 == c2) {
        r[0].step();
        r[2].step();
    } else {
        r[0].step();
        r[1].step();
    }
    word = r[0].lastSum ^ r[1].lastSum ^ r[2].lastSum;
}

int CommPikeStream::Generator::nextByte()
{
    if (bitsLeft > 0) {
        bitsLeft -= 8;
        return int((word >> bitsLeft) & 0xFF);
    }
    nextWord();
    bitsLeft = 24;
    return int(word >> 24);
}

CommPikeStream::CommPikeStream(int serverRole_) : serverRole(serverRole_ ? 1 : 0)
{
    _initGenerators();
}

CommPikeStream::~CommPikeStream()
{
    OPENSSL_cleanse(&setA, sizeof(setA));
    OPENSSL_cleanse(&setB, sizeof(setB));
}

void CommPikeStream::_initGenerators()
{
    for (Generator* g : {&setA, &setB}) {
        fill(g->words1, 55, fillSeedA);
        fill(g->words2, 57, fillSeedB);
        fill(g->words3, 58, fillSeedA);
        uint32_t* words[3] = {g->words1, g->words2, g->words3};
        for (int k = 0; k < 3; ++k)
            g->r[k].reset(words[k], shapes[k].length, shapes[k].lag);
        g->bitsLeft = 0;
        g->word = 0;
    }
}

void CommPikeStream::setKey(uint32_t seed, const uint32_t* key, int count)
{
    PASSERT(count > 0);
    _initGenerators();
    uint32_t v = seed ^ keySeedConstant;
    for (Generator* g : {&setA, &setB}) {
        for (Register& reg : g->r) {
            int k = 0;
            for (int p = 0; p < reg.length; ++p) {
                v = rotateRight3(v ^ key[k] ^ reg.a[p]);
                reg.a[p] = v;
                if (++k == count)
                    k = 0;
            }
            for (int n = 0; n < warmUpSteps; ++n)
                reg.step();
        }
    }
    OPENSSL_cleanse(&v, sizeof(v));
}

int CommPikeStream::nextReceiveByte()
{
    return serverRole ? setA.nextByte() : setB.nextByte();
}

int CommPikeStream::nextSendByte()
{
    return serverRole ? setB.nextByte() : setA.nextByte();
}

void CommStreamEncryption::_toWords(uint32_t* out, const BIGNUM* bn, int count)
{
    PASSERT(BN_num_bytes(bn) <= 4 * count);
    std::unique_ptr<uint8_t[]> be(new uint8_t[4 * count]);
    COMMSSL_CHECK(BN_bn2binpad(bn, be.get(), 4 * count) == 4 * count, "CommStreamEncryption: BN_bn2binpad failed");
    for (int w = 0; w < count; ++w)
        out[w] = readWordBE(be.get() + 4 * (count - 1 - w));
    OPENSSL_cleanse(be.get(), 4 * count);
}

void CommStreamEncryption::_reduce(uint32_t* t, int tLen, const uint32_t* modulus, int count)
{
    PASSERT(count > 0 && tLen >= count);
    int tBits = bitLength(t, tLen);
    int nBits = bitLength(modulus, count);
    PASSERT(nBits > 0);
    if (tBits < nBits)
        return;
    std::unique_ptr<uint32_t[]> shifted(new uint32_t[tLen]());
    memcpy(shifted.get(), modulus, sizeof(uint32_t) * count);
    int shift = tBits - nBits;
    shiftLeft(shifted.get(), tLen, shift);
    for (int s = shift; s >= 0; --s) {
        if (notBelow(t, shifted.get(), tLen))
            subtract(t, shifted.get(), tLen);
        shiftRight1(shifted.get(), tLen);
    }
}

void CommStreamEncryption::encryptSecret(const uint32_t* x, const uint32_t* modulus, uint8_t* out, int count)
{
    PASSERT(count > 0);
    // The modulus comes from the peer: one without its top word would let x reach past it, and 0
    // would never reduce.
    if (modulus[count - 1] == 0)
        throw PInternalError("Client CommTCP0: server modulus is invalid");
    std::unique_ptr<uint32_t[]> square(new uint32_t[2 * count]);
    std::unique_ptr<uint32_t[]> cube(new uint32_t[2 * count]);
    multiply(square.get(), x, x, count);
    _reduce(square.get(), 2 * count, modulus, count);
    multiply(cube.get(), square.get(), x, count);
    _reduce(cube.get(), 2 * count, modulus, count);
    for (int w = 0; w < count; ++w)
        writeWordBE(out + 4 * w, cube[w]);
    OPENSSL_cleanse(square.get(), sizeof(uint32_t) * 2 * count);
    OPENSSL_cleanse(cube.get(), sizeof(uint32_t) * 2 * count);
}

void CommStreamEncryption::decryptSecret(uint32_t* out, const uint32_t* modulus, const uint32_t* exponent,
                                   const uint8_t* in, int count)
{
    PASSERT(count > 0);
    std::unique_ptr<uint32_t[]> c(new uint32_t[count]);
    for (int w = 0; w < count; ++w)
        c[w] = readWordBE(in + 4 * w);
    auto cBN = toBN(c.get(), count);
    auto nBN = toBN(modulus, count);
    auto dBN = toBN(exponent, count);
    std::unique_ptr<BIGNUM, BNFree> xBN(BN_new());
    std::unique_ptr<BN_CTX, BNFree> ctx(BN_CTX_new());
    COMMSSL_CHECK(xBN && ctx, "CommStreamEncryption: out of memory");
    COMMSSL_CHECK(BN_mod_exp(xBN.get(), cBN.get(), dBN.get(), nBN.get(), ctx.get()),
                  "CommStreamEncryption: BN_mod_exp failed");
    _toWords(out, xBN.get(), count);
}

void CommPikeStream::chooseSecret(uint32_t* x, int count)
{
    PASSERT(count > 0);
    CommSSL::randomBytes(reinterpret_cast<uint8_t*>(x), sizeof(uint32_t) * count);
    x[count - 1] &= 0x7FFFFFFFu;
}

void CommPikeStream::keyCheck(const uint8_t* block, uint8_t* out)
{
    for (int k = 0; k < 4; ++k)
        out[3 - k] = block[k] ^ block[4 + k] ^ block[8 + k] ^ block[12 + k] ^ block[16 + k];
}

std::unique_ptr<CommPikeStream> CommPikeStream::composeKeyBlock(uint8_t* block, uint32_t seed,
                                                                const uint32_t* modulus, const uint8_t* scrambler)
{
    uint32_t x[secretWords];
    chooseSecret(x, secretWords);
    std::unique_ptr<CommPikeStream> stream(new CommPikeStream(0));
    stream->setKey(seed, x, secretWords);
    try {
        encryptSecret(x, modulus, block, secretWords);
    } catch (...) {
        OPENSSL_cleanse(x, sizeof(x));
        throw;
    }
    OPENSSL_cleanse(x, sizeof(x));
    keyCheck(block, block + 20);
    for (int k = 0; k < keyBlockChecked; ++k)
        block[k] ^= scrambler[k];
    for (int k = keyBlockChecked; k < keyBlockSize; ++k)
        block[k] = uint8_t(scrambler[k] ^ stream->nextSendByte());
    return stream;
}

std::unique_ptr<CommPikeStream> CommPikeStream::acceptKeyBlock(const uint8_t* block, uint32_t seed,
                                                               const uint32_t* modulus, const uint32_t* exponent,
                                                               const uint8_t* scrambler)
{
    uint8_t plain[keyBlockChecked];
    for (int k = 0; k < keyBlockChecked; ++k)
        plain[k] = block[k] ^ scrambler[k];
    uint8_t check[4];
    keyCheck(plain, check);
    if (memcmp(check, plain + 20, 4) != 0)
        throw PInternalError("Server CommTCP0: checksum is invalid");
    uint32_t x[secretWords];
    decryptSecret(x, modulus, exponent, plain, secretWords);
    OPENSSL_cleanse(plain, sizeof(plain));
    std::unique_ptr<CommPikeStream> stream(new CommPikeStream(1));
    stream->setKey(seed, x, secretWords);
    OPENSSL_cleanse(x, sizeof(x));
    for (int k = keyBlockChecked; k < keyBlockSize; ++k)
        if ((block[k] ^ stream->nextReceiveByte()) != scrambler[k])
            throw PInternalError("Server CommTCP0: encryption is invalid");
    return stream;
}

void CommPikeStream::composeConfirmation(uint8_t* out, const uint8_t* scrambler)
{
    for (int k = 0; k < confirmationSize; ++k)
        out[k] = uint8_t(scrambler[k] ^ nextSendByte());
}

void CommPikeStream::checkConfirmation(const uint8_t* in, const uint8_t* scrambler)
{
    for (int k = 0; k < confirmationSize; ++k)
        if ((in[k] ^ nextReceiveByte()) != scrambler[k])
            throw PInternalError("Client CommTCP0: encryption is invalid");
}
