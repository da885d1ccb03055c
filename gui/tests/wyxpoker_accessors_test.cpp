#include <cstring>
#include <string>
#include <vector>

#include "gui/localescript.h"
#include "gui/simplesignal.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/currentlocale.h"
#include "plib/commsrvtime.h"
#include "plib/perror.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{

// The lobby's client connection as the accessors see it: it keeps what they post.
class PostedMessages : public CommClientConnection
{
public:
    explicit PostedMessages(CommClientGuardFactory& factory) : CommClientConnection(factory) {}
    void post(uint32_t msgId, CommMsgBody& body) override
    {
        posted.push_back({msgId, body._size()});
        if (body._size() == 4)
            CommMsgParser(body).parseUINT32(lastCode);
    }

    std::vector<std::pair<uint32_t, size_t>> posted;
    uint32_t lastCode = 0;
};

class SignalRecorder : public SimpleSignal
{
public:
    const char* className() const override { return "SignalRecorder"; }
    bool ProcessSignal(int32_t id, void*) override
    {
        seen.push_back(id);
        return true;
    }
    std::vector<int32_t> seen;
};

using AccessorsTest = AppModuleTest;

// Each server kind's accessors; null where the kind has none.
struct DirectoryRow
{
    LobbyServerKind kind;
    const char* (AppModule::*address)();
    const char* (AppModule::*object)();
    bool (AppModule::*known)();
};

const DirectoryRow directory[] = {
    {LobbyServerKind::cashier, &AppModule::getCashierServer, &AppModule::getCashierObject,
     &AppModule::hasCashierServer},
    {LobbyServerKind::fileServer, &AppModule::getFileServer, nullptr, nullptr},
    {LobbyServerKind::loyaltyStore, &AppModule::getVipStoreServer, &AppModule::getVipStoreObject, nullptr},
    {LobbyServerKind::homeGames, &AppModule::getHomeGamesServer, &AppModule::getHomeGamesObject, nullptr},
    {LobbyServerKind::regulator, &AppModule::getRegulatorServer, &AppModule::getRegulatorObject, nullptr},
    {LobbyServerKind::reporter, &AppModule::getReporterServer, &AppModule::getReporterObject, nullptr},
    {LobbyServerKind::templateServer, &AppModule::getTemplateServer, &AppModule::getTemplateObject, nullptr},
    {LobbyServerKind::webToken, &AppModule::getWebTokenServer, &AppModule::getWebTokenObject, nullptr},
    {LobbyServerKind::auxiliaryLobby, &AppModule::getAuxLobbyServer, &AppModule::getAuxLobbyObject, nullptr},
    {LobbyServerKind::miniGames, &AppModule::getMiniGameAddress, &AppModule::getMiniGameObject,
     &AppModule::hasMiniGameAddress},
    {LobbyServerKind::rewardsChest, &AppModule::getRewardsChestServer, &AppModule::getRewardsChestObject,
     &AppModule::hasRewardsChestServer},
    {LobbyServerKind::publications, &AppModule::getPublicationServer, &AppModule::getPublicationObject,
     &AppModule::hasPublicationServer},
    {LobbyServerKind::logInServer, &AppModule::getAuthServer, &AppModule::getAuthObject, &AppModule::hasAuthServer},
    {LobbyServerKind::lotteryTourneys, &AppModule::getRloTourneyServer, &AppModule::getRloTourneyObject,
     &AppModule::hasRloTourneyServer},
    {LobbyServerKind::sitGoStarter, &AppModule::getSitGoStarterServer, &AppModule::getSitGoStarterObject,
     &AppModule::hasSitGoStarterServer},
    {LobbyServerKind::gameStarter, &AppModule::getGameStarterServer, &AppModule::getGameStarterObject, nullptr},
};

} // namespace

TEST_F(AccessorsTest, ServerDirectoryNeedsTheLobbyModule)
{
    for (const DirectoryRow& row : directory) {
        EXPECT_THROW((module.get()->*row.address)(), PAssert);
        if (row.object) {
            EXPECT_THROW((module.get()->*row.object)(), PAssert);
        }
        if (row.known) {
            EXPECT_THROW((module.get()->*row.known)(), PAssert);
        }
    }
}

