#include "rovazuz2a/commsslverify.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "plib/tests/pstringtestutil.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslkeys.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

std::string base64(const std::string& data)
{
    PString out;
    CommSSLBase64::encode(out, bytes(data), data.size());
    return out.c_str();
}

// Two key pairs made with the openssl command line; signatures made with it too.
class CommSSLVerifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tool.makeRSAKey("a", 2048);
        tool.makeRSAKey("b", 1024);
        CommSSLKeys::reset();
    }
    void TearDown() override { CommSSLKeys::reset(); }

    std::string sign(const std::string& key, const std::string& data, const char* digest = "-sha1")
    {
        tool.write("signed", data);
        return tool.output({"dgst", digest, "-sign", tool.path(key + ".pem"), tool.path("signed")});
    }
    std::string der(const std::string& key) { return tool.read(key + ".rsapub.der"); }

    // Checks a signed text with a key; returns the error text ("" when it verified).
    std::string check(PString& text, const std::string& key)
    {
        try {
            std::string d = der(key);
            CommSSLVerify::checkSignedText(text, bytes(d), d.size());
            return "";
        }
        catch (const PError& e) {
            return e.message();
        }
    }

    OpenSSLTool tool;
};

const std::string body = "[Options]\r\nserver=one\r\nport=443\r\n";

TEST_F(CommSSLVerifyTest, SignedTextVerifiesAndLosesItsSignatureLine)
{
    std::string sig = sign("a", body);
    ASSERT_EQ(sig.size(), 256u);
    for (const char* prefix : {"", "#"}) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            PString text((prefix + base64(sig) + lineEnd + body).c_str());
            EXPECT_EQ(check(text, "a"), "") << prefix << "/" << lineEnd;
            EXPECT_STREQ(text.c_str(), body.c_str());
        }
    }
}

TEST_F(CommSSLVerifyTest, AnyChangeOrAnotherKeyFailsWithTheVerifyText)
{
    std::string sig = sign("a", body);
    std::string changed = body;
    changed.back() = 'X';
    const std::string texts[] = {
        "#" + base64(sig) + "\n" + changed,
        "#" + base64(sig) + "\n" + body + " ",
        "#" + base64(sig.substr(0, 255)) + "\n" + body, // a signature of another length
        "#" + base64(sign("b", body)) + "\n" + body,    // made with another key
        "#\n" + body,
    };
    for (const std::string& t : texts) {
        PString text(t.c_str());
        EXPECT_EQ(check(text, "a"), "CommSSLVerify: verify failed");
        EXPECT_EQ(std::string(text.c_str()), t) << "a refused text stays as it was";
    }

    // A signature of the right length made with another key of the same size.
    tool.makeRSAKey("c", 2048);
    PString text(("#" + base64(sign("c", body)) + "\n" + body).c_str());
    EXPECT_EQ(check(text, "a"), "CommSSLVerify: verify failed");
}

TEST_F(CommSSLVerifyTest, TextWithoutAWholeSignatureLineFailsWithTheVerifyText)
{
    const std::string line = "#" + base64(sign("a", body));
    const std::string texts[] = {
        "",
        "#c2lnbmF0dXJl",
        line,                                                            // no line feed
        line.substr(0, 20) + std::string(1, '\0') + line.substr(20) + "\n" + body, // a zero inside the line
        std::string(1, '\0') + "\n" + body,
    };
    std::string d = der("a");
    for (const std::string& t : texts) {
        PString text = pstringOfBytes(t);
        try {
            CommSSLVerify::checkSignedText(text, bytes(d), d.size());
            ADD_FAILURE() << "verified";
        } catch (const PAssert& e) {
            ADD_FAILURE() << e.message();
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "CommSSLVerify: verify failed");
        }
        EXPECT_EQ(std::string(text.c_str(), text.length()), t) << "a refused text stays as it was";
    }
}

TEST_F(CommSSLVerifyTest, NoBuiltInKeyFailsClearly)
{
    PString text(("#" + base64(sign("a", body)) + "\n" + body).c_str());
    PBlock key;
    CommSSLKeys::signedIniKey(key);
    ASSERT_EQ(key.size(), 0u);
    try {
        CommSSLVerify::checkSignedText(text, key.ptr(), key.size());
        FAIL() << "verified without a key";
    }
    catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "CommSSLVerify: no public key");
    }

    CommSSLKeys::set("signedinikey", base64(der("a")).c_str());
    CommSSLKeys::signedIniKey(key);
    CommSSLVerify::checkSignedText(text, key.ptr(), key.size());
    EXPECT_STREQ(text.c_str(), body.c_str());
}

