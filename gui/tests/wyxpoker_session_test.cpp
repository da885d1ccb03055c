#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/clientsettings.h"
#include "gui/playerstatusreply.h"
#include "gui/tests/startfixture.h"
#include "gui/uriparserimpl.h"
#include "gui/useraccount.h"
#include "gui/timeobserver.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/inputevent.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/tests/manualclock.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
// The seven account values of the saved session block: the flag words W1 to W7 in their order.
struct SessionValues
{
    uint32_t w1 = 0;
    int64_t w2 = 0;
    uint32_t w3 = 0;
    int64_t w4 = 0;
    uint32_t w5 = 0;
    int64_t w6 = 0;
    int64_t w7 = 0;
    bool operator==(const SessionValues&) const = default;
};

class SessionBlockTest : public AppStartFixture
{
protected:
    void writeUserIni(const std::string& text) const { htmltest::writeFile(module->getUserIniPath().c_str(), text); }

    // The block as the module writes it, with the user name sealed for this machine.
    void writeBlock(const char* name, const SessionValues& v)
    {
        std::vector<PNameValue> machine;
        CommSSLSystemInfo::getSystemInfo(machine);
        PBlock sealed;
        CommSSLSystemInfo::encryptPassword(sealed, machine, name);
        CommMsgBody block;
        block.composePBlock(sealed).composeUINT32(v.w1).composeINT64(v.w2);
        block.composeUINT32(v.w3).composeINT64(v.w4).composeUINT32(v.w5);
        block.composeINT64(v.w6).composeINT64(v.w7);
        module->writeUserProfileBlockFromBody("User", "File", block);
    }

    SessionValues readBlock()
    {
        CommMsgBody block;
        EXPECT_TRUE(module->readUserProfileBlock("User", "File", block));
        CommMsgParser parser(block);
        const uint8_t* sealed = nullptr;
        size_t sealedSize = 0;
        SessionValues v;
        parser._parseVarBlock(sealed, sealedSize).parseUINT32(v.w1).parseINT64(v.w2);
        parser.parseUINT32(v.w3).parseINT64(v.w4).parseUINT32(v.w5);
        parser.parseINT64(v.w6).parseINT64(v.w7);
        return v;
    }

    // A new module over the same folders, as the next run of the client.
    void restart()
    {
        module.reset();
        module = std::make_unique<AppModule>();
        ASSERT_EQ(module->Init(), 1);
    }

    void logIn()
    {
        module->confirmAuth(nullptr, 1, false);
        ASSERT_GT(module->getAuthLevel(), 0);
    }
};
}

TEST_F(SessionBlockTest, ALoggedInShutDownHandsTheSevenValuesToTheNextStart)
{
    install();
    writeUserIni("[User]\nName=alice\n");
    module->readUserIni();
    writeBlock("alice", {7, 11, 13, 17, 19, 23, 29});
    ASSERT_EQ(start(), 1) << errorText;
    logIn();
    module->setUserFlags(0x1234);
    EXPECT_EQ(module->shutdown(), 0);

    restart();
    ASSERT_EQ(start(), 1) << errorText;
    EXPECT_EQ(module->getUserFlags(), 0x1234u);
    EXPECT_EQ(module->getLogInFlags(), 7u);
    EXPECT_EQ(module->getAccountWord3(), 13u);
    EXPECT_EQ(module->getAccountWord4(), 17u);
    EXPECT_EQ(module->getAccountFlags(), 19u);
    EXPECT_EQ(module->getAccountFlags64(), 23u);
    EXPECT_EQ(module->getMailFlags(), 29u);
    logIn();
    EXPECT_EQ(module->shutdown(), 0);
    EXPECT_EQ(readBlock(), (SessionValues{7, 0x1234, 13, 17, 19, 23, 29}));
}

