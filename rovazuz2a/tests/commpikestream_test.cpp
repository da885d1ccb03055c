#include "rovazuz2a/commpikestream.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include "plib/perror.h"
#include "rovazuz2a/commssl.h"

namespace {

const int words = CommPikeStream::secretWords;

struct BNDeleter
{
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
using BN = std::unique_ptr<BIGNUM, BNDeleter>;

void bnToWords(const BIGNUM* bn, uint32_t* out)
{
    uint8_t be[4 * words];
    ASSERT_EQ(BN_bn2binpad(bn, be, sizeof(be)), int(sizeof(be)));
    for (int w = 0; w < words; ++w) {
        const uint8_t* p = be + 4 * (words - 1 - w);
        out[w] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
}

BN wordsToBN(const uint32_t* v)
{
    uint8_t be[4 * words];
    for (int w = 0; w < words; ++w)
        for (int b = 0; b < 4; ++b)
            be[4 * (words - 1 - w) + b] = uint8_t(v[w] >> (24 - 8 * b));
    return BN(BN_bin2bn(be, sizeof(be), nullptr));
}

// An accepting side's key: N of exactly 160 bits from two primes p = 2 mod 3, and d = 3^-1 mod (p-1)(q-1).
struct ServerKey
{
    uint32_t modulus[words];
    uint32_t exponent[words];

    ServerKey()
    {
        BN_CTX* ctx = BN_CTX_new();
        BN p(BN_new()), q(BN_new()), n(BN_new()), phi(BN_new()), d(BN_new()), three(BN_new()), rem(BN_new());
        BN_set_word(three.get(), 3);
        BN_set_word(rem.get(), 2);
        do {
            BN_generate_prime_ex(p.get(), 80, 0, three.get(), rem.get(), nullptr);
            BN_generate_prime_ex(q.get(), 80, 0, three.get(), rem.get(), nullptr);
            BN_mul(n.get(), p.get(), q.get(), ctx);
        } while (BN_num_bits(n.get()) != 160 || BN_cmp(p.get(), q.get()) == 0);
        BN_sub_word(p.get(), 1);
        BN_sub_word(q.get(), 1);
        BN_mul(phi.get(), p.get(), q.get(), ctx);
        BN_mod_inverse(d.get(), three.get(), phi.get(), ctx);
        bnToWords(n.get(), modulus);
        bnToWords(d.get(), exponent);
        BN_CTX_free(ctx);
    }
};

const ServerKey& serverKey()
{
    static ServerKey key;
    return key;
}

std::vector<uint8_t> randomBytes(size_t n)
{
    std::vector<uint8_t> v(n);
    CommSSL::randomBytes(v.data(), n);
    return v;
}

std::vector<int> stream(CommPikeStream& s, bool send, int n)
{
    std::vector<int> out(n);
    for (int& b : out)
        b = send ? s.nextSendByte() : s.nextReceiveByte();
    return out;
}

const uint32_t baseKey[words] = {0x01234567, 0x89ABCDEF, 0xDEADBEEF, 0x0BADF00D, 0x7FFFFFFF};

TEST(CommPikeStream, RolesMirrorEachOtherOverLongStreams)
{
    CommPikeStream client(0), server(1);
    client.setKey(0xC0FFEE11, baseKey, words);
    server.setKey(0xC0FFEE11, baseKey, words);
    const int n = 100000;
    std::vector<int> clientSend = stream(client, true, n);
    EXPECT_EQ(clientSend, stream(server, false, n));
    EXPECT_EQ(stream(server, true, n), stream(client, false, n));
    // The two directions are different streams.
    CommPikeStream other(0);
    other.setKey(0xC0FFEE11, baseKey, words);
    EXPECT_NE(stream(other, false, 64), std::vector<int>(clientSend.begin(), clientSend.begin() + 64));
    for (int b : clientSend)
        ASSERT_TRUE(b >= 0 && b <= 255);
}

TEST(CommPikeStream, AnyChangeOfSeedOrKeyChangesTheStream)
{
    CommPikeStream reference(0);
    reference.setKey(7, baseKey, words);
    std::vector<int> expected = stream(reference, true, 16);

    struct Row
    {
        const char* name;
        uint32_t seed;
        int keyWord;
        uint32_t flip;
    };
    const Row rows[] = {
        {"seed bit 0", 7 ^ 1, 0, 0},
        {"seed bit 31", 7 ^ 0x80000000u, 0, 0},
        {"key word 0 bit 0", 7, 0, 1},
        {"key word 4 bit 30", 7, 4, 0x40000000u},
    };
    for (const Row& row : rows) {
        uint32_t key[words];
        memcpy(key, baseKey, sizeof(key));
        key[row.keyWord] ^= row.flip;
        CommPikeStream changed(0);
        changed.setKey(row.seed, key, words);
        EXPECT_NE(stream(changed, true, 16), expected) << row.name;
    }
    // Keying is repeatable: the same seed and key give the same stream again.
    CommPikeStream again(0);
    again.setKey(7, baseKey, words);
    EXPECT_EQ(stream(again, true, 16), expected);
}

TEST(CommPikeStreamSecret, CubeMatchesTheLibraryAndComesBackWithThePrivateExponent)
{
    const ServerKey& key = serverKey();
    BN n = wordsToBN(key.modulus), three(BN_new()), c(BN_new());
    BN_set_word(three.get(), 3);
    BN_CTX* ctx = BN_CTX_new();
    std::vector<std::vector<uint32_t>> secrets = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0},
                                                  {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF}};
    for (int k = 0; k < 20; ++k) {
        std::vector<uint32_t> x(words);
        CommPikeStream::chooseSecret(x.data(), words);
        EXPECT_EQ(x[words - 1] & 0x80000000u, 0u);
        secrets.push_back(x);
    }
    for (const std::vector<uint32_t>& x : secrets) {
        uint8_t wire[4 * words];
        CommPikeStream::encryptSecret(x.data(), key.modulus, wire, words);
        BN_mod_exp(c.get(), wordsToBN(x.data()).get(), three.get(), n.get(), ctx);
        uint32_t expected[words];
        bnToWords(c.get(), expected);
        for (int w = 0; w < words; ++w) {
            uint32_t onWire = (uint32_t(wire[4 * w]) << 24) | (uint32_t(wire[4 * w + 1]) << 16) |
                              (uint32_t(wire[4 * w + 2]) << 8) | wire[4 * w + 3];
            ASSERT_EQ(onWire, expected[w]) << "word " << w;
        }
        uint32_t back[words];
        CommPikeStream::decryptSecret(back, key.modulus, key.exponent, wire, words);
        EXPECT_EQ(std::vector<uint32_t>(back, back + words), x);
    }
    BN_CTX_free(ctx);
}

TEST(CommPikeStreamSecret, ReductionAndWordConversionFollowTheLibrary)
{
    const ServerKey& key = serverKey();
    BN n = wordsToBN(key.modulus), expected(BN_new()), value(BN_new());
    BN_CTX* ctx = BN_CTX_new();
    struct Row
    {
        const char* name;
        std::vector<uint32_t> t; // 2 * words, least significant first
    };
    std::vector<uint32_t> modulusTwice(key.modulus, key.modulus + words);
    modulusTwice.resize(2 * words);
    std::vector<uint32_t> below = modulusTwice;
    below[0] -= 1; // the modulus is odd
    const Row rows[] = {
        {"zero", std::vector<uint32_t>(2 * words, 0)},
        {"below the modulus", below},
        {"the modulus itself", modulusTwice},
        {"all bits set", std::vector<uint32_t>(2 * words, 0xFFFFFFFF)},
        {"top bit only", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80000000u}},
    };
    for (const Row& row : rows) {
        std::vector<uint32_t> t = row.t;
        CommStreamEncryption::_reduce(t.data(), 2 * words, key.modulus, words);
        // The reference: t mod N by the library, on t's big-endian bytes.
        std::vector<uint8_t> be(8 * words);
        for (int w = 0; w < 2 * words; ++w)
            for (int b = 0; b < 4; ++b)
                be[4 * (2 * words - 1 - w) + b] = uint8_t(row.t[w] >> (24 - 8 * b));
        BN_bin2bn(be.data(), int(be.size()), value.get());
        BN_mod(expected.get(), value.get(), n.get(), ctx);
        uint32_t want[words];
        bnToWords(expected.get(), want);
        EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.begin() + words), std::vector<uint32_t>(want, want + words))
            << row.name;
        EXPECT_EQ(std::vector<uint32_t>(t.begin() + words, t.end()), std::vector<uint32_t>(words, 0)) << row.name;
    }
    BN_CTX_free(ctx);

    // Exactly five words fit; one bit more does not.
    uint32_t out[words];
    BN_one(value.get());
    BN_lshift(value.get(), value.get(), 32 * words - 1);
    CommStreamEncryption::_toWords(out, value.get(), words);
    EXPECT_EQ(out[words - 1], 0x80000000u);
    EXPECT_EQ(out[0], 0u);
    BN_lshift1(value.get(), value.get());
    EXPECT_THROW(CommStreamEncryption::_toWords(out, value.get(), words), PAssert);
}

