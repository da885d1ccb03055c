#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/playerstatusmigration.h"
#include "gui/playerstatusreply.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useraccount.h"

namespace
{
// Hears every notification of the application: its name, and the changed bits for the five that
// carry them.
class EveryNotification : public Observer
{
public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define RECORD(on, notify, params, args)                                                                               \
    void on params override { seen.push_back(#on); }
    OBSERVER_NOTIFICATIONS(RECORD)
#undef RECORD
#pragma GCC diagnostic pop
    std::vector<std::string> seen;
};

// The same, with the changed bits of the five flag-word notifications written after the name.
class FlagWordNotifications : public EveryNotification
{
public:
    void onRewardsFlagsStored(uint32_t changed) override { note("onRewardsFlagsStored", changed); }
    void onUserFlagsChanged(uint64_t changed) override { note("onUserFlagsChanged", changed); }
    void onAccountFlagsChanged(uint32_t changed) override { note("onAccountFlagsChanged", changed); }
    void onAppEvent9(uint64_t changed) override { note("onAppEvent9", changed); }
    void onMailFlagsChanged(uint64_t changed) override { note("onMailFlagsChanged", changed); }

private:
    void note(const char* name, uint64_t changed) { seen.push_back(std::string(name) + " " + std::to_string(changed)); }
};

// A block as read whole, with the application's current words.
PlayerStatusBlock wholeBlock(const AppModule& module)
{
    PlayerStatusBlock block;
    block.fieldsRead = PlayerStatusBlock::lastField;
    block.hasClientFlags = true;
    block.w1 = module.getLogInFlags();
    block.w2 = module.getUserFlags();
    block.w5 = module.getAccountFlags();
    block.w6 = module.getAccountFlags64();
    block.w7 = module.getMailFlags();
    block.userId = "Farm User";
    block.street = "Main 1";
    block.country = "DE";
    block.state = "BY";
    return block;
}

class PlayerStatusTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
    }
    void TearDown() override
    {
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
        AppModuleTest::TearDown();
    }
};
} // namespace

TEST_F(PlayerStatusTest, AChangeOfOnlyW6RaisesAppEvent9WithExactlyTheChangedBitsAndNothingElse)
{
    module->setAccountFlags64(0x0F00000000000001);
    PlayerStatusBlock block = wholeBlock(*module);
    block.w6 = 0x0F00000000000010;
    FlagWordNotifications heard;
    module->applyPlayerStatusBlock(block);
    EXPECT_EQ(heard.seen, std::vector<std::string>{"onAppEvent9 17"});
    EXPECT_EQ(module->getAccountFlags64(), 0x0F00000000000010u);
}

TEST_F(PlayerStatusTest, EachFlagWordRunsItsOwnChangeHandlingOnlyWhenItChanges)
{
    const struct
    {
        const char* name;
        void (*change)(PlayerStatusBlock&);
        std::vector<std::string> heard;
    } rows[] = {
        {"W1", [](PlayerStatusBlock& b) { b.w1 ^= 0x100; }, {"onRewardsFlagsStored 256"}},
        {"W2", [](PlayerStatusBlock& b) { b.w2 ^= uint64_t{1} << 40; }, {"onUserFlagsChanged 1099511627776"}},
        {"W5", [](PlayerStatusBlock& b) { b.w5 ^= 0x8000000; }, {"onAccountFlagsChanged 134217728"}},
        {"W6", [](PlayerStatusBlock& b) { b.w6 ^= uint64_t{1} << 55; }, {"onAppEvent9 36028797018963968"}},
        {"W7", [](PlayerStatusBlock& b) { b.w7 ^= 5; }, {"onMailFlagsChanged 5"}},
        {"none", [](PlayerStatusBlock&) {}, {}},
        {"all, in wire order",
         [](PlayerStatusBlock& b) {
             b.w1 ^= 1;
             b.w2 ^= 2;
             b.w5 ^= 4;
             b.w6 ^= 8;
             b.w7 ^= 16;
         },
         {"onRewardsFlagsStored 1", "onUserFlagsChanged 2", "onAccountFlagsChanged 4", "onAppEvent9 8",
          "onMailFlagsChanged 16"}},
    };
    for (const auto& row : rows) {
        PlayerStatusBlock block = wholeBlock(*module);
        row.change(block);
        FlagWordNotifications heard;
        module->applyPlayerStatusBlock(block);
        EXPECT_EQ(heard.seen, row.heard) << row.name;
    }
    EXPECT_EQ(module->getUserIniString("User", "mailInPoker", "-"), PString("0")); // W7 bit 0 set by the W7 row
}

