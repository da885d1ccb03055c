#include <cstdio>
#include <cstring>

#include "gui/broadcaster.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "html/htmlsignal.h"

namespace
{
constexpr uint32_t realMoneyBit = 1u << 8;      // of W1
constexpr uint32_t krmBit = 1u << 18;           // of W1
constexpr uint32_t testCashierBit = 1u << 27;   // of W5
const char* const userSection = "User";
const char* const mailKeys[4] = {"mailIn", "mailInPoker", "mailInCasino", "mailInSports"};

// Writes the number only when the stored text differs from it.
void mirror(AppModule& module, const char* section, const char* key, uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%u", value);
    if (strcmp(module.getUserIniString(section, key, "").c_str(), text) != 0)
        module.setUserIniString(section, key, text);
}
}

void AppModule::storeRewardsFlags(uint32_t changed)
{
    mirror(*this, userSection, "RM", (logInFlags & realMoneyBit) ? 1 : 0);
    mirror(*this, userSection, "KRM", (logInFlags & krmBit) ? 1 : 0);
    Broadcaster::instance().notifyRewardsFlagsStored(changed);
}

void AppModule::storeMailFlags()
{
    for (int i = 0; i < 4; ++i)
        mirror(*this, userSection, mailKeys[i], currentUserAccount.contactPreferences[i] ? 1 : 0);
}

void AppModule::storeTestCashierFlag(uint32_t changed)
{
    mirror(*this, "ClientFeature", "TestCashier", accountFlags & testCashierBit);
    currentUserAccount.setContactPreferences();
    storeMailFlags();
    Broadcaster::instance().notifyAccountFlagsChanged(changed);
}

void AppModule::storeMailFlagsAndNotify(uint64_t changed)
{
    currentUserAccount.setContactPreferences();
    storeMailFlags();
    Broadcaster::instance().notifyMailFlagsChanged(changed);
}

void AppModule::setUserFlag36()
{
    const uint64_t old = userFlags;
    userFlags |= userFlagNameNotRemembered;
    if (userFlags != old)
        Broadcaster::instance().notifyUserFlagsChanged(old ^ userFlags);
}

void AppModule::clearUserFlag36()
{
    const uint64_t old = userFlags;
    userFlags &= ~userFlagNameNotRemembered;
    userName.clear();
    if (userFlags != old)
        Broadcaster::instance().notifyUserFlagsChanged(old ^ userFlags);
}

void AppModule::showLobbyNews()
{
    postToModuleSignal(new HtmlSignalMessage(moduleMessageTargetedNews));
}
