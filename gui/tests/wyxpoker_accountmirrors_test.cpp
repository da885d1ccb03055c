#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
class MirrorRecorder : public Observer
{
public:
    void onRewardsFlagsStored(uint32_t changed) override { seen.push_back("rewards " + std::to_string(changed)); }
    void onAccountFlagsChanged(uint32_t changed) override { seen.push_back("account " + std::to_string(changed)); }
    void onMailFlagsChanged(uint64_t changed) override { seen.push_back("mail " + std::to_string(changed)); }
    void onUserFlagsChanged(uint64_t changed) override { seen.push_back("user " + std::to_string(changed)); }
    std::vector<std::string> seen;
};

class AccountMirrorsTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
    }
    std::string user(const char* key) { return module->getUserIniString("User", key, "-").c_str(); }
    std::string mailKeys()
    {
        return user("mailIn") + user("mailInPoker") + user("mailInCasino") + user("mailInSports");
    }

    MirrorRecorder recorder;
};
}

TEST_F(AccountMirrorsTest, RewardsFlagsMirrorTheTwoBitsOfTheFirstWord)
{
    module->setLogInFlags(1u << 8);
    module->storeRewardsFlags(0x100);
    EXPECT_EQ(user("RM") + user("KRM"), "10");
    module->setLogInFlags(1u << 18);
    module->storeRewardsFlags(0x40100);
    EXPECT_EQ(user("RM") + user("KRM"), "01");
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"rewards 256", "rewards 262400"}));
}

TEST_F(AccountMirrorsTest, TestCashierAndContactPreferencesFollowThePrivileges)
{
    struct Case
    {
        uint32_t privileges;
        uint64_t mailWord;
        const char* testCashier;
        const char* mail;
    };
    const Case cases[] = {
        {1u << 27, 0, "134217728", "1111"},
        {(1u << 27) | 0x20, 0, "134217728", "0000"},
        {0, 2, "0", "1101"},
        {0, 5, "0", "1010"},
    };
    for (const Case& c : cases) {
        module->setAccountFlags(c.privileges);
        module->setMailFlags(c.mailWord);
        module->storeTestCashierFlag(7);
        EXPECT_EQ(module->getUserIniString("ClientFeature", "TestCashier", "-"), PString(c.testCashier));
        EXPECT_EQ(mailKeys(), c.mail) << c.privileges << " " << c.mailWord;
    }
    EXPECT_EQ(recorder.seen, std::vector<std::string>(4, "account 7"));
}

TEST_F(AccountMirrorsTest, MailFlagsAreStoredAndAnnounced)
{
    module->setMailFlags(4);
    module->storeMailFlagsAndNotify(4);
    EXPECT_EQ(mailKeys(), "1110");
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"mail 4"});
}

TEST_F(AccountMirrorsTest, UserFlag36IsAnnouncedOnlyWhenItChanges)
{
    module->setAuthUserName("alice", nullptr);
    module->setUserFlags(1);
    module->setUserFlag36();
    module->setUserFlag36();
    EXPECT_EQ(module->getUserFlags(), (1ull << 36) | 1);
    EXPECT_EQ(module->getUserName(), PString("alice"));
    module->clearUserFlag36();
    EXPECT_EQ(module->getUserFlags(), 1u);
    EXPECT_TRUE(module->getUserName().isEmpty());
    module->clearUserFlag36();
    const std::string bit = std::to_string(1ull << 36);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"user " + bit, "user " + bit}));
}

TEST_F(AccountMirrorsTest, LobbyNewsIsTheModulesSignalSix)
{
    module->showLobbyNews();
    EXPECT_FALSE(log.has("the lobby's targeted news not available"));
    htmltest::pumpMainLoop();
    EXPECT_TRUE(log.has("the lobby's targeted news not available"));
}
