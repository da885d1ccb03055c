#include "gui/wyxhelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/countries.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/tests/i18ntestutil.h"
#include "gui/simplesignal.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/recordingcomponent.h"
#include "plib/perror.h"

namespace
{
struct VariantCase
{
    const char* name;
    const char* list;
    double scale;
    uint32_t locale;
    int64_t number;
    const char* byScale;
    const char* byLocale;
    const char* byNumber;
};

class VariantPick : public testing::TestWithParam<VariantCase>
{
};

TEST_P(VariantPick, ChoosesTheMatchingSegmentOrTheDefault)
{
    const VariantCase& c = GetParam();
    PString out("old");
    pickVariantByScale(out, c.list, c.scale);
    EXPECT_STREQ(out.c_str(), c.byScale);
    pickVariantByLocale(out, c.list, c.locale);
    EXPECT_STREQ(out.c_str(), c.byLocale);
    pickVariantByNumber(out, c.list, c.number);
    EXPECT_STREQ(out.c_str(), c.byNumber);
}

const VariantCase variantCases[] = {
    {"PlainValue", "a.png", 2.0, 3, 1, "a.png", "a.png", "a.png"},
    {"LaterSegmentsWithoutColon", "a.png;200;fr", 2.0, 3, 200, "a.png", "a.png", "a.png"},
    {"ScaleTwoTakesTheKeyedValue", "a.png;200:b.png", 2.0, 0, 0, "b.png", "a.png", "a.png"},
    {"ScaleNearerTheDefaultKeepsIt", "a.png;200:b.png", 1.2, 0, 0, "a.png", "a.png", "a.png"},
    {"NearestOfSeveral", "a;150:b;300:c", 2.5, 0, 0, "c", "a", "a"},
    {"EqualDistanceKeepsTheEarlier", "a;50:b;150:c", 1.5, 0, 0, "c", "a", "a"},
    {"LocaleCode", "hello;de:hallo;fr:bonjour", 1.0, 3, 0, "hello", "bonjour", "hello"},
    {"LeadingSeparatorsSkipped", ";;x;7:seven;-2:minus", 1.0, 0, -2, "x", "x", "minus"},
    {"NumberKeyMustBeANumber", "x;7a:bad;7:seven", 1.0, 0, 7, "x", "x", "seven"},
    {"EmptyList", "", 2.0, 0, 0, "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, VariantPick, testing::ValuesIn(variantCases),
                         [](const testing::TestParamInfo<VariantCase>& info) { return info.param.name; });

std::vector<std::u16string> split(const char* text)
{
    std::vector<PUniString> pieces;
    splitNextMessageList(text, pieces, i18nClientEncoding);
    std::vector<std::u16string> out;
    for (const PUniString& piece : pieces)
        out.emplace_back(reinterpret_cast<const char16_t*>(piece.c_str()));
    return out;
}

TEST(SupportRoutinesTest, NextMessageListYieldsTheNonEmptyPieces)
{
    using Pieces = std::vector<std::u16string>;
    EXPECT_EQ(split("one"), Pieces{u"one"});
    EXPECT_EQ(split("<NextMessage>one<NextMessage><NextMessage>two<NextMessage>"), (Pieces{u"one", u"two"}));
    EXPECT_EQ(split("\x10\xC3\xA9t\xC3\xA9<NextMessage>\xE2\x82\xAC"), (Pieces{u"\u00E9t\u00E9", u"\u20AC"}));
    EXPECT_EQ(split(""), Pieces{});
}

TEST(SupportRoutinesTest, PStringOrderPutsShorterTextsFirst)
{
    const PStringLengthOrder less;
    EXPECT_TRUE(less(PString("zz"), PString("aaa")));
    EXPECT_FALSE(less(PString("aaa"), PString("zz")));
    EXPECT_TRUE(less(PString("ab"), PString("ac")));
    EXPECT_TRUE(less(PString("a\x7F"), PString("a\x80")));
    EXPECT_FALSE(less(PString("ab"), PString("ab")));
    EXPECT_TRUE(less(PString(), PString("a")));
}

TEST(SupportRoutinesTest, CountryIndexesFollowTheCodesInByteOrder)
{
    EXPECT_EQ(countryIndexByCode("AD"), 0);
    EXPECT_EQ(countryIndexByCode("ZW"), static_cast<int32_t>(countryCount) - 1);
    const int32_t gb = countryIndexByCode("GB");
    ASSERT_GE(gb, 0);
    EXPECT_STREQ(countryCodeByCodeIndex(gb), "GB");
    for (const char* code : {"XX", "gb", "", "G", "GBR"})
        EXPECT_EQ(countryIndexByCode(code), -1) << code;
    EXPECT_EQ(countryIndexByCode(nullptr), -1);
    for (int32_t i = 1; i < static_cast<int32_t>(countryCount); ++i) {
        EXPECT_LT(strcmp(countryCodeByCodeIndex(i - 1), countryCodeByCodeIndex(i)), 0);
        EXPECT_EQ(countryIndexByCode(countryCodeByCodeIndex(i)), i);
    }
    EXPECT_STREQ(countryCodeByCodeIndex(-1), "");
    EXPECT_STREQ(countryCodeByCodeIndex(static_cast<int32_t>(countryCount)), "");
}

TEST(SupportRoutinesTest, LocaleDefaultCountriesAreCountryIndexes)
{
    const char* expected[] = {"GB", "GB", "US", "FR", "DE", "ES", "RU", "PT", "NL", "IT", "PL", "HU",
                              "DK", "SE", "FI", "NO", "JP", "CN", "TW", "BG", "CZ", "RO", "SI", "UA",
                              "GR", "EE", "LT", "LV", "BR", "HR", "KR", "ES", "SK", "IN"};
    for (uint32_t locale = 0; locale < std::size(expected); ++locale)
        EXPECT_STREQ(countryCodeByCodeIndex(localeDefaultCountry(locale)), expected[locale]) << locale;
    EXPECT_EQ(localeDefaultCountry(34), -1);
}

TEST(SupportRoutinesTest, PlatformAndClientKindNames)
{
    EXPECT_STREQ(platformName(), "mac");
    EXPECT_STREQ(clientKindName(), "desktop");
    const char* platforms[] = {nullptr, "win", "mac", "ios", "android", nullptr};
    const char* kinds[] = {nullptr, "desktop", "tablet", nullptr, "phone", nullptr};
    for (int32_t kind = 0; kind <= 5; ++kind) {
        EXPECT_STREQ(platformName(kind), platforms[kind]) << kind;
        EXPECT_STREQ(clientKindName(kind), kinds[kind]) << kind;
    }
}

TEST(SupportRoutinesTest, DerivedUpperAmountIsCappedByTheKindsFactor)
{
    EXPECT_EQ(derivedUpperAmount(100, 1000, 1), 400);
    EXPECT_EQ(derivedUpperAmount(100, 1000, 2), 300);
    EXPECT_EQ(derivedUpperAmount(100, 250, 1), 250);
    EXPECT_EQ(derivedUpperAmount(100, 50, 1), 100);
    EXPECT_EQ(derivedUpperAmount(0, 50, 1), 0);
}

TEST(SupportRoutinesTest, AlignmentFlagsOfBothKinds)
{
    struct
    {
        uint32_t horizontal, vertical, flags;
    } const cases[] = {{1, 0, 0}, {2, 0, 2}, {3, 0, 0}, {4, 0, 1}, {5, 0, 0},  {0, 32, 8},
                       {2, 32, 10}, {4, 64, 5}, {2, 16, 2}, {0xFFFF, 64, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(elementAlignmentFlags(c.horizontal | (c.vertical << 16)), c.flags) << c.horizontal << " " << c.vertical;
}

TEST(SupportRoutinesTest, UniStringHelpersFormatAndAppend)
{
    I18nTextsInstaller texts({{0, "TXTCLI_Male", 0, "Hi %0 %1"}});
    PUniString out;
    EXPECT_EQ(assignI18nFormat(out, CliMsgId("TXTCLI_Male"), "a", "b"), 6u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.c_str())), u"Hi a b");
    EXPECT_EQ(appendI18nFormat(out, CliMsgId("TXTCLI_Male"), "c"), 11u);
    EXPECT_EQ(appendText(out, "\xE9"), 12u);
    EXPECT_EQ(appendText(out, "\xC3\xA9", &i18nUtf8Encoding), 13u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.c_str())), u"Hi a bHi c \u00E9\u00E9");
    EXPECT_EQ(assignI18nFormat(out, CliMsgId()), 0u);
    EXPECT_EQ(out.size(), 0u);
}

