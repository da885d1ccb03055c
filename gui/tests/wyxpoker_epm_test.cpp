#include <map>
#include <regex>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/earnplaymoney.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useraccount.h"
#include "plib/pblock.h"
#include "plib/perror.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
// A module whose cashier, browser, site check and rule lists answer as the test sets them, and
// which keeps what it was asked.
class EpmModule : public AppModule
{
public:
    void getEarnPlayMoneyInfo(const EarnPlayMoneyInfo*& out) override { out = info.get(); }
    void finishEarnPlayMoney(const DialogParentReference&, int32_t watchResult) override
    {
        finished.push_back(watchResult);
    }
    void openBrowser(const char* url) override { opened.push_back(url); }
    bool trySiteOffer(const DialogParentReference& parent, int32_t actionKind, bool flag) override
    {
        siteOffers.push_back({actionKind, flag});
        return migrate || AppModule::trySiteOffer(parent, actionKind, flag);
    }
    int32_t evaluateUserRule(const char* listName, int32_t def) override
    {
        const auto found = rules.find(listName);
        return found == rules.end() ? def : found->second;
    }

    std::unique_ptr<EarnPlayMoneyInfo> info;
    std::vector<int32_t> finished;
    std::vector<std::string> opened;
    std::vector<std::pair<int32_t, bool>> siteOffers;
    bool migrate = false;
    std::map<std::string, int32_t> rules;
};

class PlayMoneyObserver : public Observer
{
public:
    void onPlayMoneyChanged() override { ++changes; }
    int changes = 0;
};

EarnPlayMoneyInfo offerOf(uint16_t year, uint64_t cents)
{
    EarnPlayMoneyInfo info;
    info.availableTime._year = year;
    info.availableTime._month = 12;
    info.availableTime._day = 18;
    info.cents = cents;
    return info;
}

const std::string mustWatchBox = "Headless dialog 0 (MSGBOX) shown: text 'TXTCLI_You_must_watch_the_entire_vide_ELL', "
                                 "caption 'TXTCLI_Earn_Chips', buttons 1:TXTCLI_OK, icon 64";
const std::string noVideosBox = "Headless dialog 0 (MSGBOX) shown: text 'TXTCLI_SorryX_no_videos_are_available_ELL', "
                                "caption 'TXTCLI_Earn_Chips', buttons 1:TXTCLI_OK, icon 64";

class EarnPlayMoneyTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<EpmModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
        start();
    }
    void TearDown() override
    {
        currentUserAccount.webId.assign("");
        AppModuleTest::TearDown();
    }

    EpmModule& epm() { return static_cast<EpmModule&>(*module); }
    int32_t verdict(const std::string& text) { return module->onEarnPlayMoneyResult(text.data(), text.data() + text.size()); }
    void setAppIni(const char* section, const char* key, const char* value)
    {
        module->appIniTable().getOrCreateSection(section)->setValue(key, value);
    }
};

struct VerdictCase
{
    const char* name;
    const char* text;
    std::vector<int32_t> finished;
    const std::string* box;
};

class EarnPlayMoneyVerdict : public EarnPlayMoneyTest, public testing::WithParamInterface<VerdictCase>
{
};
}

