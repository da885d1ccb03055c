#include "rovazuz2a/commgrdencryption.h"

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commssldh.h"
#include "rovazuz2a/tests/commguardtestcrypto.h"
#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

// A client agreed with the test server at the given server version.
struct Agreed
{
    explicit Agreed(int serverVersion) : server(serverVersion)
    {
        CommMsgBody request;
        client.composeKeyRequest(request);
        CommMsgParser rp(request);
        EXPECT_EQ(server.readKeyRequest(rp), 2u);
        CommMsgBody reply;
        server.composeKeyReply(reply);
        CommMsgParser p(reply);
        client.processKeyResponse(p);
    }
    std::string protect(const std::string& plain)
    {
        PBlock out;
        client.encryptBytes(bytes(plain), plain.size(), out);
        return text(out);
    }
    CommClientGuardEncryption client;
    GuardTestKeyServer server;
};

TEST(CommClientGuardEncryption, KeyRequestIsVersionPrimeAndPublicKey)
{
    GuardTestFixedRandom fixed; // private key 2, the lowest the range allows
    CommClientGuardEncryption enc;
    CommMsgBody request;
    enc.composeKeyRequest(request);
    std::string expected = fromHex("00000002") + guardTestBlockBytes(guardTestPrime()) +
                           guardTestBlockBytes(fromHex("19")); // 5^2
    EXPECT_EQ(toHex(GuardTestLink::bytesOf(request)), toHex(expected));
    EXPECT_EQ(toHex(expected), toHex(guardTestFixedKeyRequest()));
    EXPECT_FALSE(enc.hasSessionKey());
}

struct VersionCase
{
    const char* name;
    int serverVersion;
    int minGrowth, maxGrowth; // protected size minus input size
};

class CommClientGuardEncryptionBlocks : public testing::TestWithParam<VersionCase>
{
};

TEST_P(CommClientGuardEncryptionBlocks, BothSidesAgreeAndBlocksRoundTrip)
{
    const VersionCase& c = GetParam();
    Agreed a(c.serverVersion);
    ASSERT_TRUE(a.client.hasSessionKey());
    for (size_t n : {1, 8, 15, 16, 17, 100}) {
        std::string plain(n, 'q');
        plain[0] = static_cast<char>(n);
        std::string sealed = a.protect(plain);
        EXPECT_GE(sealed.size(), n + c.minGrowth) << n;
        EXPECT_LE(sealed.size(), n + c.maxGrowth) << n;
        EXPECT_EQ(guardTestRestore(a.server.secret, c.serverVersion, sealed), plain) << n;
        EXPECT_NE(a.protect(plain), sealed) << "fresh salt";

        std::string fromServer = guardTestProtect(a.server.secret, c.serverVersion, plain);
        PBlock restored;
        a.client.decryptBytes(bytes(fromServer), fromServer.size(), restored);
        EXPECT_EQ(text(restored), plain) << n;
        CommMsgBody body;
        a.client.decryptBlock(bytes(fromServer), fromServer.size(), body);
        EXPECT_EQ(GuardTestLink::bytesOf(body), plain) << n;
    }
    PBlock out;
    a.client.encryptBlock(guardTestBody("field"), out);
    EXPECT_EQ(guardTestRestore(a.server.secret, c.serverVersion, text(out)), "field");
}

INSTANTIATE_TEST_SUITE_P(Versions, CommClientGuardEncryptionBlocks,
                         testing::Values(VersionCase{"Rc4", 1, 8, 8}, VersionCase{"Aes", 2, 9, 24},
                                         VersionCase{"Version3IsAes", 3, 9, 24}),
                         [](const auto& info) { return info.param.name; });

TEST(CommClientGuardEncryption, EmptyAndShortBlocks)
{
    Agreed a(2);
    PBlock out;
    a.client.encryptBytes(nullptr, 0, out);
    a.client.decryptBytes(nullptr, 0, out);
    EXPECT_EQ(out.size(), 0u);
    std::string eight(8, 'x');
    for (size_t n : {1, 8})
        EXPECT_EQ(dataErrorOf([&] { a.client.decryptBytes(bytes(eight), n, out); }),
                  "CommClientGuardEncryption: protected block too short")
            << n;
}