TEST_F(PlayerStatusTest, TheBlockFillsTheCurrentUserAccount)
{
    module->confirmAuth(nullptr, 1, false);
    PlayerStatusBlock block = wholeBlock(*module);
    block.clientFlags = 0x14; // offer flags 1 and 3
    block.accountCode = "B";
    block.accountValue = 99;
    block.pictureId = 7;
    block.email = "a@b.test";
    block.gender = "F";
    block.street2 = "Back";
    block.city = "Town";
    block.postalCode = "12345";
    block.firstName = "Ann";
    block.lastName = "Lee";
    block.accountText = "extra";
    block.serverTime1._year = 2026;
    currentUserAccount.serverTime1Text = "old";
    module->applyPlayerStatusBlock(block);

    const UserAccount& a = currentUserAccount;
    EXPECT_TRUE(a.promoCodeOffered);
    EXPECT_FALSE(a.securityQuestionsOffered);
    EXPECT_TRUE(a.securityQuestionsLocked);
    EXPECT_FALSE(a.offerFlag4);
    EXPECT_EQ(a.accountCode, PString("B"));
    // decoded once the entry count was read
    EXPECT_EQ(std::string(a.accountNumber.c_str()), std::to_string(UserAccount::accountCodeValue("B")));
    EXPECT_FALSE(a.accountNumber.isEmpty());
    EXPECT_EQ(a.userId, PString("Farm User"));
    EXPECT_EQ(module->getUserName(), PString("Farm User"));
    EXPECT_EQ(a.accountValue, 99u);
    EXPECT_EQ(module->getUserIniString("User", "Image", "-"), PString("7"));
    EXPECT_EQ(a.street, PString("Main 1 Back"));
    std::string texts;
    for (const PString* text : {&a.email, &a.gender, &a.city, &a.postalCode, &a.firstName, &a.lastName, &a.accountText})
        texts += std::string(text->c_str()) + "|";
    EXPECT_EQ(texts, "a@b.test|F|Town|12345|Ann|Lee|extra|");
    EXPECT_EQ(a.serverTime1._year, 2026);
    EXPECT_TRUE(a.serverTime1Text.isEmpty());
    EXPECT_EQ(module->getUserIniString("User", "Country", "-"), PString("DE"));
    EXPECT_EQ(module->getUserIniString("User", "State", "-"), PString("BY"));
}

TEST_F(PlayerStatusTest, AnEmptySecondAddressLineLeavesTheStreetUnchanged)
{
    PlayerStatusBlock block = wholeBlock(*module);
    module->applyPlayerStatusBlock(block);
    EXPECT_EQ(currentUserAccount.street, PString("Main 1"));
}

TEST_F(PlayerStatusTest, ABrokenBlockKeepsWhatWasReadBeforeTheBreakAndHandsNoCountryOn)
{
    module->confirmAuth(nullptr, 1, false);
    PlayerStatusBlock block = wholeBlock(*module);
    block.w6 ^= 1;
    block.w7 ^= 2;
    block.fieldsRead = PlayerStatusBlock::w6Field;
    FlagWordNotifications heard;
    module->applyPlayerStatusBlock(block);
    EXPECT_EQ(heard.seen, std::vector<std::string>{"onAppEvent9 1"});
    EXPECT_EQ(module->getMailFlags(), 0u);
    EXPECT_TRUE(currentUserAccount.userId.isEmpty());
    EXPECT_EQ(module->getUserIniString("User", "Country", "-"), PString("-"));
}

