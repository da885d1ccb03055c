#include "rovazuz2a/commssldh.h"

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commsslguardsettings.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

std::string guardPrime()
{
    PBlock p;
    CommSSLGuardSettings::guardDHPrime(p);
    return text(p);
}

void setGuardGroup(CommSSLDH& dh)
{
    std::string p = guardPrime();
    dh.setParams(bytes(p), p.size(), 5);
}

// p + delta as minimal big-endian bytes (small deltas around the prime).
std::string primePlus(int delta)
{
    CommSSLBNPtr n(BN_bin2bn(bytes(guardPrime()), 32, nullptr));
    if (delta >= 0)
        BN_add_word(n.get(), delta);
    else
        BN_sub_word(n.get(), -delta);
    std::string out(BN_num_bytes(n.get()), '\0');
    BN_bn2bin(n.get(), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

TEST(CommSSLDH, GuardGroupAgreesAndKeepsShortSecretsShort)
{
    ASSERT_EQ(guardPrime().size(), 32u);
    // A secret with a zero top byte turns up about once in 200 agreements.
    bool sawShort = false;
    for (int i = 0; i < 5000 && !sawShort; ++i) {
        CommSSLDH a, b;
        setGuardGroup(a);
        b.copyParams(a);
        PBlock pubA, pubB, secretA, secretB;
        a.generateKeys(pubA);
        b.generateKeys(pubB);
        a.generateSecret(pubB.ptr(), pubB.size(), secretA);
        b.generateSecret(pubA.ptr(), pubA.size(), secretB);
        ASSERT_EQ(text(secretA), text(secretB));
        ASSERT_LE(secretA.size(), 32u);
        ASSERT_NE(secretA.ptr()[0], 0) << "not minimal";
        sawShort = secretA.size() < 32;
    }
    EXPECT_TRUE(sawShort);
}

TEST(CommSSLDH, SecretWithTheGeneratorIsThePublicKey)
{
    // A peer whose private key is 1 sends g itself; the secret is then g^x, our public key.
    CommSSLDH dh;
    setGuardGroup(dh);
    PBlock pub, secret;
    dh.generateKeys(pub);
    const uint8_t five = 5;
    dh.generateSecret(&five, 1, secret);
    EXPECT_EQ(text(secret), text(pub));
}

struct PeerKeyCase
{
    const char* name;
    std::string key;
};

class CommSSLDHPeerKey : public testing::TestWithParam<PeerKeyCase>
{
};

TEST_P(CommSSLDHPeerKey, IsRefusedOutsideTheGroup)
{
    CommLogCapture log;
    CommSSLDH dh;
    setGuardGroup(dh);
    PBlock pub, secret;
    dh.generateKeys(pub);
    const std::string& key = GetParam().key;
    EXPECT_THROW(dh.generateSecret(bytes(key), key.size(), secret), PError);
    EXPECT_TRUE(log.has("PError: CommSSLDH::generateSecret SSL error 102, public key length=" +
                        std::to_string(key.size())));
    std::string shown;
    for (size_t i = 0; i < key.size() && i < 32; ++i) {
        char hex[8];
        snprintf(hex, sizeof(hex), "0x%X,", static_cast<uint8_t>(key[i]));
        shown += hex;
    }
    EXPECT_TRUE(log.has("pubkey: " + shown)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, CommSSLDHPeerKey,
                         testing::Values(PeerKeyCase{"Empty", ""}, PeerKeyCase{"Zero", std::string(1, '\0')},
                                         PeerKeyCase{"One", "\x01"}, PeerKeyCase{"PrimeMinusOne", primePlus(-1)},
                                         PeerKeyCase{"Prime", primePlus(0)}, PeerKeyCase{"AbovePrime", primePlus(1)},
                                         PeerKeyCase{"Longer", std::string(40, '\x7f')}),
                         [](const auto& info) { return info.param.name; });

TEST(CommSSLDH, ParamsTravelAsTwoMinimalBlocksAndBadOnesAreRefused)
{
    CommSSLDH dh;
    setGuardGroup(dh);
    CommMsgBody body;
    dh.composeParams(body);
    std::string p = guardPrime();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body._readPtr()), body._size()),
              fromHex("00000020") + p + fromHex("0000000105"));

    CommSSLDH peer;
    CommMsgParser parser(body);
    peer.parseParams(parser);
    EXPECT_TRUE(parser.parseEnded());
    PBlock pub, s1, s2;
    peer.generateKeys(pub);
    PBlock myPub;
    dh.generateKeys(myPub);
    peer.generateSecret(myPub.ptr(), myPub.size(), s1);
    dh.generateSecret(pub.ptr(), pub.size(), s2);
    EXPECT_EQ(text(s1), text(s2));

    struct
    {
        const char* name;
        std::string prime, generator;
    } bad[] = {{"GeneratorOne", p, "\x01"},
               {"GeneratorPrimeMinusOne", p, primePlus(-1)},
               {"GeneratorZero", p, ""},
               {"EvenPrime", primePlus(1), "\x05"},
               {"TinyPrime", "\x03", "\x02"}};
    for (const auto& c : bad) {
        CommMsgBody m;
        m.composePBlock(bytes(c.prime), c.prime.size()).composePBlock(bytes(c.generator), c.generator.size());
        CommMsgParser mp(m);
        CommSSLDH d;
        EXPECT_THROW(d.parseParams(mp), PInternalError) << c.name;
        EXPECT_FALSE(d.hasParams()) << c.name;
    }
    EXPECT_THROW(dh.setParams(bytes(p), p.size(), 1), PAssert);
}