TEST(SupportRoutinesTest, VipLevelsKeysAndTableIndexes)
{
    for (uint32_t level = 0; level <= 9; ++level) {
        const bool hasKey = level <= 5 || level == 8;
        EXPECT_EQ(vipLevelHasKey(level), hasKey) << level;
        EXPECT_EQ(*vipLevelKey(level) != 0, hasKey) << level;
    }
    EXPECT_EQ(vipLevelTableIndex(0, 2), 14u);
    EXPECT_EQ(vipLevelTableIndex(3, 2), 17u);
    EXPECT_EQ(vipLevelTableIndex(8, 1), 13u);
    EXPECT_EQ(vipLevelTableIndex(6, 1), 7u);
    EXPECT_TRUE(VipLevelSettings::set("viplevel2", "argent"));
    EXPECT_STREQ(vipLevelKey(2), "argent");
    EXPECT_FALSE(VipLevelSettings::set("viplevel6", "x"));
    EXPECT_FALSE(VipLevelSettings::set("viplevel9", "x"));
    VipLevelSettings::reset();
    EXPECT_STRNE(vipLevelKey(2), "argent");
}

TEST(SupportRoutinesTest, WithoutAModuleAnErrorIsOnlyLogged)
{
    htmltest::LogCapture log;
    logAndReportError("error %d '%s'", 7, "text");
    logPrintf("plain %u", 3u);
    browserConsoleLog("console %d", 1);
    EXPECT_TRUE(log.has("error 7 'text'"));
    EXPECT_TRUE(log.has("plain 3"));
    EXPECT_EQ(log.count("console"), 0u);
}