TEST_F(PlayerStatusTest, WhileLoggedOutTheCountryIsNotWritten)
{
    module->applyPlayerStatusBlock(wholeBlock(*module));
    EXPECT_EQ(module->getUserIniString("User", "Country", "-"), PString("-"));
}

namespace
{
PlayerStatusAction action(uint32_t type, uint32_t site, uint32_t flags = 0, uint32_t minVersion = 0,
                          const char* text = "")
{
    PlayerStatusAction a;
    a.type = type;
    a.targetSite = site;
    a.migrationFlags = flags;
    a.hasMigrationFlags = type == PlayerStatusAction::accountOnOtherSite;
    a.minClientVersion = minVersion;
    a.text = text;
    return a;
}
} // namespace

TEST_F(PlayerStatusTest, MigrationTargetOfThisSiteIsNeverStored)
{
    currentUserAccount.migrationSiteFlag = 0x4000;
    currentUserAccount.migrationText = "old";
    PlayerStatusMigration migration;
    migration.migrationRequest(action(1, 0x200, 3, 0, "move"));
    EXPECT_EQ(currentUserAccount.migrationSiteFlag, 0u);
    EXPECT_TRUE(currentUserAccount.migrationText.isEmpty());
    EXPECT_TRUE(log.has("Migration request received."));
    EXPECT_TRUE(log.has("Invalid Migration Target: site = 512"));
    migration.decide(*module, 1);
    EXPECT_FALSE(log.has("setMigrationSite not available"));
}

namespace
{
struct DecisionCase
{
    const char* name;
    std::vector<PlayerStatusAction> actions;
    uint32_t count;
    const char* started; // the line of the row that ran, or null
    uint32_t createTarget;
    uint32_t migrationTarget;
};

class FinalDecision : public PlayerStatusTest, public ::testing::WithParamInterface<DecisionCase>
{
};
} // namespace

TEST_P(FinalDecision, StartsWhatTheMarksAsk)
{
    const DecisionCase& c = GetParam();
    PlayerStatusMigration migration;
    for (const PlayerStatusAction& a : c.actions) {
        if (a.type == PlayerStatusAction::accountOnOtherSite)
            migration.accountOnOtherSite(a);
        else
            migration.migrationRequest(a);
    }
    migration.decide(*module, c.count);
    EXPECT_EQ(currentUserAccount.createAccountSiteFlag, c.createTarget);
    EXPECT_EQ(currentUserAccount.migrationSiteFlag, c.migrationTarget);
    for (const char* line : {"openMigrationForm not available", "setMigrationSite not available"})
        EXPECT_EQ(log.has(line), c.started && std::string(line) == c.started) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalDecision,
    ::testing::Values(
        DecisionCase{"CreateAccountForm", {action(6, 0x4000, 9)}, 1, "openMigrationForm not available", 0x4000, 0},
        DecisionCase{"CreateAccountElsewhereStartsNothing", {action(6, 0x20), action(1, 0x4000)}, 2, nullptr, 0x20,
                     0x4000},
        DecisionCase{"Migration", {action(1, 0x4000, 1, 0, "move")}, 1, "setMigrationSite not available", 0,
                     0x4000},
        DecisionCase{"MigrationTo0x10HasNoWizard", {action(1, 0x10)}, 1, nullptr, 0, 0x10},
        DecisionCase{"NoActions", {}, 0, nullptr, 0, 0},
        DecisionCase{"ClearedTarget", {action(6, 0x800000, 4)}, 1, nullptr, 0, 0}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerStatusTest, AccountOnAnotherSiteWritesItsFlagsBeforeLookingAtTheTarget)
{
    PlayerStatusMigration migration;
    migration.accountOnOtherSite(action(6, 0x4000, 9));
    EXPECT_EQ(currentUserAccount.migrationFlags, 9u);
    EXPECT_TRUE(log.has("Create account on another site request received."));
    PlayerStatusAction noFlags = action(6, 0x8000);
    noFlags.hasMigrationFlags = false;
    migration.accountOnOtherSite(noFlags);
    EXPECT_EQ(currentUserAccount.migrationFlags, 9u);
    EXPECT_EQ(currentUserAccount.createAccountSiteFlag, 0x8000u);
}