struct PrimeLimitCase
{
    const char* name;
    size_t primeBytes; // all 0xFF: odd, 8 bits a byte
    int limitBits;     // 0: the default
    bool accepted;
};

class CommSSLDHPrimeLimit : public testing::TestWithParam<PrimeLimitCase>
{
protected:
    void TearDown() override { CommSSLDH::setMaxPeerPrimeBits(CommSSLDH::defaultMaxPeerPrimeBits); }
};

// A huge prime would block the thread in key generation for minutes: it is refused as it is read.
TEST_P(CommSSLDHPrimeLimit, PeerPrimeLongerThanTheLimitIsRefused)
{
    const PrimeLimitCase& c = GetParam();
    if (c.limitBits)
        CommSSLDH::setMaxPeerPrimeBits(c.limitBits);
    const std::string prime(c.primeBytes, '\xFF');
    CommMsgBody m;
    m.composePBlock(bytes(prime), prime.size()).composePBlock(bytes("\x02"), 1);
    CommMsgParser mp(m);
    CommSSLDH d;
    if (c.accepted) {
        d.parseParams(mp);
        EXPECT_TRUE(d.hasParams());
        return;
    }
    try {
        d.parseParams(mp);
        FAIL() << "accepted";
    } catch (const PAssert& e) {
        FAIL() << e.message();
    } catch (const PInternalError& e) {
        PString want("CommSSLDH::parseParams: prime of ");
        want.appendInt(int(c.primeBytes * 8)).append(" bits exceeds the limit of ").appendInt(CommSSLDH::maxPeerPrimeBits()).append(" bits");
        EXPECT_STREQ(e.message(), want.c_str());
    }
    EXPECT_FALSE(d.hasParams());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommSSLDHPrimeLimit,
                         testing::Values(PrimeLimitCase{"AtTheDefault", 1024, 0, true},
                                         PrimeLimitCase{"AboveTheDefault", 1025, 0, false},
                                         PrimeLimitCase{"ThirtyTwoThousandBits", 4000, 0, false},
                                         PrimeLimitCase{"AboveALowerSetting", 129, 1024, false},
                                         PrimeLimitCase{"WithinARaisedSetting", 1025, 8200, true}),
                         [](const auto& info) { return info.param.name; });

TEST(CommSSLDH, OperationsWithoutParamsOrKeysAreAssertions)
{
    CommSSLDH dh;
    PBlock out;
    CommMsgBody body;
    PString s;
    EXPECT_THROW(dh.generateKeys(out), PAssert);
    EXPECT_THROW(dh.generateSecret(bytes("\x05"), 1, out), PAssert);
    EXPECT_THROW(dh.composeParams(body), PAssert);
    EXPECT_THROW(dh.primeText(s), PAssert);
    setGuardGroup(dh);
    EXPECT_THROW(dh.generateSecret(bytes("\x05"), 1, out), PAssert);
}

TEST(CommSSLDH, PrimeTextIsReadyToPaste)
{
    CommSSLDH dh;
    const std::string p = fromHex("010AFF0B");
    dh.setParams(bytes(p), p.size(), 2);
    PString out("p=");
    dh.primeText(out);
    EXPECT_STREQ(out.c_str(), "p=0x1,0xA,0xFF,0xB");
}