TEST(CommClientGuardEncryption, NoBlockIsProtectedBeforeTheAgreement)
{
    CommClientGuardEncryption enc;
    PBlock out;
    EXPECT_THROW(enc.encryptBytes(bytes("x"), 1, out), PAssert);
    std::string block(20, 'x');
    EXPECT_THROW(enc.decryptBytes(bytes(block), block.size(), out), PAssert);
    CommMsgBody reply;
    reply.composeINT32(2).composePBlock(bytes("\x05"), 1);
    CommMsgParser p(reply);
    EXPECT_EQ(dataErrorOf([&] { enc.processKeyResponse(p); }),
              "CommClientGuardEncryption: key response without a key request");
}

TEST(CommClientGuardEncryption, UnusableServerKeysAreRefused)
{
    for (const std::string& key : {std::string(), std::string(1, '\0'), std::string("\x01"), guardTestPrimeMinus(1), guardTestPrime()}) {
        CommClientGuardEncryption enc;
        CommMsgBody request, reply;
        enc.composeKeyRequest(request);
        reply.composeINT32(2).composePBlock(bytes(key), key.size());
        CommMsgParser p(reply);
        EXPECT_THROW(
            {
                try {
                    enc.processKeyResponse(p);
                } catch (const PError& e) {
                    EXPECT_STREQ(e.message(), "CommSSLDH::generateSecret SSL error");
                    throw;
                }
            },
            PError)
            << toHex(key);
        EXPECT_FALSE(enc.hasSessionKey());
    }
}

TEST(CommClientGuardEncryption, ReplyWithoutKeyIsAParseError)
{
    CommClientGuardEncryption enc;
    CommMsgBody request, reply;
    enc.composeKeyRequest(request);
    reply.composeINT32(2);
    CommMsgParser p(reply);
    EXPECT_THROW(enc.processKeyResponse(p), PParserError);
}

TEST(CommClientGuardEncryption, EllipticVersionAgreesOnlyWithVersion3)
{
    for (int serverVersion : {2, 3}) {
        CommClientGuardEncryption enc(3);
        CommMsgBody request;
        enc.composeKeyRequest(request);
        CommMsgParser rp(request);
        uint32_t version;
        rp.parseUINT32(version);
        std::string point = guardTestBlock(rp);
        EXPECT_EQ(version, 3u);
        ASSERT_EQ(point.size(), 57u);
        EXPECT_EQ(point[0], '\x04');

        CommSSLECDH server;
        PBlock serverPoint, serverSecret;
        server.generateKeys(serverPoint);
        CommMsgBody reply;
        reply.composeINT32(serverVersion).composePBlock(serverPoint);
        CommMsgParser p(reply);
        if (serverVersion != 3) {
            try {
                enc.processKeyResponse(p);
                ADD_FAILURE() << "accepted server version " << serverVersion;
            } catch (const PError& e) {
                EXPECT_STREQ(e.message(), "CommClientGuardEncryption: incompatible server version");
            }
            EXPECT_FALSE(enc.hasSessionKey());
            continue;
        }
        enc.processKeyResponse(p);
        server.generateSecret(bytes(point), point.size(), serverSecret);
        EXPECT_EQ(serverSecret.size(), 28u);
        PBlock sealed;
        enc.encryptBytes(bytes("abc"), 3, sealed);
        EXPECT_EQ(guardTestRestore(text(serverSecret), 3, text(sealed)), "abc");
    }
}

TEST(CommClientGuardEncryption, HeaderIsRandWordsAndTheTick)
{
    GuardTestFixedRandom fixed; // seeds rand()
    PFakeClock clock(1700000000, 0x12345672ull * 1000); // a whole 10 ms tick
    Agreed a(1);
    srand(7);
    uint32_t word = static_cast<uint32_t>(rand()) << 16;
    word |= static_cast<uint32_t>(rand());
    srand(7);
    std::string sealed = a.protect("x");
    std::string header = sealed.substr(0, 8);
    EXPECT_EQ(toHex(header.substr(0, 4)), toHex(std::string{char(word >> 24), char(word >> 16), char(word >> 8), char(word)}));
    EXPECT_EQ(toHex(header.substr(4)), "12345672");
}

} // namespace