TEST_F(CommSSLVerifyTest, VerifierObjectOverBothDigests)
{
    std::string d = der("a");
    for (auto [digest, option] : {std::pair{CommSSLVerify::digestSHA1, "-sha1"}, {CommSSLVerify::digestSHA256, "-sha256"}}) {
        std::string sig = sign("a", body, option);
        CommSSLVerify v(digest);
        v.setPublicKey(bytes(d), d.size());
        v.addData(bytes(body), 10);
        v.addData(bytes(body) + 10, body.size() - 10);
        v.verify(bytes(sig), sig.size());
        EXPECT_THROW(v.verify(bytes(sig), sig.size()), PAssert) << "one check per object";
    }
    // The same signature against the other digest fails.
    std::string sig = sign("a", body, "-sha256");
    CommSSLVerify sha1;
    sha1.setPublicKey(bytes(d), d.size());
    sha1.addData(bytes(body), body.size());
    EXPECT_THROW(sha1.verify(bytes(sig), sig.size()), PInternalError);

    CommSSLVerify keyless;
    keyless.addData(bytes(body), body.size());
    EXPECT_THROW(keyless.verify(bytes(sig), sig.size()), PInternalError);
}

TEST_F(CommSSLVerifyTest, KeysLoadOnceAndMustBeRSA)
{
    std::string d = der("a");
    CommSSLVerify v;
    v.setPublicKey(bytes(d), d.size());
    EXPECT_THROW(v.setPublicKey(bytes(d), d.size()), PAssert);
    EXPECT_THROW(v.setPublicKeyFromFile(tool.path("a.pub.pem").c_str(), nullptr), PAssert);

    std::string garbage = "not a key at all";
    EXPECT_THROW(CommSSLVerify().setPublicKey(bytes(garbage), garbage.size()), PAssert);
    EXPECT_THROW(CommSSLVerify().setPublicKeyFromFile(tool.path("missing.pem").c_str(), nullptr), PAssert);

    tool.run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", tool.path("ec.pem")});
    tool.run({"pkey", "-in", tool.path("ec.pem"), "-pubout", "-out", tool.path("ec.pub.pem")});
    EXPECT_THROW(CommSSLVerify().setPublicKeyFromFile(tool.path("ec.pub.pem").c_str(), nullptr), PAssert);

    std::string sig = sign("a", body);
    CommSSLVerify fromFile;
    fromFile.setPublicKeyFromFile(tool.path("a.pub.pem").c_str(), nullptr);
    fromFile.addData(bytes(body), body.size());
    fromFile.verify(bytes(sig), sig.size());
}

// The updater's loop: each key in order, the first that verifies accepts the list; -1 when none does.
int acceptingKey(const std::vector<CommSSLVerify::Item>& items, const std::string& signature,
                 const std::vector<PString>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        try {
            CommSSLVerify::checkSignedList(items, signature.c_str(), keys[i].c_str());
            return static_cast<int>(i);
        }
        catch (const PError& e) {
            EXPECT_STREQ(e.message(), "CommSSLVerify: verify failed");
        }
    }
    return -1;
}

TEST_F(CommSSLVerifyTest, FileListVerifiesWithTheSecondKeyOfTheList)
{
    const std::vector<CommSSLVerify::Item> items = {{"client.bin", "1024 3f2a"}, {"themes.ini", "77 b0c1"}};
    std::string signature = base64(sign("b", "client.bin=1024 3f2a\nthemes.ini=77 b0c1\n"));
    ASSERT_EQ(signature.size(), 172u);

    CommSSLKeys::set("updatekeys", (base64(der("a")) + "," + base64(der("b"))).c_str());
    std::vector<PString> keys = CommSSLKeys::updateKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(acceptingKey(items, signature, keys), 1);

    const std::vector<CommSSLVerify::Item> reordered = {items[1], items[0]};
    EXPECT_EQ(acceptingKey(reordered, signature, keys), -1);

    // No key configured: nothing verifies.
    CommSSLKeys::reset();
    EXPECT_TRUE(CommSSLKeys::updateKeys().empty());
    EXPECT_THROW(CommSSLVerify::checkSignedList(items, signature.c_str(), ""), PInternalError);
}

} // namespace
