#include <cstdlib>

#include "gui/appfeaturevisibility.h"
#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_str.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/commsrvtime.h"

namespace {

constexpr const char* userSection = "User";
constexpr const char* lastShownSection = "LastShownTime";
constexpr const char* installBucketKey = "Int";
constexpr const char* mailKeys[3] = {"mailInPoker", "mailInCasino", "mailInSports"};

TargetingSwitchReader socialCasinoReader = nullptr;
TargetingSwitchReader sportsReader = nullptr;

bool readSwitch(TargetingSwitchReader reader) { return reader && reader(); }

// Reads the application module, the account record and user.ini at each call.
class AppTargetingInputs : public TargetingInputs
{
public:
    void readUser(TargetingUserData& out) override
    {
        const UserAccount& account = currentUserAccount;
        out.webId = account.webId.c_str();
        out.userIntId = account.internalId.c_str();
        out.country = account.country.c_str();
        out.registered = account.registrationDate;
        out.language = languageCode();
        for (int i = 0; i < 4; ++i)
            out.bdua[i] = targetingBduaValue(i);
        AppModule* module = AppModule::instanceOrNull();
        if (!module)
            return;
        out.accountFlags = module->getLogInFlags();
        out.accountFlagsEx = module->getUserFlags();
        out.accountFlags3 = module->getAccountWord3();
        out.privileges = module->getAccountFlags();
        out.privilegesEx = module->getAccountFlags64();
        out.privileges3 = module->getMailFlags();
        out.userId = module->getUserName().c_str();
        out.mailPoker = module->getUserIniInt(userSection, mailKeys[0], 0) != 0;
        out.mailCasino = module->getUserIniInt(userSection, mailKeys[1], 0) != 0;
        out.mailSports = module->getUserIniInt(userSection, mailKeys[2], 0) != 0;
        const AppModule::UserStatusRecord& status = module->getUserStatus();
        out.vipLevel = status.vipLevel;
        out.counterD = status.counterD;
        out.counterLt = status.counterLt;
        out.counterM = status.counterM;
        out.counterY = status.counterY;
    }

    // The lobby's last time; before the first one the seconds are -1.
    void readClock(TargetingClock& out) override
    {
        const AppModule* module = AppModule::instanceOrNull();
        CommSrvTime time;
        if (module)
            module->getLobbyServerTime(time);
        if (time._year == 0) {
            out = TargetingClock();
            out.seconds = -1;
            return;
        }
        out.today = CommSrvDate{time._year, time._month, time._day};
        out.hour = time._hour;
        out.minute = time._minute;
        out.seconds = targetingDayNumber(out.today) * 86400 + out.hour * 3600 + out.minute * 60 + time._second;
    }

    int64_t lastShownTime(const char* listName) override
    {
        AppModule* module = AppModule::instanceOrNull();
        return module ? module->getUserIniInt64(lastShownSection, listName, 0) : 0;
    }

    const char* installBucket() override
    {
        if (bucket.isEmpty()) {
            AppModule* module = AppModule::instanceOrNull();
            if (module)
                bucket = module->getUserIniString(userSection, installBucketKey, "");
            if (bucket.isEmpty()) {
                bucket.appendInt(rand() & 0x7FFFFFFF);
                if (module)
                    module->setUserIniString(userSection, installBucketKey, bucket.c_str());
            }
        }
        return bucket.c_str();
    }

    int32_t draw() override { return rand(); }
    bool socialCasinoSwitch() override { return readSwitch(socialCasinoReader); }
    bool sportsSwitch() override { return readSwitch(sportsReader); }

private:
    // The current locale's code, made again only when the locale changes.
    const char* languageCode()
    {
        if (codeLocale != i18nCurrentLocale || code.isEmpty()) {
            code.clear();
            i18nAppendLocaleCode(i18nCurrentLocale, code);
            codeLocale = i18nCurrentLocale;
        }
        return code.c_str();
    }

    PString bucket;
    PString code;
    uint32_t codeLocale = 0;
};

} // namespace

TargetingInputs& TargetingInputs::application()
{
    static AppTargetingInputs inputs;
    return inputs;
}

const char* getInstallBucket() { return TargetingInputs::application().installBucket(); }

int32_t& targetingBduaValue(int index)
{
    static int32_t values[4] = {-1, -1, -1, -1};
    return values[index & 3];
}

void setTargetingSwitchReaders(TargetingSwitchReader socialCasino, TargetingSwitchReader sports)
{
    socialCasinoReader = socialCasino;
    sportsReader = sports;
}
