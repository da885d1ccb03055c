#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/tests/startfixture.h"
#include "gui/timeobserver.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/tests/manualclock.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
// The seven account values of the saved session block, in their order.
struct SessionValues
{
    uint32_t logInFlags = 0;
    int64_t userFlags = 0;
    uint32_t accountFlags = 0;
    int64_t mailFlags = 0;
    uint32_t accountWord32 = 0;
    int64_t accountFlags64 = 0;
    int64_t accountWord64 = 0;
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
        block.composePBlock(sealed).composeUINT32(v.logInFlags).composeINT64(v.userFlags);
        block.composeUINT32(v.accountFlags).composeINT64(v.mailFlags).composeUINT32(v.accountWord32);
        block.composeINT64(v.accountFlags64).composeINT64(v.accountWord64);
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
        parser._parseVarBlock(sealed, sealedSize).parseUINT32(v.logInFlags).parseINT64(v.userFlags);
        parser.parseUINT32(v.accountFlags).parseINT64(v.mailFlags).parseUINT32(v.accountWord32);
        parser.parseINT64(v.accountFlags64).parseINT64(v.accountWord64);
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
    EXPECT_EQ(module->getAccountFlags(), 13u);
    EXPECT_EQ(module->getMailFlags(), 17u);
    logIn();
    EXPECT_EQ(module->shutdown(), 0);
    EXPECT_EQ(readBlock(), (SessionValues{7, 0x1234, 13, 17, 19, 23, 29}));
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
