#include <ctime>
#include <iterator>

#include "gui/broadcaster.h"
#include "gui/lobbymodule.h"
#include "gui/myvipstatus.h"
#include "gui/orvelrewards.h"
#include "gui/wyxpoker.h"
#include "plib/commsrvtime.h"
#include "plib/plog.h"
#include "plib/ptimezone.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint64_t bit(unsigned n)
{
    return uint64_t{1} << n;
}

constexpr uint64_t featureRewardsProgramme = bit(22); // second set, "eCvl"
constexpr uint64_t featureFppBundles = bit(56);       // first set, "eFppBundles"
constexpr uint64_t featureBit48 = bit(48);            // first set
constexpr uint64_t accountRewardsExcluded = bit(14);  // W4
constexpr uint32_t msgPublishVipStatus = 381;
// The zone of the lobby's clock.
constexpr uint16_t serverTimeZone = 1;
constexpr uint32_t steppedStepCount = 5;

const char* const rewardsModeNames[] = {"NotSet", "OrvelRewards"};

// Seconds of the calendar time in the user's time zone.
int64_t userZoneSeconds(const CommSrvTime& serverTime, uint16_t userZone)
{
    CommSrvTime local = serverTime;
    if (userZone != serverTimeZone)
        PTimeZone::convert(serverTime, serverTimeZone, -1, local, userZone, nullptr);
    std::tm fields{};
    fields.tm_year = local._year - 1900;
    fields.tm_mon = local._month - 1;
    fields.tm_mday = local._day;
    fields.tm_hour = local._hour;
    fields.tm_min = local._minute;
    fields.tm_sec = local._second;
    return static_cast<int64_t>(timegm(&fields));
}
} // namespace

void AppModule::MyVipStatusDeleter::operator()(MyVipStatus* status) const
{
    delete status;
}

MyVipStatus* AppModule::newMyVipStatus()
{
    return new MyVipStatus;
}

const char* AppModule::rewardsModeName(int32_t mode)
{
    return mode >= 0 && mode < static_cast<int32_t>(std::size(rewardsModeNames)) ? rewardsModeNames[mode]
                                                                                   : "Undefined";
}

bool AppModule::isClientFeature2Bit22()
{
    return isClientFeature2On(featureRewardsProgramme);
}

bool AppModule::isRewardsAccountExcluded() const
{
    return (getMailFlags() & accountRewardsExcluded) != 0;
}

bool AppModule::isRewardsProgrammeOn()
{
    const bool feature = isClientFeature2Bit22();
    PLog("ORVEL_REWARDS: eCvl -> %d", feature ? 1 : 0);
    const bool excluded = isRewardsAccountExcluded();
    if (excluded)
        PLog("ORVEL_REWARDS: excluded");
    return feature && !excluded;
}

void AppModule::setRewardsMode(int32_t mode)
{
    const bool allowed = isRewardsProgrammeOn();
    if (mode != rewardsModeOrvel || allowed) {
        if (mode == rewardsMode)
            return;
        rewardsMode = mode;
        Broadcaster::instance().notifyRewardsModeChanged();
        return;
    }
    if (rewardsMode != rewardsModeNotSet) {
        rewardsMode = rewardsModeNotSet;
        Broadcaster::instance().notifyRewardsModeChanged();
    }
    PLog("Attempted change to '%s' was rejected! Mode currently set to '%s'!", rewardsModeName(rewardsModeOrvel),
         rewardsModeName(rewardsMode));
}

bool AppModule::isFppBundlesOn()
{
    const bool on = isClientFeatureOn(featureFppBundles);
    PLog("FPPB: eFppBundles -> %d", on ? 1 : 0);
    return on;
}

bool AppModule::isClientFeatureBit48()
{
    return isClientFeatureOn(featureBit48);
}

bool AppModule::isRewardsBarShownAtTable(bool tableExcluded)
{
    if (tableExcluded)
        return false;
    const OrvelRewards& rewards = OrvelRewards::instance();
    return rewardsMode == rewardsModeOrvel && rewards.getState() != 0 && rewards.getShowOnTable();
}

void AppModule::getVipProgress(int32_t& percent, uint64_t& value, int32_t& tier)
{
    const MyVipStatus& status = *myVipStatus;
    const uint64_t counter = status.progressCounter();
    const uint64_t start = status.counters.levelStart;
    const uint64_t threshold = status.counters.nextThreshold;
    if (counter == 0 || counter < start)
        percent = 0;
    else if (threshold <= counter)
        // Also a threshold no higher than the start: the level is reached, never a division by 0.
        percent = 100;
    else
        percent = static_cast<int32_t>(static_cast<double>(counter - start) * 100.0 /
                                       static_cast<double>(threshold - start));
    value = counter;
    tier = vipTierOfLevel(status.currentLevel);
}

bool AppModule::getVipStatusTimeLeft(int64_t& seconds, int64_t* days)
{
    CommSrvTime now;
    getLobbyServerTime(now);
    const uint16_t zone = getTimeZoneCode();
    seconds = userZoneSeconds(myVipStatus->periodEnd(), zone) - userZoneSeconds(now, zone);
    if (days)
        *days = seconds / 3600 / 24;
    return seconds >= 0;
}

bool AppModule::isVipStatusExpiring()
{
    int64_t seconds = 0, days = 0;
    getVipStatusTimeLeft(seconds, &days);
    return days < static_cast<int64_t>(myVipStatus->counters.warningDays);
}

void AppModule::saveVipStatusOptions()
{
    LobbyModule& lobby = getLobbyModule();
    CommClientConnection* connection = lobby.getClientConnection();
    if (!connection) {
        logNotAvailableOnce("the lobby's publish-status message 381");
    } else if (connection->isConnected()) {
        CommMsgBody publish;
        publish.composeString(userName.c_str()).composeBOOL(myVipStatus->publish);
        connection->post(msgPublishVipStatus, publish);
    }
    CommMsgBody options;
    myVipStatus->compose(options);
    sendClientPersistentOptions(MyVipStatus::optionsId, options);
    MyVipStatus::redrawLobbyStatus();
    Broadcaster::instance().notifyTableLookChanged();
}

bool AppModule::isVipStatusStepped()
{
    return myVipStatus->isTopLevelCapped(isTopVipLevel500());
}

void AppModule::getVipCurrentStepText(PString& out)
{
    const uint32_t step = myVipStatus->counters.currentStep;
    out.clear();
    out.appendUint(isVipStatusStepped() ? step % steppedStepCount + 1 : step + 1);
}

void AppModule::getVipStepCountText(PString& out)
{
    out.clear();
    out.appendUint(isVipStatusStepped() ? steppedStepCount : myVipStatus->counters.stepCount);
}
