#include <cstring>
#include <string>
#include <typeinfo>

#include "gui/appfeaturevisibility.h"
#include "gui/i18n/uriescape.h"
#include "gui/i18n/ustring.h"
#include "gui/playerstatusreply.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/uriparserimpl.h"
#include "gui/useraccount.h"
#include "platform/core/inputevent.h"
#include "plib/perror.h"

namespace
{
// What each item of a prefix list is, as text: S(text), C(c), L, K.
std::string describe(const RedirectorUrlHelper::ItemList& items)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += ' ';
        if (auto* s = dynamic_cast<const RedirectorUrlHelper_String*>(item.get()))
            out += std::string("S(") + s->getText().c_str() + ")";
        else if (auto* c = dynamic_cast<const RedirectorUrlHelper_Char*>(item.get()))
            out += std::string("C(") + c->getChar() + ")";
        else if (dynamic_cast<const RedirectorUrlHelper_Locale*>(item.get()))
            out += "L";
        else if (dynamic_cast<const RedirectorUrlHelper_Country*>(item.get()))
            out += "K";
    }
    return out;
}

struct TemplateCase
{
    const char* label;
    const char* text;
    int32_t kind;
    const char* items;
};

const TemplateCase templateCases[] = {
    {"HostOverHttps", "web.example", 0, "S(https://web.example/REDIRECTOR/) L C(/) K C(/)"},
    {"MarkersSplitTheLiterals", "https://h.example/r/@locale@/x@COUNTRY@y", 1,
     "S(https://h.example/r/) L S(/x) K C(y)"},
    {"OtherAtStaysLiteral", "https://a@b/@Locale@", 1, "S(https://a@b/) L"},
    {"MarkerAtBothEnds", "@country@-@locale@", 1, "K C(-) L"},
    {"LoneAtAtEnd", "x@", 1, "S(x@)"},
    {"EmptyText", "", 0, ""},
    {"OtherKind", "web.example", 2, ""},
};

class RedirectorTemplate : public testing::TestWithParam<TemplateCase>
{
};

TEST_P(RedirectorTemplate, BuildsTheItems)
{
    RedirectorUrlHelper::ItemList items;
    items.push_back(std::make_unique<RedirectorUrlHelper_Char>('!'));
    RedirectorUrlHelper::setTemplate(items, GetParam().text, GetParam().kind);
    EXPECT_EQ(describe(items), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(Texts, RedirectorTemplate, testing::ValuesIn(templateCases),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.label; });

TEST(UrlParamComposer, KnowsTheNamesOfTheLastQueryOnly)
{
    _UrlParamComposer composer("https://h/a?old=1#x?b=2&&c=&=4&d&e=5=6");
    for (const char* name : {"b", "c", "e"})
        EXPECT_TRUE(composer.has(name)) << name;
    for (const char* name : {"old", "", "d", "4"})
        EXPECT_FALSE(composer.has(name)) << name;
    PString out;
    composer.addString(out, "a b", "c/d");
    composer.separator(out);
    composer.addInt(out, "n", -5);
    EXPECT_STREQ(out.c_str(), "a%20b=c%2Fd&n=-5");
}

TEST(JsonParamComposer, EmptyNameOrStringValueIsAnAssertion)
{
    _JsonParamComposer composer;
    PString out;
    EXPECT_THROW(composer.addString(out, "", "v"), PAssert);
    EXPECT_THROW(composer.addString(out, "name", ""), PAssert);
    EXPECT_THROW(composer.addInt(out, nullptr, 1), PAssert);
    composer.addString(out, "a", "b\"");
    composer.separator(out);
    composer.addInt(out, "n", 0);
    EXPECT_STREQ(out.c_str(), R"("a":"b\"","n":0)");
}

// The module with a French locale, time zone 2, the country DE and an installation identifier;
// the prefix list from the host web.example.
class UrlComposeTest : public AppModuleTest
{
protected:
    static constexpr uint32_t french = 3;

    void SetUp() override
    {
        AppModuleTest::SetUp();
        start("[VizuOption]\nTimeZone=2\n[User]\nCountry=DE\n");
        module->_composeInstanceParam();
        module->appIniTable().getOrCreateSection("App")->setValue("Domain", "web.example");
        module->fillRedirectorList();
    }

    void TearDown() override
    {
        currentUserAccount.clear();
        AppModuleTest::TearDown();
    }

    void logIn(uint32_t word5)
    {
        module->setAuthUserName("john", nullptr);
        currentUserAccount.webId = "W-7";
        currentUserAccount.email = "j@x.example";
        module->confirmAuth(nullptr, 1, false);
        // The player-status check's block carries the fifth account word.
        PlayerStatusBlock block;
        block.fieldsRead = PlayerStatusBlock::w5Field;
        block.w5 = word5;
        module->applyPlayerStatusBlock(block);
    }

    std::string url(int32_t context, const char* page, const char* token = "", const char* signature = "",
                    const ResolveUrlHandler* handler = nullptr)
    {
        PString out;
        EXPECT_EQ(composeWebUrl(out, context, french, page, token, signature, handler), 0);
        return out.c_str();
    }

    // The parameters every address carries first, and the random identity it ends with.
    std::string head() const { return "TimeZoneId=2&brand=Kestrune&platform=Mac&type=desktop&acid=" + acid(); }
    std::string acid() const
    {
        PString out;
        uriEscape(out, module->getInstallParam().c_str());
        return out.c_str();
    }
    static std::string tail() { return std::string("intid=") + getInstallBucket() + "&space=%20&_n=1"; }
    static constexpr const char* prefix = "https://web.example/REDIRECTOR/fr/DE/";
};

class ExtraPairs : public ResolveUrlHandler
{
public:
    void extraParams(std::map<PString, PString>& params) const override
    {
        params[PString("language")] = "xx";
        params[PString("a b")] = "1/2";
    }
    void deliverUrl(const PString& url) override { delivered = url.c_str(); }
    std::string delivered;
};
}

