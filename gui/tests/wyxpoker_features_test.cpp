#include <map>
#include <string>
#include <vector>

#include "casino/atf/i18npstring.h"
#include "gui/appfeaturevisibility.h"
#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/currentlocale.h"
#include "gui/tests/rulebodyutil.h"
#include "gui/tests/startfixture.h"
#include "gui/userinicodec.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{

constexpr uint64_t bit(unsigned n)
{
    return uint64_t{1} << n;
}

// A module whose user targeting lists answer as the test sets them (a list not set answers the
// default).
class RuleModule : public AppModule
{
public:
    int32_t evaluateUserRule(const char* listName, int32_t def) override
    {
        asked.push_back(listName);
        const auto found = answers.find(listName);
        return found == answers.end() ? def : found->second;
    }

    std::map<std::string, int32_t> answers;
    std::vector<std::string> asked;
};

class FeatureRecorder : public Observer
{
public:
    void onClientFeaturesChanged(uint64_t on1, uint64_t off1, uint64_t on2, uint64_t off2) override
    {
        changes.push_back({on1, off1, on2, off2});
    }
    std::vector<std::vector<uint64_t>> changes;
};

class ClientFeaturesTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        freshModule();
    }

    void freshModule()
    {
        module.reset();
        module = std::make_unique<RuleModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
    }

    void setAppIni(const char* section, const char* key, const char* value)
    {
        module->appIniTable().getOrCreateSection(section)->setValue(key, value);
    }
    void serverSends(uint64_t on1, uint64_t on2) { AppModule::getLobbyModule().storeClientFeatures(on1, on2); }
    RuleModule& rules() { return static_cast<RuleModule&>(*module); }

    // Publishes one user rule per list that answers as asked: 1 for everybody, -1 for a user whose
    // web id does not end in "9".
    static void publishAnswers(const std::map<std::string, int32_t>& answers)
    {
        RuleEntries entries;
        for (const auto& [list, answer] : answers)
            entries.emplace_back(list, answer == 1 ? "" : "web-id-filter: '9'");
        app::store(ruleBody(entries));
    }
};

} // namespace

TEST_F(ClientFeaturesTest, MaskZeroIsNeverOn)
{
    setAppIni("ClientFeature", "ClientFeatureOn", "xFFFFFFFFFFFFFFFF");
    setAppIni("ClientFeature", "ClientFeature2On", "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(module->getClientFeatures(), ~uint64_t{0});
    EXPECT_FALSE(module->isClientFeatureOn(0));
    EXPECT_FALSE(module->isClientFeature2On(0));
    EXPECT_TRUE(module->isClientFeatureOn(~uint64_t{0}));
    EXPECT_TRUE(module->isClientFeature2On(bit(63) | bit(0)));
}

TEST_F(ClientFeaturesTest, ForcedOffWinsAndTheIniIsReadOnce)
{
    start();
    setAppIni("ClientFeature", "ClientFeatureOn", "x18");
    setAppIni("ClientFeature", "ClientFeatureOff", "x8");
    setAppIni("ClientFeature", "ClientFeature2On", "1");
    setAppIni("ClientFeature", "ClientFeature2Off", "6");
    serverSends(bit(3) | bit(5), bit(1) | bit(3));
    EXPECT_EQ(module->getClientFeatures(), bit(4) | bit(5));
    EXPECT_EQ(module->getClientFeatures2(), bit(0) | bit(3));
    EXPECT_FALSE(module->isClientFeatureOn(bit(3)));
    EXPECT_FALSE(module->isClientFeatureOn(bit(3) | bit(4)));
    EXPECT_TRUE(module->isClientFeatureOn(bit(4) | bit(5)));

    setAppIni("ClientFeature", "ClientFeatureOff", "0");
    setAppIni("ClientFeature", "ClientFeatureOn", "x100");
    EXPECT_EQ(module->getClientFeatures(), bit(4) | bit(5));
}

TEST_F(ClientFeaturesTest, MaskValueForms)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {"16", 16}, {"x10", 16}, {"X10", 16}, {"0x10", 16}, {"0X8000000000000000", bit(63)}, {"", 0}, {"0", 0}};
    for (const auto& [text, mask] : cases) {
        freshModule();
        setAppIni("ClientFeature", "ClientFeatureOn", text);
        EXPECT_EQ(module->getClientFeatures(), mask) << text;
    }
}