TEST(CommSSLDH, ParamsFilesAreReadableByTheLibraryToolAndBack)
{
    OpenSSLTool tool;
    CommSSLDH dh;
    setGuardGroup(dh);
    dh.writeParamsFile(tool.path("guard.pem").c_str());
    std::string printed = tool.printed({"pkeyparam", "-in", tool.path("guard.pem"), "-text", "-noout"});
    EXPECT_NE(printed.find("G:    5 (0x5)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("c3:d4:e1"), std::string::npos) << printed;

    tool.run({"dhparam", "-5", "-out", tool.path("made.pem"), "512"});
    CommSSLDH made;
    made.readParamsFile(tool.path("made.pem").c_str());
    ASSERT_TRUE(made.hasParams());
    PString prime;
    made.primeText(prime);
    EXPECT_EQ(std::count(prime.c_str(), prime.c_str() + prime.length(), ','), 63);
    made.writeParamsFile(tool.path("again.pem").c_str());
    EXPECT_EQ(tool.read("again.pem"), tool.read("made.pem"));

    tool.write("none.pem", "no parameters here\n");
    made.readParamsFile(tool.path("none.pem").c_str());
    EXPECT_FALSE(made.hasParams());
    EXPECT_THROW(made.readParamsFile(tool.path("missing.pem").c_str()), PAssert);
}

TEST(CommSSLDH, GeneratedParamsFitGeneratorFive)
{
    OpenSSLTool tool;
    CommSSLDH dh;
    dh.generateParams(256);
    CommMsgBody body;
    dh.composeParams(body);
    CommMsgParser parser(body);
    PBlock p, g;
    parser.parsePBlockAny(p).parsePBlockAny(g);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(toHex(text(g)), "05");
    std::string said = tool.printed({"prime", "-hex", toHex(text(p))});
    EXPECT_NE(said.find("is prime"), std::string::npos) << said;
    CommSSLBNPtr n(BN_bin2bn(p.ptr(), 32, nullptr));
    BN_ULONG rest = BN_mod_word(n.get(), 10);
    EXPECT_TRUE(rest == 3 || rest == 7) << rest;
}

// The uncompressed point of an EC key in DER SubjectPublicKeyInfo is its last 57 bytes.
std::string pointOf(const std::string& spki, size_t pointLen)
{
    return spki.substr(spki.size() - pointLen);
}

TEST(CommSSLECDH, SecretAgreesWithTheLibraryTool)
{
    OpenSSLTool tool;
    tool.run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:secp224r1", "-out", tool.path("peer.pem")});
    std::string peerSpki = tool.output({"pkey", "-in", tool.path("peer.pem"), "-pubout", "-outform", "DER"});
    std::string peerCompressed = tool.output(
        {"pkey", "-in", tool.path("peer.pem"), "-pubout", "-outform", "DER", "-ec_conv_form", "compressed"});

    CommSSLECDH ours;
    PBlock pub;
    ours.generateKeys(pub);
    ASSERT_EQ(pub.size(), 57u);
    EXPECT_EQ(pub.ptr()[0], 0x04);
    // SubjectPublicKeyInfo of a secp224r1 point, to hand our key to the tool.
    tool.write("ours.der", fromHex("304e301006072a8648ce3d020106052b81040021033a00") + text(pub));
    std::string expected = tool.output({"pkeyutl", "-derive", "-inkey", tool.path("peer.pem"), "-peerkey",
                                        tool.path("ours.der"), "-peerform", "DER"});
    ASSERT_EQ(expected.size(), 28u);

    PBlock secret;
    ours.generateSecret(bytes(pointOf(peerSpki, 57)), 57, secret);
    EXPECT_EQ(toHex(text(secret)), toHex(expected));
    ours.generateSecret(bytes(pointOf(peerCompressed, 29)), 29, secret);
    EXPECT_EQ(toHex(text(secret)), toHex(expected));
}

TEST(CommSSLECDH, PointOffTheCurveIsRefused)
{
    CommLogCapture log;
    CommSSLECDH a, b;
    PBlock pubA, pubB, secret;
    a.generateKeys(pubA);
    b.generateKeys(pubB);
    pubB.ptr()[56] ^= 1;
    EXPECT_THROW(a.generateSecret(pubB.ptr(), pubB.size(), secret), PError);
    EXPECT_TRUE(log.contains("PError: CommSSLECDH::generateSecret o2i_ECPublicKey SSL error ")) << log.text();

    CommSSLECDH none;
    EXPECT_THROW(none.generateSecret(pubA.ptr(), pubA.size(), secret), PAssert);
}

} // namespace