TEST_F(AccessorsTest, ServerDirectoryAnswersTheLobbysTexts)
{
    start();
    LobbyModule& lobby = AppModule::getLobbyModule();
    for (const DirectoryRow& row : directory) {
        const int n = static_cast<int>(row.kind);
        const char* address = (module.get()->*row.address)();
        ASSERT_NE(address, nullptr);
        EXPECT_STREQ(address, "") << n;
        if (row.known) {
            EXPECT_FALSE((module.get()->*row.known)()) << n;
        }

        lobby.setServer(row.kind, ("host" + std::to_string(n) + ":1").c_str(), "");
        if (row.known) {
            EXPECT_FALSE((module.get()->*row.known)()) << n;
        }
        lobby.setServer(row.kind, ("host" + std::to_string(n) + ":1").c_str(), ("object" + std::to_string(n)).c_str());
    }
    for (const DirectoryRow& row : directory) {
        const int n = static_cast<int>(row.kind);
        EXPECT_EQ((module.get()->*row.address)(), "host" + std::to_string(n) + ":1");
        if (row.object) {
            EXPECT_EQ((module.get()->*row.object)(), "object" + std::to_string(n));
        }
        if (row.known) {
            EXPECT_TRUE((module.get()->*row.known)()) << n;
        }
    }
}

TEST_F(AccessorsTest, IceContextNamesTheProduct)
{
    const std::pair<uint32_t, const char*> cases[] = {{0, "poker"},  {1, "casino"},        {2, "sports"},
                                                      {3, "dfs"},    {4, "casino"},        {5, "social-casino"},
                                                      {6, "poker"},  {0xFFFFFFFF, "poker"}};
    for (const auto& [kind, product] : cases) {
        PString out("a?");
        AppModule::iceContextParam(out, kind, nullptr);
        EXPECT_EQ(std::string(out.c_str()), std::string("a?icecontext=") + product) << kind;
    }
    PString out;
    AppModule::iceContextParam(out, 2, "completed");
    EXPECT_STREQ(out.c_str(), "icecontext=sports&statusFilter=completed");
}

TEST_F(AccessorsTest, MigrationObjectInstanceFromTheApplicationIni)
{
    EXPECT_EQ(module->getMigrationObjectInstance(), nullptr);
    module->appIniTable().getOrCreateSection("Update")->setValue("migration-object-instance", "");
    EXPECT_EQ(module->getMigrationObjectInstance(), nullptr);
    module->appIniTable().getOrCreateSection("Update")->setValue("migration-object-instance", "migr.7");
    EXPECT_STREQ(module->getMigrationObjectInstance(), "migr.7");
}

TEST_F(AccessorsTest, LatinScriptLocales)
{
    const uint32_t nonLatin[] = {6, 16, 17, 18, 19, 23, 24};
    for (uint32_t locale = 0; locale <= 40; ++locale) {
        CurrentLocale current(locale);
        const bool expected = std::find(std::begin(nonLatin), std::end(nonLatin), locale) == std::end(nonLatin);
        EXPECT_EQ(isLatinScriptLocale(), expected) << locale;
    }
}

TEST_F(AccessorsTest, ChatPasteFollowsTheAccountFlags)
{
    struct Case
    {
        uint32_t flags;
        uint64_t flags64;
        bool allowed;
    };
    const Case cases[] = {{0, 0, false},          {1u << 7, 0, true},     {1u << 10, 0, true},
                          {1u << 11, 0, true},    {1u << 12, 0, true},    {1u << 8 | 1u << 13, 0, false},
                          {0, uint64_t{1} << 37, true}, {0, uint64_t{1} << 7, false}};
    for (const Case& c : cases) {
        module->setAccountFlags(c.flags);
        module->setAccountFlags64(c.flags64);
        EXPECT_EQ(module->isChatPasteAllowed(), c.allowed) << c.flags << " " << c.flags64;
    }
}

TEST_F(AccessorsTest, IceValueAndPlayerImagesFromTheLobby)
{
    EXPECT_EQ(module->getLobbyIceValue(), 0u);
    EXPECT_THROW(module->getPlayerImageId("ann"), PAssert);
    start();
    LobbyModule& lobby = AppModule::getLobbyModule();
    lobby.setIceValue(77);
    EXPECT_EQ(module->getLobbyIceValue(), 77u);

    EXPECT_EQ(module->getPlayerImageId("ann"), 0u);
    lobby.setPlayerImages({{PString("ann"), 12}, {PString(""), 9}});
    EXPECT_EQ(module->getPlayerImageId("ann"), 12u);
    EXPECT_EQ(module->getPlayerImageId("Ann"), 0u);
    EXPECT_EQ(module->getPlayerImageId(""), 0u);
    EXPECT_EQ(module->getPlayerImageId(nullptr), 0u);
}