TEST(CommPikeStreamSecret, PeerModulusWithoutItsTopWordIsRefused)
{
    const uint32_t x[words] = {5, 0, 0, 0, 0};
    const uint32_t zero[words] = {0, 0, 0, 0, 0};
    const uint32_t noTopWord[words] = {0xFFFFFFFF, 1, 2, 3, 0};
    for (const uint32_t* modulus : {zero, noTopWord}) {
        uint8_t out[4 * words];
        try {
            CommPikeStream::encryptSecret(x, modulus, out, words);
            ADD_FAILURE() << "modulus accepted";
        } catch (const PAssert&) {
            ADD_FAILURE() << "assertion instead of a refusal";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "Client CommTCP0: server modulus is invalid");
        }
    }
}

// The whole exchange between a connecting and an accepting side sharing one scrambler sequence.
struct Exchange
{
    std::vector<uint8_t> scrambler = randomBytes(CommPikeStream::keyBlockSize + CommPikeStream::confirmationSize);
    uint32_t seed = 0x11223344 ^ 0x55667788;
    uint8_t block[CommPikeStream::keyBlockSize];
    std::unique_ptr<CommPikeStream> client =
        CommPikeStream::composeKeyBlock(block, seed, serverKey().modulus, scrambler.data());

    std::unique_ptr<CommPikeStream> accept()
    {
        return CommPikeStream::acceptKeyBlock(block, seed, serverKey().modulus, serverKey().exponent,
                                              scrambler.data());
    }
    const uint8_t* confirmationScrambler() const { return scrambler.data() + CommPikeStream::keyBlockSize; }
};

