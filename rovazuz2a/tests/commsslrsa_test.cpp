#include "rovazuz2a/commsslrsa.h"

#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

class CommSSLRSATest : public ::testing::Test
{
protected:
    void SetUp() override { tool.makeRSAKey("k", 2048); }

    void loadPublic(CommSSLRSA& rsa)
    {
        std::string der = tool.read("k.pub.der");
        rsa.setPublicKey(bytes(der), der.size());
    }
    void loadPrivate(CommSSLRSA& rsa)
    {
        std::string der = tool.read("k.der");
        rsa.setPrivateKey(bytes(der), der.size());
    }
    // Runs openssl pkeyutl over data with PKCS#1 v1.5 padding; returns its output.
    std::string pkeyutl(const std::string& data, std::vector<std::string> args)
    {
        tool.write("in", data);
        args.insert(args.begin(), "pkeyutl");
        for (const char* a : {"-pkeyopt", "rsa_padding_mode:pkcs1", "-in"})
            args.push_back(a);
        args.push_back(tool.path("in"));
        return tool.output(args);
    }

    OpenSSLTool tool;
};

TEST_F(CommSSLRSATest, PublicKeyEncryptsForTheOwnerAndReadsItsSignatures)
{
    CommSSLRSA rsa;
    loadPublic(rsa);
    for (size_t len : {0, 1, 64, 245}) {
        std::string data(len, 'd');
        PBlock out;
        rsa.encrypt(out, bytes(data), data.size());
        ASSERT_EQ(out.size(), 256u) << len;
        EXPECT_EQ(pkeyutl(text(out), {"-decrypt", "-inkey", tool.path("k.pem")}), data) << len;

        if (len == 0 || len > 64)
            continue; // openssl signs only inputs of a digest's size
        std::string signature = pkeyutl(data, {"-sign", "-inkey", tool.path("k.pem")});
        rsa.decrypt(out, bytes(signature), signature.size());
        EXPECT_EQ(text(out), data) << len;
    }
    std::string tooLong(246, 'x');
    PBlock out;
    EXPECT_THROW(rsa.encrypt(out, bytes(tooLong), tooLong.size()), PAssert);
}

TEST_F(CommSSLRSATest, PrivateKeyDecryptsAndSigns)
{
    CommSSLRSA rsa;
    loadPrivate(rsa);
    std::string data = "session secret";
    std::string cipher = pkeyutl(data, {"-encrypt", "-pubin", "-inkey", tool.path("k.pub.pem")});
    PBlock out;
    rsa.decrypt(out, bytes(cipher), cipher.size());
    EXPECT_EQ(text(out), data);

    // PKCS#1 v1.5 signature padding is deterministic: the block equals openssl's.
    rsa.encrypt(out, bytes(data), data.size());
    EXPECT_EQ(toHex(text(out)), toHex(pkeyutl(data, {"-sign", "-inkey", tool.path("k.pem")})));
}

TEST_F(CommSSLRSATest, PemFileWithPassPhrase)
{
    tool.run({"rsa", "-in", tool.path("k.pem"), "-aes128", "-passout", "pass:phrase", "-out", tool.path("enc.pem")});
    CommSSLRSA rsa;
    rsa.setPrivateKeyFromFile(tool.path("enc.pem").c_str(), "phrase");
    std::string data = "x";
    PBlock signature;
    rsa.encrypt(signature, bytes(data), 1);
    CommSSLRSA pub;
    loadPublic(pub);
    PBlock out;
    pub.decrypt(out, signature.ptr(), signature.size());
    EXPECT_EQ(text(out), data);

    EXPECT_THROW(CommSSLRSA().setPrivateKeyFromFile(tool.path("enc.pem").c_str(), "wrong"), PAssert);
    EXPECT_THROW(CommSSLRSA().setPrivateKeyFromFile(tool.path("missing.pem").c_str(), nullptr), PAssert);
}

TEST_F(CommSSLRSATest, MisuseAndRefusalsAreAssertions)
{
    CommSSLRSA rsa;
    PBlock out;
    EXPECT_THROW(rsa.encrypt(out, bytes("x"), 1), PAssert) << "no key";
    loadPublic(rsa);
    EXPECT_THROW(loadPublic(rsa), PAssert);
    EXPECT_THROW(loadPrivate(rsa), PAssert);

    std::string garbage(300, 'g');
    EXPECT_THROW(CommSSLRSA().setPublicKey(bytes(garbage), garbage.size()), PAssert);
    EXPECT_THROW(CommSSLRSA().setPrivateKey(bytes(garbage), garbage.size()), PAssert);

    // A block made for another key does not unpad.
    tool.makeRSAKey("other", 2048);
    std::string foreign = pkeyutl("data", {"-encrypt", "-pubin", "-inkey", tool.path("other.pub.pem")});
    CommSSLRSA priv;
    loadPrivate(priv);
    EXPECT_THROW(priv.decrypt(out, bytes(foreign), foreign.size()), PAssert);
    std::string foreignSignature = pkeyutl("data", {"-sign", "-inkey", tool.path("other.pem")});
    EXPECT_THROW(rsa.decrypt(out, bytes(foreignSignature), foreignSignature.size()), PAssert);
}

} // namespace
