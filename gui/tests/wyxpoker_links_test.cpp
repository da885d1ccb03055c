#include <cstring>
#include <set>
#include <string>

#include <openssl/evp.h>

#include "gui/click2launchbrowsermessagehandler.h"
#include "gui/tablelink.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
std::set<std::string> pending(AppModule& module)
{
    std::set<std::string> out;
    for (const PString& url : module.getPendingStartUrls())
        out.insert(url.c_str());
    return out;
}

// The encoded name computed straight from the crypto library: RC4 keyed by EVP_BytesToKey (MD5, one
// round) of the password and the salt's first 8 bytes, then the byte sum, in Base64.
std::string expectedLink(const std::string& name, const char* password, const char* salt)
{
    // RC4 lives in the legacy provider, which the library's set-up loads.
    CommSSL::initLibrary();
    unsigned char key[16];
    EXPECT_EQ(EVP_BytesToKey(EVP_rc4(), EVP_md5(), reinterpret_cast<const unsigned char*>(salt),
                             reinterpret_cast<const unsigned char*>(password), static_cast<int>(strlen(password)), 1,
                             key, nullptr),
              16);
    std::string code(name.size() + 1, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_rc4(), nullptr, key, nullptr), 1);
    if (!name.empty()) {
        EXPECT_EQ(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(code.data()), &written,
                                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size())),
                  1);
    }
    EVP_CIPHER_CTX_free(ctx);
    CommSSL::cleanupLibrary();
    unsigned char check = 0;
    for (char c : name)
        check = static_cast<unsigned char>(check + static_cast<unsigned char>(c));
    code.back() = static_cast<char>(check);
    PString text("tablen.1.");
    CommSSLBase64::encode(text, reinterpret_cast<const uint8_t*>(code.data()), code.size());
    return text.c_str();
}

class TableLinkTest : public AppModuleTest
{
protected:
    void TearDown() override
    {
        TableLinkSettings::reset();
        AppModuleTest::TearDown();
    }

    std::string link(const char* objectName, const char* name)
    {
        PString object(objectName);
        module->composeTableLink(object, name);
        return object.c_str();
    }
};
}

TEST_F(AppModuleTest, EarlyCommandAtStartRunsAtOnceAndATableLinkWaitsOnce)
{
    module->processStartUrl("kestrunebe://connect/abc");
    EXPECT_TRUE(pending(*module).empty());
    EXPECT_TRUE(log.has("c2l { 10 } @ 11473"));

    module->processStartUrl("kestrunebe://table/42");
    module->processStartUrl("kestrunebe://table/42");
    EXPECT_EQ(pending(*module), std::set<std::string>{"kestrunebe://table/42"});
    EXPECT_TRUE(log.has("c2l { 51 } @ 11473"));
}

TEST_F(AppModuleTest, SchemeInCapitalsIsAccepted)
{
    module->processStartUrl("KESTRUNEBE://connect");
    EXPECT_TRUE(pending(*module).empty());
    EXPECT_TRUE(log.has("c2l { 10 } @ 11473"));
}

TEST_F(AppModuleTest, LinkWithoutAKnownCommandWaitsForTheLobby)
{
    module->processStartUrl("kestrunebe://");
    module->processStartUrl("kestrunebe://nosuch/1");
    module->processStartUrl("");
    module->processStartUrl(nullptr);
    EXPECT_EQ(pending(*module), (std::set<std::string>{"kestrunebe://", "kestrunebe://nosuch/1"}));
    EXPECT_EQ(log.count("invalid url"), 0u);
}

TEST_F(AppModuleTest, BrandSchemeAlonePassesTheCommandCheckButIsInvalid)
{
    module->processStartUrl("kestrune://connect");
    EXPECT_TRUE(pending(*module).empty());
    EXPECT_TRUE(log.has("c2l { 10 } @ 11473"));
    EXPECT_TRUE(log.has("invalid url 'kestrune://connect'"));
    EXPECT_EQ(log.count("TXTCLI_The_requested_link_could_not_b_ELL"), 0u);
}