TEST_F(UrlComposeTest, StartFillsThePrefixFromTheRedirectorSettingBeforeTheDomain)
{
    EXPECT_EQ(url(0, "p"), std::string(prefix) + "p?" + head() + "&" + tail());
    module->getRedirectorPrefix().items.clear();
    module->appIniTable().getOrCreateSection("Connect")->setValue("Redirector", "r.example");
    module->fillRedirectorList();
    PString out;
    for (const auto& item : module->getRedirectorPrefix().items)
        item->append(out, french);
    EXPECT_STREQ(out.c_str(), "https://r.example/REDIRECTOR/fr/DE/");
}

TEST_F(UrlComposeTest, PageQueryGoesAfterTheParametersAndAFragmentAfterThem)
{
    const std::string params = head() + "&" + tail();
    EXPECT_EQ(url(0, "cashier?x=1&y=2"), std::string(prefix) + "cashier?" + params + "&x=1&y=2");
    EXPECT_EQ(url(0, "cashier?"), std::string(prefix) + "cashier?" + params);
    EXPECT_EQ(url(0, "help#top"), std::string(prefix) + "help?" + params + "#top");
    EXPECT_EQ(url(0, ""), "");
}

TEST_F(UrlComposeTest, SiteContextsTellTheSiteAndLanguageButNoCountryWithoutAToken)
{
    module->setIpCountry("PL");
    const std::string site = std::string(prefix) + "p?" + head() + "&site=512&s=be&language=fr&c=PL&" + tail();
    for (int32_t context : {4101, 4102, 4106, 4112, 4118, 4120, 4122, 4123, 16, -3})
        EXPECT_EQ(url(context, "p"), site) << context;
    EXPECT_EQ(url(4117, "p"), std::string(prefix) + "p?" + head() + "&language=fr&c=PL&country=DE&" + tail());
    EXPECT_EQ(url(17, "p"),
              std::string(prefix) + "p?" + head() + "&site=512&s=be&language=fr&c=PL&country=DE&" + tail());
}

TEST_F(UrlComposeTest, UnknownIpCountryIsLeftOut)
{
    for (const char* country : {"--", ""}) {
        module->setIpCountry(country);
        EXPECT_EQ(url(9, "p"), std::string(prefix) + "p?" + head() + "&language=fr&country=DE&" + tail());
    }
}

TEST_F(UrlComposeTest, UnknownUserCountryGivesUnderscoreInThePathAndNoCountryParameter)
{
    module->setUserIniString("User", "Country", nullptr);
    EXPECT_EQ(url(9, "p"), "https://web.example/REDIRECTOR/fr/_/p?" + head() + "&language=fr&" + tail());
}

TEST_F(UrlComposeTest, TokenCarryingAddressGoesOverHttpsWithTheUserParameters)
{
    logIn(0);
    module->setAccountWord3(1u << 1);
    module->appIniTable().getOrCreateSection("Theme")->setValue("Lobby", "dark@2x");
    EXPECT_EQ(url(0, "account", "T0K", "S/G"),
              std::string(prefix) + "account?" + head() +
                  "&language=fr&country=DE&u=W-7&userId=john&token=T0K&signature=S%2FG&email=j%40x.example"
                  "&theme=vizudark&netverify=on&" + tail());
    module->setAccountWord3(0);
    module->appIniTable().getOrCreateSection("Theme")->setValue("Lobby", "@dark");
    EXPECT_EQ(url(4101, "account", "T0K", ""),
              std::string(prefix) + "account?" + head() +
                  "&site=512&s=be&language=fr&country=DE&u=W-7&token=T0K&theme=vizu&" + tail());
}

