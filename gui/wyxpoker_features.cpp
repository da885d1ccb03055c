#include "gui/wyxpoker.h"

#include <cinttypes>
#include <cstdio>

#include "casino/atf/i18npstring.h"
#include "gui/appfeaturevisibility.h"
#include "gui/clientsettings.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/userinicodec.h"

namespace
{

constexpr uint64_t bit(unsigned n)
{
    return uint64_t{1} << n;
}

constexpr uint32_t accountFlagTestCashier = 1u << 27;

} // namespace

const AppModule::ForcedFeatureMasks& AppModule::forcedFeatureMasks()
{
    if (!forcedFeatures) {
        auto mask = [this](const char* key) {
            int64_t value = 0;
            userIniNumber(getAppIniString("ClientFeature", key, "").c_str(), value);
            return static_cast<uint64_t>(value);
        };
        forcedFeatures = std::make_unique<ForcedFeatureMasks>(ForcedFeatureMasks{
            mask("ClientFeatureOn"), mask("ClientFeatureOff"), mask("ClientFeature2On"), mask("ClientFeature2Off")});
    }
    return *forcedFeatures;
}

uint64_t AppModule::getClientFeatures()
{
    const ForcedFeatureMasks& forced = forcedFeatureMasks();
    return (clientFeatureOn | forced.on1) & ~forced.off1;
}

uint64_t AppModule::getClientFeatures2()
{
    const ForcedFeatureMasks& forced = forcedFeatureMasks();
    return (clientFeature2On | forced.on2) & ~forced.off2;
}

bool AppModule::isClientFeatureOn(uint64_t mask)
{
    return mask != 0 && (getClientFeatures() & mask) == mask;
}

bool AppModule::isClientFeature2On(uint64_t mask)
{
    return mask != 0 && (getClientFeatures2() & mask) == mask;
}

bool AppModule::isSocialLogInOn()
{
    return isClientFeatureOn(bit(0));
}

bool AppModule::isLinkCodeOn()
{
    return isClientFeatureOn(bit(1));
}

bool AppModule::isCodeEntryOn()
{
    return isClientFeatureOn(bit(4));
}

bool AppModule::isTopVipLevel500()
{
    return !isClientFeatureOn(bit(5));
}

bool AppModule::isVipIconOn()
{
    return isClientFeatureOn(bit(6));
}

bool AppModule::isClientFeatureBit10()
{
    return isClientFeatureOn(bit(10));
}

bool AppModule::isAlternativeVerificationOn()
{
    return !isClientFeatureOn(bit(12));
}

bool AppModule::isWebContactSupportOn()
{
    return isClientFeatureOn(bit(16));
}

bool AppModule::isClientFeatureBit18Usable()
{
    return isClientFeatureOn(bit(18)) && (userFlags & userFlagNameNotRemembered) == 0;
}

bool AppModule::isEmailLogInOn()
{
    return isClientFeatureOn(bit(20));
}

bool AppModule::isClientFeatureBit26()
{
    return isClientFeatureOn(bit(26));
}

bool AppModule::hasIceTitle()
{
    return isClientFeatureOn(bit(29)) && iceTitles && iceTitles->find(i18nCurrentLocale).length() != 0;
}

bool AppModule::isSportsLimitOn()
{
    return isClientFeatureOn(bit(42));
}

bool AppModule::isSportsMenuOn()
{
    return isClientFeatureOn(bit(43));
}

bool AppModule::isLeaderBoardsOn()
{
    return (accountFlags & accountFlagTestCashier) != 0 || isClientFeatureOn(bit(50));
}

int32_t AppModule::getHelpPortalMode()
{
    return ClientSettings::instance().helpSupportPortalMode();
}

bool AppModule::isHelpPortalOn()
{
    return isHelpSupportPortal();
}

bool AppModule::isHelpContactSupportOn()
{
    return isPlainHelpSupportPortal();
}

bool AppModule::isPupilModeOn()
{
    LobbyModule& lobby = getLobbyModule();
    const bool gameStarterKnown = *getGameStarterServer() && *getGameStarterObject();
    if (lobby.hasLobbyData() && !gameStarterKnown)
        return false;
    return evaluateUserRule("Pupil", getAppIniInt("Debug", "Pupil", 0)) == 1;
}

int32_t AppModule::evaluateUserRule(const char* listName, int32_t def)
{
    return AppFeatureVisibility::instance().getUserRules().evaluate(listName, def);
}

uint64_t AppModule::setUserIniUInt64(const char* section, const char* key, uint64_t value)
{
    const uint64_t previous = static_cast<uint64_t>(getUserIniInt64(section, key, 0));
    if (value != 0 && value == previous)
        return previous;
    char text[24];
    snprintf(text, sizeof text, "%" PRIu64, value);
    setUserIniString(section, key, text);
    return previous;
}