TEST_F(ClientFeaturesTest, ServerMasksAreStoredAndAnnounced)
{
    start();
    setAppIni("ClientFeature", "ClientFeatureOff", "x4");
    FeatureRecorder recorder;
    serverSends(bit(1) | bit(2) | bit(63), bit(7));
    serverSends(bit(2) | bit(9), bit(8));
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0], (std::vector<uint64_t>{bit(1) | bit(63), 0, bit(7), 0}));
    EXPECT_EQ(recorder.changes[1], (std::vector<uint64_t>{bit(9), bit(1) | bit(63), bit(8), bit(7)}));
    EXPECT_EQ(module->getClientFeatureOn(), bit(2) | bit(9));
    EXPECT_EQ(module->getUserIniInt64("ClientFeature", "ClientFeatureOn", 0), static_cast<int64_t>(bit(2) | bit(9)));
    EXPECT_EQ(module->getUserIniInt64("ClientFeature", "ClientFeature2On", 0), static_cast<int64_t>(bit(8)));

    serverSends(bit(63), 0);
    // Unsigned decimal, read back whole with the top bit.
    EXPECT_NE(userIniFile().find("ClientFeatureOn=9223372036854775808\n"), std::string::npos) << userIniFile();
    EXPECT_EQ(static_cast<uint64_t>(module->getUserIniInt64("ClientFeature", "ClientFeatureOn", 0)), bit(63));
}

TEST_F(ClientFeaturesTest, NamedTestsFollowTheirBits)
{
    struct Case
    {
        const char* name;
        bool (AppModule::*test)();
        unsigned bitNumber;
        bool whenSet;
    };
    const Case cases[] = {
        {"isSocialLogInOn", &AppModule::isSocialLogInOn, 0, true},
        {"isLinkCodeOn", &AppModule::isLinkCodeOn, 1, true},
        {"isCodeEntryOn", &AppModule::isCodeEntryOn, 4, true},
        {"isTopVipLevel500", &AppModule::isTopVipLevel500, 5, false},
        {"isVipIconOn", &AppModule::isVipIconOn, 6, true},
        {"isClientFeatureBit10", &AppModule::isClientFeatureBit10, 10, true},
        {"isAlternativeVerificationOn", &AppModule::isAlternativeVerificationOn, 12, false},
        {"isWebContactSupportOn", &AppModule::isWebContactSupportOn, 16, true},
        {"isClientFeatureBit18Usable", &AppModule::isClientFeatureBit18Usable, 18, true},
        {"isEmailLogInOn", &AppModule::isEmailLogInOn, 20, true},
        {"isClientFeatureBit26", &AppModule::isClientFeatureBit26, 26, true},
        {"isSportsLimitOn", &AppModule::isSportsLimitOn, 42, true},
        {"isSportsMenuOn", &AppModule::isSportsMenuOn, 43, true},
        {"isLeaderBoardsOn", &AppModule::isLeaderBoardsOn, 50, true},
    };
    start();
    for (const Case& c : cases) {
        serverSends(bit(c.bitNumber), 0);
        EXPECT_EQ((module.get()->*c.test)(), c.whenSet) << c.name;
        serverSends(~bit(c.bitNumber), bit(c.bitNumber));
        EXPECT_EQ((module.get()->*c.test)(), !c.whenSet) << c.name;
    }
}

TEST_F(ClientFeaturesTest, GuestPlayNeedsTheRememberedNameAndLeaderBoardsTheTestCashier)
{
    start();
    serverSends(bit(18), 0);
    module->setUserFlags(AppModule::userFlagNameNotRemembered);
    EXPECT_FALSE(module->isClientFeatureBit18Usable());
    module->setUserFlags(0);
    EXPECT_TRUE(module->isClientFeatureBit18Usable());

    serverSends(0, 0);
    module->setAccountFlags(1u << 27);
    EXPECT_TRUE(module->isLeaderBoardsOn());
}

using IceTitleStartTest = AppStartFixture;