TEST_F(AppModuleTest, UnhandledLinkWithTheLobbyIsReported)
{
    start();
    module->processStartUrl("kestrunebe://connect");
    EXPECT_TRUE(log.has("invalid url 'kestrunebe://connect'"));
    EXPECT_EQ(log.count("text 'TXTCLI_The_requested_link_could_not_b_ELL', caption 'TXTCLI_Click_To_Launch'"), 1u);
}

TEST_F(AppModuleTest, BrowserMessageIsHandledOnlyForAPositiveResult)
{
    Click2LaunchBrowserMessageHandler handler;
    EXPECT_FALSE(handler.handle(nullptr, "c2l", "money/real"));
    EXPECT_FALSE(handler.handle(nullptr, "c2l", ""));
    EXPECT_TRUE(log.has("c2l { 26 } @ 11473"));
    EXPECT_TRUE(log.has("~c2l {  } @ 11441"));
}

TEST_F(TableLinkTest, EncodedNameIsRc4OfTheNameAndItsByteSumInBase64)
{
    EXPECT_EQ(link("table.", nullptr), "tablen.1.AA==");
    EXPECT_EQ(link("table.Aurora II", nullptr), expectedLink("Aurora II", "Kq7vT2mWx", "r4Hn8ZpL"));
    EXPECT_EQ(link("anything", "Aurora II"), link("table.Aurora II", nullptr));
    // Byte sums past 255 wrap.
    const std::string longName(300, '\xff');
    EXPECT_EQ(link("x", longName.c_str()), expectedLink(longName, "Kq7vT2mWx", "r4Hn8ZpL"));
}

TEST_F(TableLinkTest, OtherObjectNamesStayWithoutAName)
{
    EXPECT_EQ(link("tablen.1.AA==", nullptr), "tablen.1.AA==");
    EXPECT_EQ(link("vezov.5", nullptr), "vezov.5");
    EXPECT_EQ(link("", nullptr), "");
}

TEST_F(TableLinkTest, KeyStringsAreSettings)
{
    EXPECT_FALSE(TableLinkSettings::set("tablelinkpassword", "short"));
    EXPECT_FALSE(TableLinkSettings::set("tablelinksalt", "abc-12345"));
    EXPECT_FALSE(TableLinkSettings::set("tablelinkother", "abcd12345"));
    EXPECT_STREQ(TableLinkSettings::get("tablelinkpassword"), "Kq7vT2mWx");
    ASSERT_TRUE(TableLinkSettings::set("tablelinkpassword", "Zz9Yy8Xx7"));
    ASSERT_TRUE(TableLinkSettings::set("TableLinkSalt", "Salt12345"));
    EXPECT_EQ(link("table.Aurora", nullptr), expectedLink("Aurora", "Zz9Yy8Xx7", "Salt1234"));
    TableLinkSettings::reset();
    EXPECT_EQ(link("table.Aurora", nullptr), expectedLink("Aurora", "Kq7vT2mWx", "r4Hn8ZpL"));
}

TEST_F(AppModuleTest, VezovLinkNamesThePool)
{
    PString object("table.x");
    module->composeVezovLink(object, "42");
    EXPECT_STREQ(object.c_str(), "vezov.42");
    module->composeVezovLink(object, nullptr);
    EXPECT_STREQ(object.c_str(), "vezov.42");
    PString other("table.7");
    module->composeVezovLink(other, nullptr);
    EXPECT_STREQ(other.c_str(), "table.7");
}

TEST_F(AppModuleTest, CommandsWithoutTheirHandlersYetAnswerZero)
{
    EXPECT_EQ(module->processClickToLaunch("exit-client", 1), 0);
    EXPECT_EQ(module->processClickToLaunch("//money/real?x=1", 0), 0);
    EXPECT_EQ(module->processClickToLaunch("Money/real", 0), 0);
    EXPECT_EQ(module->processClickToLaunch(nullptr, 0), -1);
    EXPECT_TRUE(log.has("c2l { 14 } @ 11473"));
    EXPECT_TRUE(log.has("c2l { 26 } @ 11473"));
    EXPECT_TRUE(log.has("~c2l { Money/real } @ 11455"));
    EXPECT_EQ(module->findClickToLaunchCommand("update"), &deepLinkCommandTable[58]);
    EXPECT_EQ(module->findClickToLaunchCommand("updat"), nullptr);
    EXPECT_EQ(module->findClickToLaunchCommand(nullptr), nullptr);
}