TEST_F(UrlComposeTest, TokenWithoutALoggedInUserIsAnAssertion)
{
    EXPECT_THROW(url(0, "account", "T0K"), PAssert);
}

TEST_F(UrlComposeTest, HandlerPairsComeFirstInNameOrderAndWinOverTheStandardOnes)
{
    ExtraPairs handler;
    handler.resolveUrl(9, french, "p", "", "");
    EXPECT_EQ(handler.delivered,
              std::string(prefix) + "p?a%20b=1%2F2&language=xx&" + head() + "&country=DE&" + tail());
}

TEST_F(UrlComposeTest, NamesAlreadyInTheAddressAreNotWrittenAgain)
{
    PString out("https://h/p?intid=9&space=+&brand=B&");
    appendWebUrlParams(out, 0, "", "", french, nullptr);
    EXPECT_STREQ(out.c_str(), ("https://h/p?intid=9&space=+&brand=B&TimeZoneId=2&platform=Mac&type=desktop&acid=" +
                               acid() + "&_n=1")
                                  .c_str());
}

TEST_F(UrlComposeTest, TestMarkerNeedsATesterHoldingShiftAndControl)
{
    const std::string plain = std::string(prefix) + "p?" + head() + "&" + tail();
    const std::string marked = std::string(prefix) + "%TEST%p?" + head() + "&" + tail();
    constexpr uint64_t both = platform::modifierShift | platform::modifierControl;
    EXPECT_EQ(url(0, "p"), plain);
    {
        platform::CurrentEventScope event(both);
        EXPECT_FALSE(isWebTestMode()) << "nobody logged in";
    }
    logIn(0x80);
    EXPECT_FALSE(isWebTestMode()) << "no input event";
    {
        platform::CurrentEventScope event(platform::modifierShift);
        EXPECT_FALSE(isWebTestMode());
    }
    {
        platform::CurrentEventScope event(both | platform::modifierCommand);
        EXPECT_TRUE(isWebTestMode());
        EXPECT_EQ(url(0, "p"), marked);
    }
    logIn(0x7F);
    platform::CurrentEventScope event(both);
    EXPECT_FALSE(isWebTestMode()) << "not a tester";
}

TEST_F(UrlComposeTest, WebTokenJsonCarriesTheSiteMembersAndThePendingTargets)
{
    EXPECT_THROW(
        {
            PString out;
            composeWebTokenJson(out, "", "", french);
        },
        PAssert);
    logIn(0);
    module->setIpCountry("PL");
    module->setPendingMigrationTarget(4);
    module->setPendingCreateAccountTarget(0x4000);
    PString out;
    composeWebTokenJson(out, "WT\"1", "sig", french);
    EXPECT_EQ(std::string(out.c_str()),
              R"("TimeZoneId":2,"brand":"Kestrune","platform":"Mac","type":"desktop","acid":")" +
                  std::string(module->getInstallParam().c_str()) +
                  R"(","site":512,"s":"be","language":"fr","c":"PL","country":"DE","u":"W-7","token":"WT\"1",)"
                  R"("signature":"sig","theme":"vizu","intid":")" +
                  getInstallBucket() + R"(","migrationTarget":"4","createAccountTarget":"16384")");
}

struct ResolveCase
{
    const char* label;
    const char* pageId;
    const char* expected;
};

const ResolveCase resolveCases[] = {
    {"Page", "cashier/deposit", "kestrunebe://resolve/3/cashier/deposit"},
    {"BrandUpper", "?BRAND", "KESTRUNE"},
    {"BrandMixed", "?Brand", "Kestrune"},
    {"CasinoBrand", "?CASINOBRAND", "KESTRUNE CASINO"},
    {"PokerBrand", "?PokerBrand", "Kestrune"},
    {"UnknownBrand", "?brand", ""},
    {"IniValue", "?Links:Help", "https://help.example/"},
    {"MissingIniValue", "?Links:None", ""},
    {"Empty", "", ""},
};

class ResolveLinkText : public UrlComposeTest, public testing::WithParamInterface<ResolveCase>
{
};

TEST_P(ResolveLinkText, AppendsTheLinkOrItsText)
{
    module->appIniTable().getOrCreateSection("Links")->setValue("Help", "https://help.example/");
    PString out("<");
    appendResolveLinkText(out, GetParam().pageId, french);
    EXPECT_EQ(std::string(out.c_str()), std::string("<") + GetParam().expected);
    ustring wide;
    appendResolveLink(wide, GetParam().pageId, french);
    ASSERT_EQ(wide.length(), strlen(GetParam().expected));
    for (size_t i = 0; i < wide.length(); ++i)
        EXPECT_EQ(wide[i], static_cast<uint8_t>(GetParam().expected[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Pages, ResolveLinkText, testing::ValuesIn(resolveCases),
                         [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.label; });
