#include "protocols/inixorsign.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "protocols/inixorsettings.h"
#include "protocols/tests/inixortestutil.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

const std::string body = "[Update]\r\nserver=updates.example\r\nport=443\r\n[Files]\nlist=a,b\n";

// One 2048-bit key pair for the suite, made and used for signing with the openssl command line.
class XorIniSignTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tool = std::make_unique<OpenSSLTool>();
        tool->makeRSAKey("k", 2048);
        tool->makeRSAKey("other", 2048);
    }
    static void TearDownTestSuite() { tool.reset(); }

    void SetUp() override
    {
        CommSSLKeys::reset();
        ASSERT_TRUE(CommSSLKeys::set("signedinikey", keyBase64("k").c_str()));
        const char previous[] = "[kept]\nold=1\n";
        ini.loadFromBuffer(previous, sizeof previous - 1);
        kept = sectionsOf(ini);
    }
    void TearDown() override { CommSSLKeys::reset(); }

    static std::string keyBase64(const std::string& name)
    {
        std::string der = tool->read(name + ".rsapub.der");
        PString out;
        CommSSLBase64::encode(out, bytes(der), der.size());
        return out.c_str();
    }
    // The Base64 signature line (without its line end) of the signed bytes.
    static std::string signatureOf(const std::string& signedBytes, const std::string& key = "k")
    {
        tool->write("signed", signedBytes);
        std::string sig = tool->output({"dgst", "-sha1", "-sign", tool->path(key + ".pem"), tool->path("signed")});
        tool->write("sig", sig);
        std::string b64 = tool->printed({"base64", "-A", "-in", tool->path("sig")});
        while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r'))
            b64.pop_back();
        return b64;
    }
    std::string file(const std::string& text)
    {
        std::string path = dir.path("signed.ini");
        writeFile(path, scrambledFile({text}));
        return path;
    }
    std::string loadError(const std::string& text)
    {
        std::string path = file(text);
        return errorOf([&] { ini.load(path.c_str(), nullptr, true); });
    }

    static std::unique_ptr<OpenSSLTool> tool;
    LogTestDir dir;
    XorIniFile ini;
    std::string kept;
};

std::unique_ptr<OpenSSLTool> XorIniSignTest::tool;

TEST_F(XorIniSignTest, SignedFileVerifiesInEitherLineForm)
{
    std::string sig = signatureOf(body);
    ASSERT_EQ(344u, sig.size());
    for (const std::string& line : {"#" + sig + "\r\n", sig + "\n"}) {
        EXPECT_EQ("", loadError(line + body)) << line;
        EXPECT_EQ(parsedAsEncIni(body), sectionsOf(ini));
    }
}

TEST_F(XorIniSignTest, LineNumbersCountFromAfterTheSignatureLine)
{
    std::string text = "[a]\nbroken\n";
    EXPECT_EQ("EncIniFile: Error in line #2", loadError("#" + signatureOf(text) + "\n" + text));
}

struct RefusedCase
{
    const char* name;
    std::string (*text)(const std::string& signatureLine);
    const char* error;
};

const RefusedCase refusedCases[] = {
    {"ChangedByteAfterTheLine",
     [](const std::string& line) {
         std::string changed = body;
         changed[changed.size() - 2] ^= 1;
         return line + changed;
     },
     "CommSSLVerify: verify failed"},
    {"CrDroppedFromSignedBytes",
     [](const std::string& line) {
         std::string changed = body;
         changed.erase(changed.find('\r'), 1);
         return line + changed;
     },
     "CommSSLVerify: verify failed"},
    {"UnsignedFile", [](const std::string&) { return std::string("#\n") + body; }, "CommSSLVerify: verify failed"},
    {"NoLineFeed", [](const std::string& line) { return line.substr(0, line.size() - 2); },
     "CommSSLVerify: verify failed"},
    {"ZeroInTheSignatureLine",
     [](const std::string& line) { return line.substr(0, 10) + std::string(1, '\0') + line.substr(10) + body; },
     "CommSSLVerify: verify failed"},
};

class XorIniSignRefusedTest : public XorIniSignTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(XorIniSignRefusedTest, RaisesAndKeepsTheSections)
{
    const RefusedCase& c = GetParam();
    std::string error = loadError(c.text("#" + signatureOf(body) + "\r\n"));
    EXPECT_EQ(0u, error.find(c.error)) << error;
    EXPECT_EQ(kept, sectionsOf(ini));
}

INSTANTIATE_TEST_SUITE_P(XorIniSign, XorIniSignRefusedTest, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XorIniSignTest, KeySettingDecidesWhichSignaturesPass)
{
    std::string signedByOther = signatureOf(body, "other") + "\n" + body;
    EXPECT_EQ("CommSSLVerify: verify failed", loadError(signedByOther));

    ASSERT_TRUE(CommSSLKeys::set("signedinikey", keyBase64("other").c_str()));
    EXPECT_EQ("", loadError(signedByOther));

    CommSSLKeys::reset();
    EXPECT_EQ("CommSSLVerify: no public key", loadError(signedByOther));
}

} // namespace