TEST_P(EarnPlayMoneyVerdict, FinishesTheViewingAndShowsItsBox)
{
    const VerdictCase& c = GetParam();
    const size_t before = openDialogs();
    EXPECT_EQ(verdict(c.text), 1);
    EXPECT_EQ(epm().finished, c.finished);
    if (c.box) {
        EXPECT_TRUE(log.has(*c.box)) << log.text();
        EXPECT_EQ(openDialogs(), before + 1);
    } else {
        EXPECT_EQ(openDialogs(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , EarnPlayMoneyVerdict,
    testing::Values(VerdictCase{"Watched", "123/1", {1}, nullptr},
                    VerdictCase{"Stopped", "123/2", {2}, &mustWatchBox},
                    VerdictCase{"StoppedWithMore", "123/2/x", {2}, &mustWatchBox},
                    VerdictCase{"NoVideo", "123/3", {3}, &noVideosBox},
                    VerdictCase{"OtherResult", "123/4", {}, nullptr},
                    VerdictCase{"ViewingZero", "0/1", {}, nullptr},
                    VerdictCase{"ResultZero", "123/0", {}, nullptr},
                    VerdictCase{"NoSlash", "123-1", {}, nullptr},
                    VerdictCase{"ResultNotEnded", "123/1x", {}, nullptr},
                    VerdictCase{"QueryAfterResult", "123/1?from=page", {}, nullptr},
                    VerdictCase{"NoViewing", "/1", {}, nullptr},
                    VerdictCase{"NoResult", "123/", {}, nullptr},
                    VerdictCase{"ViewingAlone", "123", {}, nullptr},
                    VerdictCase{"Empty", "", {}, nullptr},
                    VerdictCase{"SignedViewing", "+123/1", {}, nullptr},
                    VerdictCase{"SpaceFirst", " 123/1", {}, nullptr},
                    VerdictCase{"ViewingPastSixtyFourBits", "18446744073709551616/1", {}, nullptr},
                    VerdictCase{"LargestViewing", "18446744073709551615/1", {1}, nullptr},
                    VerdictCase{"ResultPastItsType", "123/4294967297", {}, nullptr}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

TEST_F(EarnPlayMoneyTest, ClickToLaunchCommandCarriesTheVerdict)
{
    EXPECT_EQ(module->processClickToLaunch("epm/77/3/more", 0), 1);
    EXPECT_EQ(epm().finished, std::vector<int32_t>{3});
    EXPECT_TRUE(log.has(noVideosBox));
}

TEST_F(AppModuleTest, VerdictThatDoesNotParseNeedsNoLobbyButOneThatDoesAsserts)
{
    const std::string bad = "123-1", good = "123/1";
    EXPECT_EQ(module->onEarnPlayMoneyResult(bad.data(), bad.data() + bad.size()), 1);
    EXPECT_THROW(module->onEarnPlayMoneyResult(good.data(), good.data() + good.size()), PAssert);
}

TEST_F(AppModuleTest, CashierAndBrowserStepsNotThereYetAreLoggedOnce)
{
    start();
    const std::string text = "5/1";
    module->onEarnPlayMoneyResult(text.data(), text.data() + text.size());
    module->onEarnPlayMoneyResult(text.data(), text.data() + text.size());
    module->lobbyParentRequest(DialogParentReference(), ePlayMoneyAdTriggerLobby, 0);
    module->openEarnPlayMoneyPage(5, 100);
    module->offerEarnPlayMoney();
    EXPECT_FALSE(module->isEarnPlayMoneyAvailable());
    for (const char* name : {"rqFinishEarnPlayMoney", "rqEarnPlayMoney", "openBrowser", "getEarnPlayMoneyInfo"})
        EXPECT_EQ(log.count(std::string(name) + " not available"), 1u) << name;
    EXPECT_EQ(openDialogs(), 1u); // the lobby window alone
}

namespace
{
struct AvailableCase
{
    const char* name;
    int32_t rule; // 99: no list "video-ads"
    uint16_t year; // 0 with cents 0 and no info: none
    bool hasInfo;
    bool available;
};

class EarnPlayMoneyAvailable : public EarnPlayMoneyTest, public testing::WithParamInterface<AvailableCase>
{
};
}

TEST_P(EarnPlayMoneyAvailable, NeedsTheRuleListAndAnOffer)
{
    const AvailableCase& c = GetParam();
    if (c.rule != 99)
        epm().rules["video-ads"] = c.rule;
    if (c.hasInfo)
        epm().info = std::make_unique<EarnPlayMoneyInfo>(offerOf(c.year, 500));
    EXPECT_EQ(module->isEarnPlayMoneyAvailable(), c.available);
}

INSTANTIATE_TEST_SUITE_P(, EarnPlayMoneyAvailable,
                         testing::Values(AvailableCase{"UnknownListAndOffer", 99, 2026, true, true},
                                         AvailableCase{"ListOnAndOffer", 1, 2026, true, true},
                                         AvailableCase{"ListOff", 0, 2026, true, false},
                                         AvailableCase{"ListExcludes", -1, 2026, true, false},
                                         AvailableCase{"OfferWithoutYear", 1, 0, true, false},
                                         AvailableCase{"NoInformation", 1, 0, false, false}),
                         [](const testing::TestParamInfo<AvailableCase>& info) { return info.param.name; });

TEST_F(EarnPlayMoneyTest, OfferBoxShowsTheAmountWithTwoDecimals)
{
    I18nTextsInstaller offerText({{0, "TXTCLI_Watch_a_short_video_for_N0_pla_ELL", 0, "Watch for %0 chips"}});
    module->offerEarnPlayMoney();
    EXPECT_EQ(log.count("(MSGBOX) shown"), 0u);
    epm().info = std::make_unique<EarnPlayMoneyInfo>(offerOf(2026, 12345));
    module->offerEarnPlayMoney();
    EXPECT_TRUE(log.has("Headless dialog 134217832 (MSGBOX) shown: text 'Watch for 123.45 chips', caption "
                        "'TXTCLI_Earn_Chips', buttons 1:TXTCLI_OK,0:TXTCLI_Cancel, icon 64"))
        << log.text();
    EXPECT_NE(module->findDialogById(AppModule::earnPlayMoneyOfferDialogId), nullptr);
}

namespace
{
// The page address without its random letters: the decoded epmid and amt values and the rest.
struct PageAddress
{
    std::string epmid;
    std::string amt;
    std::string rest;
    std::string epmidText; // as written
    std::string amtText;
};

PageAddress splitAddress(const std::string& url)
{
    static const std::regex form("earn-play-money\\?s=be&site=512&epmid=[A-Y]{3}([A-Za-z0-9_=-]+)"
                                 "&amt=[A-Y]{2}([A-Za-z0-9_=-]+)(&u=.*)");
    std::smatch match;
    if (!std::regex_match(url, match, form))
        return {"", "", "no match: " + url};
    PageAddress out;
    for (auto [group, target] : {std::pair{1, &out.epmid}, std::pair{2, &out.amt}}) {
        PBlock bytes;
        CommSSLBase64::decode(bytes, match[group].str().c_str());
        target->assign(reinterpret_cast<const char*>(bytes.ptr()), bytes.size());
    }
    out.rest = match[3].str();
    out.epmidText = match[1].str();
    out.amtText = match[2].str();
    return out;
}
}

TEST_F(EarnPlayMoneyTest, PageAddressDiffersBetweenOpeningsOnlyInItsLetters)
{
    PlayMoneyObserver observer;
    currentUserAccount.webId.assign("w42");
    module->openEarnPlayMoneyPage(1234567, 250);
    module->openEarnPlayMoneyPage(1234567, 250);
    ASSERT_EQ(epm().opened.size(), 2u);
    EXPECT_EQ(observer.changes, 2);
    for (const std::string& url : epm().opened) {
        const PageAddress parts = splitAddress(url);
        // Base64 with its padding.
        EXPECT_EQ(parts.epmidText, "MTIzNDU2Nw==");
        EXPECT_EQ(parts.amtText, "Mi41MA==");
        EXPECT_EQ(parts.epmid, "1234567");
        EXPECT_EQ(parts.amt, "2.50");
        EXPECT_EQ(parts.rest, "&u=w42");
    }
}

namespace
{
struct TestingCase
{
    const char* name;
    const char* value; // null: no key
    bool qa;
};

class EarnPlayMoneyTesting : public EarnPlayMoneyTest, public testing::WithParamInterface<TestingCase>
{
};
}

TEST_P(EarnPlayMoneyTesting, AddsQaForOneOnly)
{
    if (GetParam().value)
        setAppIni("Debug", "EPMTesting", GetParam().value);
    module->openEarnPlayMoneyPage(9, 1);
    ASSERT_EQ(epm().opened.size(), 1u);
    const std::string& url = epm().opened[0];
    EXPECT_EQ(url.ends_with("&u=&qa=1"), GetParam().qa) << url;
    EXPECT_TRUE(url.ends_with(GetParam().qa ? "&qa=1" : "&u=")) << url;
}

INSTANTIATE_TEST_SUITE_P(, EarnPlayMoneyTesting,
                         testing::Values(TestingCase{"Hex0x1", "0x1", true}, TestingCase{"HexX1", "x1", true},
                                         TestingCase{"Decimal1", "1", true}, TestingCase{"Two", "2", false},
                                         TestingCase{"Zero", "0", false}, TestingCase{"Empty", "", false},
                                         TestingCase{"Missing", nullptr, false}),
                         [](const testing::TestParamInfo<TestingCase>& info) { return info.param.name; });

TEST_F(EarnPlayMoneyTest, PurchaseGoesToTheSiteOfferFirst)
{
    epm().migrate = true;
    module->offerPlayMoneyPurchase(DialogParentReference());
    EXPECT_EQ(epm().siteOffers, (std::vector<std::pair<int32_t, bool>>{{12, true}}));
    EXPECT_FALSE(log.has("the lobby's play-chip purchase not available"));

    epm().migrate = false;
    module->offerPlayMoneyPurchase(DialogParentReference());
    EXPECT_EQ(epm().siteOffers.size(), 2u);
    EXPECT_TRUE(log.has("checkMigrationRequired not available"));
    EXPECT_TRUE(log.has("the lobby's play-chip purchase not available"));
}