TEST_F(AccessorsTest, ForwardersNeedTheLobbyModule)
{
    EXPECT_THROW(module->shareOnSocialNetwork(DialogParentReference(), 1, "twitter"), PAssert);
    EXPECT_THROW(module->openContactSupport("a", "b"), PAssert);
    EXPECT_THROW(module->openContactSupportFor("a"), PAssert);
    EXPECT_THROW(module->handleLogInRefusal3848(nullptr, DialogParentReference(), false), PAssert);
    EXPECT_THROW(module->setLobbyTime(CommSrvTime(), 0), PAssert);
    EXPECT_EQ(module->getLobbyTimeOffset(), -1);
    start();
    module->openContactSupport("a", "b");
    module->openContactSupportFor("a");
    EXPECT_EQ(log.count("the lobby's contact-support page not available"), 1u);
    module->handleLogInRefusal3848(nullptr, DialogParentReference(), true);
    EXPECT_EQ(log.count("log-in refusal 3848"), 0u);
}

TEST_F(AccessorsTest, InstallValidationGoesOverTheLobbysConnection)
{
    EXPECT_THROW(module->sendInstallValidationCode(1), PAssert);
    start();
    EXPECT_THROW(module->sendInstallValidationCode(1), PAssert);
    EXPECT_THROW(module->requestInstallValidationCode(), PAssert);

    PostedMessages connection(module->getUniformGuardFactory());
    AppModule::getLobbyModule().setClientConnection(&connection);
    module->sendInstallValidationCode(123456);
    module->requestInstallValidationCode();
    AppModule::getLobbyModule().setClientConnection(nullptr);
    ASSERT_EQ(connection.posted.size(), 2u);
    EXPECT_EQ(connection.posted[0], (std::pair<uint32_t, size_t>{597, 4}));
    EXPECT_EQ(connection.lastCode, 123456u);
    EXPECT_EQ(connection.posted[1], (std::pair<uint32_t, size_t>{599, 0}));
}

TEST_F(AccessorsTest, LobbyTimeIsKeptAndAnnouncedToTheRegisteredSignals)
{
    start();
    CommSrvTime none;
    module->getLobbyServerTime(none);
    EXPECT_EQ(none, CommSrvTime());
    EXPECT_EQ(module->getLobbyTimeOffset(), -1);

    SignalRecorder registered, unregistered;
    module->registerSignal(&registered);
    module->registerSignal(&registered);
    module->registerSignal(&unregistered);
    module->unregisterSignal(&unregistered);
    CommSrvTime time;
    time._year = 2026;
    time._month = 12;
    time._day = 17;
    time._hour = 9;
    time._wday = 4;
    module->setLobbyTime(time, 3600);
    htmltest::pumpMainLoop();
    module->unregisterSignal(&registered);

    CommSrvTime kept;
    module->getLobbyServerTime(kept);
    EXPECT_EQ(kept, time);
    EXPECT_EQ(kept._wday, 4);
    EXPECT_EQ(module->getLobbyTimeOffset(), 3600);
    EXPECT_EQ(registered.seen, std::vector<int32_t>{7});
    EXPECT_TRUE(unregistered.seen.empty());
}

TEST_F(AccessorsTest, SmallAccessors)
{
    module->setDataMiningSettings(5, 6);
    EXPECT_EQ(module->getDataMiningSetting(0), 5u);
    EXPECT_EQ(module->getDataMiningSetting(1), 6u);
    EXPECT_EQ(AppModule::getCountryCount(), 252u);

    struct Case
    {
        std::vector<PNameValue> list;
        uint8_t mask;
        bool clear;
    };
    const Case cases[] = {{{}, 0xFF, true},
                          {{{"INSTALL", ""}}, 0xFF, true},
                          {{{"OS", "1"}, {"INSTALL", "1"}}, 0x01, false},
                          {{{"INSTALL", "1"}}, 0x02, true},
                          {{{"INSTALL", "\x80"}}, 0x80, false},
                          {{{"install", "1"}}, 0x01, true}};
    for (const Case& c : cases)
        EXPECT_EQ(AppModule::installFlagClear(c.list, c.mask), c.clear) << static_cast<int>(c.mask);
}