TEST(CommPikeStreamExchange, BothEndsEndUpWithMirroredStreams)
{
    Exchange ex;
    std::unique_ptr<CommPikeStream> server = ex.accept();
    uint8_t confirmation[CommPikeStream::confirmationSize];
    server->composeConfirmation(confirmation, ex.confirmationScrambler());
    ex.client->checkConfirmation(confirmation, ex.confirmationScrambler());
    EXPECT_EQ(stream(*ex.client, true, 1000), stream(*server, false, 1000));
    EXPECT_EQ(stream(*server, true, 1000), stream(*ex.client, false, 1000));
}

TEST(CommPikeStreamExchange, FlippedBitsAreDetectedWithTheirTexts)
{
    struct Row
    {
        const char* name;
        int byte;
        const char* text;
    };
    const Row rows[] = {
        {"secret", 0, "Server CommTCP0: checksum is invalid"},
        {"secret top", 19, "Server CommTCP0: checksum is invalid"},
        {"key check", 20, "Server CommTCP0: checksum is invalid"},
        {"key check last", 23, "Server CommTCP0: checksum is invalid"},
        {"key stream first", 24, "Server CommTCP0: encryption is invalid"},
        {"key stream last", 51, "Server CommTCP0: encryption is invalid"},
    };
    for (const Row& row : rows) {
        for (int bit : {0, 7}) {
            Exchange ex;
            ex.block[row.byte] ^= uint8_t(1 << bit);
            try {
                ex.accept();
                ADD_FAILURE() << row.name << " bit " << bit << " accepted";
            } catch (const PInternalError& e) {
                EXPECT_STREQ(e.message(), row.text) << row.name << " bit " << bit;
            }
        }
    }
}

TEST(CommPikeStreamExchange, AlteredConfirmationOrSeedFailsOnTheConnectingSide)
{
    for (int byte : {0, 23}) {
        Exchange ex;
        std::unique_ptr<CommPikeStream> server = ex.accept();
        uint8_t confirmation[CommPikeStream::confirmationSize];
        server->composeConfirmation(confirmation, ex.confirmationScrambler());
        confirmation[byte] ^= 0x10;
        try {
            ex.client->checkConfirmation(confirmation, ex.confirmationScrambler());
            ADD_FAILURE() << "byte " << byte << " accepted";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "Client CommTCP0: encryption is invalid");
        }
    }
    // A different key part on the accepting side gives a different key stream.
    Exchange ex;
    ex.seed ^= 1;
    try {
        ex.accept();
        ADD_FAILURE() << "other seed accepted";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "Server CommTCP0: encryption is invalid");
    }
}

} // namespace