TEST_F(AppModuleTest, BrowserConsoleLinesFollowTheSwitchReadOncePerRun)
{
    start("[Debug]\nBrowserConsole=1\n");
    browserConsoleLog("console %d", 1);
    module->setUserIniInt("Debug", "BrowserConsole", 0);
    browserConsoleLog("console %d", 2);
    EXPECT_TRUE(log.has("console 1"));
    EXPECT_TRUE(log.has("console 2"));
}

TEST_F(AppModuleTest, BrowserConsoleIsOffByDefault)
{
    start();
    browserConsoleLog("console %d", 1);
    EXPECT_EQ(log.count("console"), 0u);
}

TEST_F(AppModuleTest, ReportedErrorIsLoggedThroughTheModule)
{
    start();
    logAndReportError("catch '%s' in %s::processMessage(0x%x)", "oops", "Session", 0x1C);
    EXPECT_TRUE(log.has("catch 'oops' in Session::processMessage(0x1c)"));
}

// Counts its deletions.
struct Tracked
{
    explicit Tracked(int& deletions_) : deletions(deletions_) {}
    ~Tracked() { ++deletions; }
    int& deletions;
};

TEST_F(AppModuleTest, AsyncDeleteHappensOnTheMainLoop)
{
    int deletions = 0;
    AppModule::postAsyncDelete(new AsyncDeleteSignalMessage(new Tracked(deletions)));
    EXPECT_EQ(deletions, 0);
    htmltest::pumpMainLoop();
    EXPECT_EQ(deletions, 1);
}

TEST(SupportRoutinesTest, AsyncDeleteWithoutAModuleDeletesAndAsserts)
{
    int deletions = 0;
    EXPECT_THROW(AppModule::postAsyncDelete(new AsyncDeleteSignalMessage(new Tracked(deletions))), PAssert);
    EXPECT_EQ(deletions, 1);
}


TEST_F(AppModuleTest, DefenderValuesReachOnlyAStartedComponent)
{
    module->notifyDefender(5);
    std::vector<uint32_t> first, second;
    module->replaceFairPlayComponent(
        RecordingComponent::make(first));
    module->notifyDefender(6);
    module->replaceFairPlayComponent(
        RecordingComponent::make(second));
    module->notifyDefender(0);
    EXPECT_EQ(first, std::vector<uint32_t>{6});
    EXPECT_EQ(second, std::vector<uint32_t>{0});
}
}