namespace
{
// The words a player status carries, each with bits its readers look at: W5 the tester (7), the
// picture (2) and the test cashier (27); W7 no poker mail (0) and the sports exclusion (4).
constexpr uint32_t statusW5 = 0x80 | 0x4 | 0x8000000;
constexpr uint64_t statusW7 = 0x1 | 0x10;
// The saved block's words that no status carries: W3 with the identity verification (1).
constexpr uint32_t savedW3 = 0x2;
constexpr uint64_t savedW4 = 0x44;

// What each reader of an account word sees now.
void expectEveryReaderSeesTheWords(AppModule& module, const char* when)
{
    SCOPED_TRACE(when);
    {
        platform::CurrentEventScope event(platform::modifierShift | platform::modifierControl);
        EXPECT_TRUE(isWebTestMode()) << "W5 bit 7";
    }
    EXPECT_TRUE(module.isChatPasteAllowed()) << "W5 bit 7";
    EXPECT_EQ(module.getUserIniInt("ClientFeature", "TestCashier", 0), 0x8000000) << "W5 bit 27";
    currentUserAccount.setContactPreferences();
    const bool preferences[4] = {true, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(currentUserAccount.contactPreferences[i], preferences[i]) << "W5 bit 5 and W7 bits 0-2, " << i;
    EXPECT_EQ(ClientSettings::instance().sportsValue(), ClientSettings::valueSportsExcluded) << "W7 bit 4";
    TargetingUserData user;
    TargetingInputs::application().readUser(user);
    EXPECT_EQ(user.accountFlags3, savedW3);
    EXPECT_EQ(user.privileges, statusW5);
    EXPECT_EQ(user.privileges3, statusW7);
    PString url;
    appendWebUrlParams(url, 0, "T", "", 0, nullptr);
    EXPECT_NE(strstr(url.c_str(), "&netverify=on"), nullptr) << "W3 bit 1: " << url.c_str();
}
} // namespace

TEST_F(SessionBlockTest, TheWordsOfAPlayerStatusReachEveryReaderAndTheNextStartInTheirOwnPlaces)
{
    install();
    writeUserIni("[User]\nName=alice\n");
    module->readUserIni();
    writeBlock("alice", {1, 2, savedW3, savedW4, 0, 0, 0});
    ASSERT_EQ(start(), 1) << errorText;
    logIn();
    PlayerStatusBlock status;
    status.fieldsRead = PlayerStatusBlock::w7Field;
    status.w1 = 1;
    status.w2 = 2;
    status.w5 = statusW5;
    status.w6 = 6;
    status.w7 = statusW7;
    module->applyPlayerStatusBlock(status);
    expectEveryReaderSeesTheWords(*module, "after the status");
    EXPECT_EQ(module->shutdown(), 0);
    const SessionValues saved{1, 2, savedW3, savedW4, statusW5, 6, statusW7};
    EXPECT_EQ(readBlock(), saved);

    restart();
    ASSERT_EQ(start(), 1) << errorText;
    logIn();
    expectEveryReaderSeesTheWords(*module, "after the next start");
    EXPECT_EQ(module->shutdown(), 0);
    EXPECT_EQ(readBlock(), saved);
    currentUserAccount.clear();
}

struct VersionRow
{
    const char* name;
    const char* debugVer;
    uint32_t version;
};

const VersionRow versionRows[] = {
    {"HexadecimalAfterZeroX", "0x10", 16},
    {"HexadecimalAfterX", "x10", 16},
    {"Decimal", "16", 16},
};

class ClientVersionTest : public AppStartFixture, public testing::WithParamInterface<VersionRow>
{
};

TEST_P(ClientVersionTest, DebugVerOfTheApplicationIniIsTheClientVersion)
{
    install(StartInstall::appIni(std::string("[Debug]\nVer=") + GetParam().debugVer + "\n"));
    ASSERT_EQ(start(), 1) << errorText;
    EXPECT_EQ(module->getClientVersion(), GetParam().version);
    EXPECT_FALSE(module->showOlderVersionNotice(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(, ClientVersionTest, testing::ValuesIn(versionRows),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
class CountingTimeObserver : public TimeObserver
{
public:
    void onTimeTick() override { ++ticks; }
    int ticks = 0;
};

class ModuleTimersTest : public AppStartFixture
{
protected:
    void SetUp() override
    {
        platform::setMainClock(&clock);
        AppStartFixture::SetUp();
    }
    void TearDown() override
    {
        AppStartFixture::TearDown();
        platform::setMainClock(nullptr);
    }
    platform::ManualClock clock;
};
}

TEST_F(ModuleTimersTest, TheOneSecondTimerTicksEveryTimeObserver)
{
    install();
    ASSERT_EQ(start(), 1) << errorText;
    CountingTimeObserver first;
    CountingTimeObserver second;
    TimeObserver::subscribe(&first);
    TimeObserver::subscribe(&second);
    clock.advanceMs(1000);
    htmltest::pumpMainLoop();
    TimeObserver::unsubscribe(&second);
    clock.advanceMs(1000);
    htmltest::pumpMainLoop();
    EXPECT_EQ(first.ticks, 2);
    EXPECT_EQ(second.ticks, 1);
}
