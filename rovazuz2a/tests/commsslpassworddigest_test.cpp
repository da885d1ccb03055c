#include "rovazuz2a/commsslpassworddigest.h"

#include <gtest/gtest.h>

#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslguardsettings.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

// SHA-256 of the password and the salt, computed by the tool.
std::string toolDigest(const OpenSSLTool& tool, const std::string& password, const std::string& salt)
{
    tool.write("input", password + salt);
    return tool.output({"dgst", "-sha256", "-binary", tool.path("input")});
}

class CommSSLPasswordDigestTest : public testing::Test
{
protected:
    ~CommSSLPasswordDigestTest() override { CommSSLGuardSettings::reset(); }
    OpenSSLTool tool;
};

TEST_F(CommSSLPasswordDigestTest, IsSha256OfPasswordAndSaltIn44Characters)
{
    PBlock salt;
    CommSSLGuardSettings::passwordDigestSalt(salt);
    ASSERT_EQ(salt.size(), 4u);
    const char* passwords[] = {"", "secret", "p\xC3\xA4sswort with spaces", "x"};
    for (const char* password : passwords) {
        std::string expected = toolDigest(tool, password, text(salt));
        PBlock digest;
        CommSSLPasswordDigest::passwordDigest(digest, password);
        EXPECT_EQ(toHex(text(digest)), toHex(expected)) << password;

        PString b64("old");
        CommSSLPasswordDigest::passwordDigestBase64(b64, password);
        EXPECT_EQ(b64.length(), 44u);
        PString expectedB64;
        CommSSLBase64::encode(expectedB64, bytes(expected), expected.size());
        EXPECT_STREQ(b64.c_str(), expectedB64.c_str());

        EXPECT_TRUE(CommSSLPasswordDigest::checkPasswordDigest(b64.c_str(), password));
        EXPECT_FALSE(CommSSLPasswordDigest::checkPasswordDigest(b64.c_str(), "wrong"));
    }
}

TEST_F(CommSSLPasswordDigestTest, TextsThatAreNotTheDigestDoNotMatch)
{
    PString good;
    CommSSLPasswordDigest::passwordDigestBase64(good, "secret");
    PBlock digest;
    CommSSLPasswordDigest::passwordDigest(digest, "secret");
    PString shorter, longer;
    CommSSLBase64::encode(shorter, digest.ptr(), 31);
    std::string plusOne = text(digest) + "!";
    CommSSLBase64::encode(longer, bytes(plusOne), plusOne.size());
    for (const char* bad : {"", "not base64 at all", shorter.c_str(), longer.c_str()})
        EXPECT_FALSE(CommSSLPasswordDigest::checkPasswordDigest(bad, "secret")) << bad;
    EXPECT_TRUE(CommSSLPasswordDigest::checkPasswordDigest(good.c_str(), "secret"));
}

TEST_F(CommSSLPasswordDigestTest, SaltIsASetting)
{
    PString before, after;
    CommSSLPasswordDigest::passwordDigestBase64(before, "secret");
    EXPECT_FALSE(CommSSLGuardSettings::set("passworddigestsalt", "0102"));
    EXPECT_FALSE(CommSSLGuardSettings::set("passworddigestsalt", "zz010203"));
    EXPECT_FALSE(CommSSLGuardSettings::set("nosuchsetting", "01020304"));
    ASSERT_TRUE(CommSSLGuardSettings::set("PasswordDigestSalt", "01020304"));
    CommSSLPasswordDigest::passwordDigestBase64(after, "secret");
    EXPECT_NE(before, after);
    PBlock digest;
    CommSSLPasswordDigest::passwordDigest(digest, "");
    EXPECT_EQ(toHex(text(digest)), toHex(toolDigest(tool, "", fromHex("01020304"))));
    CommSSLGuardSettings::reset();
    CommSSLPasswordDigest::passwordDigestBase64(after, "secret");
    EXPECT_EQ(before, after);
}

} // namespace
