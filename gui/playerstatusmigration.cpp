#include "gui/playerstatusmigration.h"

#include <algorithm>
#include <iterator>

#include "gui/playerstatusreply.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

bool PlayerStatusMigration::namesNoSite(uint32_t site)
{
    static const uint32_t noSite[] = {0, 0x400000, 0x800000, 0x1000000};
    if (site == invalidSite) {
        PLog("Invalid Migration Target: site = %d", static_cast<int>(site));
        return true;
    }
    return std::find(std::begin(noSite), std::end(noSite), site) != std::end(noSite);
}

void PlayerStatusMigration::migrationRequest(const PlayerStatusAction& action)
{
    PLog("Migration request received.");
    UserAccount& account = currentUserAccount;
    if (namesNoSite(action.targetSite)) {
        account.clearMigration();
    } else {
        account.migrationSiteFlag = action.targetSite;
        account.migrationFlags = action.migrationFlags;
        account.migrationText = action.text;
    }
    minClientVersion = action.minClientVersion;
    migrationMark = true;
}

void PlayerStatusMigration::accountOnOtherSite(const PlayerStatusAction& action)
{
    PLog("Create account on another site request received.");
    UserAccount& account = currentUserAccount;
    if (action.hasMigrationFlags)
        account.migrationFlags = action.migrationFlags;
    if (namesNoSite(action.targetSite)) {
        account.clearMigration();
        return;
    }
    account.createAccountSiteFlag = action.targetSite;
    createAccountMark = true;
}

void PlayerStatusMigration::decide(AppModule& module, uint32_t actionCount) const
{
    const UserAccount& account = currentUserAccount;
    if (namesNoSite(account.createAccountSiteFlag) && namesNoSite(account.migrationSiteFlag))
        return;
    if (actionCount == 0)
        return;
    if (createAccountMark) {
        if (account.createAccountSiteFlag == migrationFormSite)
            module.openMigrationForm(migrationFormSite);
        return;
    }
    if (migrationMark && account.migrationSiteFlag != siteWithoutWizard)
        module.setMigrationSite(account.migrationSiteFlag, minClientVersion);
}