TEST_F(IceTitleStartTest, IceTitleNeedsItsBitAndATitleInTheLocale)
{
    install();
    I18nPString titles;
    titles.set("Glace", 3);
    CommMsgBody body;
    titles.compose(body);
    PString block;
    userIniEncodeBlock(block, body._readPtr(), body._size());
    htmltest::writeFile(module->getUserIniPath().c_str(),
                        std::string("[ClientFeature]\nClientFeatureOn=x20000000\n[Ice]\nTitle=") + block.c_str() + "\n");
    ASSERT_EQ(start(), 1) << errorText;

    CurrentLocale english(0);
    EXPECT_FALSE(module->hasIceTitle());
    CurrentLocale french(3);
    EXPECT_TRUE(module->hasIceTitle());
    AppModule::getLobbyModule().storeClientFeatures(0, 0);
    EXPECT_FALSE(module->hasIceTitle());
}

TEST_F(ClientFeaturesTest, HelpPortalModeFromTheFirstListThatApplies)
{
    struct Case
    {
        const char* name;
        bool bit24;
        std::map<std::string, int32_t> answers;
        int32_t mode;
        bool contactSupport;
    };
    const Case cases[] = {
        {"bit clear", false, {{"help-support-portal", 1}, {"help-support-portal-cs", 1}}, 0, true},
        {"no list applies", true, {}, 0, true},
        {"portal", true, {{"help-support-portal", 1}}, 1, true},
        {"cs first", true, {{"help-support-portal", 1}, {"help-support-portal-cs", 1}}, 2, false},
        {"cs after search", true, {{"help-support-portal-cs-after-search", 1}, {"help-support-portal-no-cs", 1}}, 3,
         false},
        {"no cs", true, {{"help-support-portal-no-cs", 1}, {"help-support-portal", 1}}, 4, false},
        {"excluded is not applied", true, {{"help-support-portal-cs", -1}, {"help-support-portal", 1}}, 1, true},
    };
    start();
    for (const Case& c : cases) {
        serverSends(c.bit24 ? bit(24) : 0, 0);
        publishAnswers(c.answers);
        EXPECT_EQ(module->getHelpPortalMode(), c.mode) << c.name;
        EXPECT_EQ(module->isHelpSupportPortal(), c.mode != 0) << c.name;
        EXPECT_EQ(module->isPlainHelpSupportPortal(), c.contactSupport) << c.name;
        EXPECT_EQ(module->isHelpPortalOn(), c.mode != 0) << c.name;
        EXPECT_EQ(module->isHelpContactSupportOn(), c.contactSupport) << c.name;
    }
    app::store(CommMsgBody());
}

TEST_F(ClientFeaturesTest, UserListsAnswerTheirDefaultsUntilTheServerSendsThem)
{
    EXPECT_EQ(module->AppModule::evaluateUserRule("help-support-portal", 0), 0);
    EXPECT_EQ(module->AppModule::evaluateUserRule("Pupil", 1), 1);
    EXPECT_EQ(module->AppModule::evaluateUserRule("Pupil", -1), -1);
}

TEST_F(ClientFeaturesTest, PupilModeNeedsTheGameStarterOnceTheLobbyHasItsData)
{
    EXPECT_THROW(module->isPupilModeOn(), PAssert);
    start();
    LobbyModule& lobby = AppModule::getLobbyModule();
    EXPECT_FALSE(module->isPupilModeOn());
    setAppIni("Debug", "Pupil", "1");
    EXPECT_TRUE(module->isPupilModeOn());
    EXPECT_EQ(rules().asked.back(), "Pupil");

    lobby.setLobbyDataArrived();
    EXPECT_FALSE(module->isPupilModeOn());
    lobby.setServer(LobbyServerKind::gameStarter, "starter.host:1", "");
    EXPECT_FALSE(module->isPupilModeOn());
    lobby.setServer(LobbyServerKind::gameStarter, "starter.host:1", "gamestarter");
    EXPECT_TRUE(module->isPupilModeOn());
    rules().answers["Pupil"] = 0;
    EXPECT_FALSE(module->isPupilModeOn());
    setAppIni("Debug", "Pupil", "0");
    rules().answers["Pupil"] = 1;
    EXPECT_TRUE(module->isPupilModeOn());
}
