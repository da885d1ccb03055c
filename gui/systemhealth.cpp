#include "gui/systemhealth.h"

#include <cstring>

#include "gui/appfeaturevisibility.h"
#include "gui/commclientprocessor.h"
#include "gui/i18n/i18n_str.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
SystemHealthSubscriber* instanceSlot = nullptr;
// Item message 9: the keyboard focus to the element.
constexpr int32_t itemSetFocus = 9;
constexpr int32_t eventOpened = 0;
constexpr int32_t eventElement = 6;
constexpr uint32_t editionBrandBit = 0x1;
constexpr uint32_t editionSiteBit = 0x200;

_CommClientSubscriberPool& applicationPool()
{
    _CommClientProcessor* holder = AppModule::instance().getConnectionPoolHolder();
    PASSERT(holder);
    return holder->getSubscriberPool();
}

bool qualifies(const FeatureEntry& entry, bool flag)
{
    return entry.kind == 1 || (entry.kind == 2 && !flag);
}
} // namespace

ConnStateDialog::ConnStateDialog(HtmlSignalInterface* owner_, int32_t dialogId_)
    : WaitDialog(owner_, "TXTCLI_Connecting_XX", CliMsgIdOrString(), dialogId_)
{
}

bool ConnStateDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (WaitDialog::ProcessDialogEvent(event, element))
        return true;
    if (event == eventElement && element) {
        const bool network = strcmp(element, "network") == 0;
        if (!network && strcmp(element, "cancel") != 0)
            return false;
        getOwner()->postDialogSignal(this, network ? networkResult : 0);
        return true;
    }
    if (event == eventOpened) {
        if (!SystemHealthSubscriber::current())
            new SystemHealthSubscriber();
        itemMessage("cancel", itemSetFocus, nullptr);
        return true;
    }
    return false;
}

SystemHealthSubscriber::SystemHealthSubscriber()
    : SimpleDialog(AppModule::instance().getModuleSignal(), "SYSTEM-HEALTH", dialogIdValue)
{
    AppModule& module = AppModule::instance();
    PASSERT(module.getModuleSignal());
    _CommClientSubscriberPool& pool = applicationPool();
    instanceSlot = this;
    const PString channel = channelFor(i18nCurrentLocale);
    pool.subscribe(*this, AppModule::getLobbyModule().serverAddress().c_str(), serverObject, channel.c_str());
}

SystemHealthSubscriber::~SystemHealthSubscriber()
{
    if (instanceSlot == this)
        instanceSlot = nullptr;
}

SystemHealthSubscriber* SystemHealthSubscriber::current()
{
    return instanceSlot;
}

PString SystemHealthSubscriber::channelFor(uint32_t locale)
{
    PString channel("restart");
    if (locale != 0)
        channel.appendChar('.').appendUint(locale);
    return channel;
}

void SystemHealthSubscriber::synchronized()
{
    if (getNodeSize(nullptr, 0) != 1) {
        unsubscribeSubscriber(this, true);
        return;
    }
    const int path[1] = {0};
    CommMsgParser parser(getLeaf(path, 1));
    uint32_t value = 0;
    const char* text = "";
    parser.parseUINT32(value).parseString(text);
    noticeText = text;
    PLog("SystemHealth %u", value);
    if (!AppModule::instance().openTopMostDialog(this, 1, 0, 0)) {
        unsubscribeSubscriber(this, true);
        return;
    }
    shown = true;
    AppModule::instance().getModuleSignal()->postSignal(1, nullptr);
}

bool SystemHealthSubscriber::closed(uint16_t, const char*)
{
    if (!shown)
        unsubscribeSubscriber(this, true);
    else
        getOwner()->postDialogSignal(this, 1);
    return true;
}

void SystemHealthSubscriber::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "MESSAGE") == 0)
        out.append(noticeText);
}

void unsubscribeSubscriber(CommClientSubscriber* subscriber, bool deleteIt)
{
    _CommClientSubscriberPool& pool = applicationPool();
    if (subscriber->isSubscribed())
        pool.unsubscribe(*subscriber);
    subscriber->desynchronized();
    if (deleteIt)
        pool.deleteSubscriber(subscriber);
}

bool isFeatureItemVisible(const FeatureItemConditions& conditions)
{
    if (!(conditions.brandMask & editionBrandBit) || !(conditions.siteMask & editionSiteBit))
        return false;
    if (!AppModule::instance().isCountryAllowed(conditions.countries, conditions.denyCountries) ||
        conditions.userRuleList.isEmpty())
        return false;
    return AppFeatureVisibility::instance().getUserRules().evaluate(conditions.userRuleList.c_str(), 0) == 1;
}

bool isFeatureItemVisibleFor(const FeatureItemConditions& conditions, const PokerFeatureInter& game)
{
    return isFeatureItemVisible(conditions) && !conditions.gameRuleList.isEmpty() &&
           AppFeatureVisibility::instance().getGameRules().evaluateOther(game, conditions.gameRuleList.c_str(), 0) ==
               1;
}

bool isFeatureEntryVisible(const FeatureEntry& entry, bool flag)
{
    return qualifies(entry, flag) && isFeatureItemVisible(entry.conditions);
}

bool isFeatureEntryVisibleFor(const FeatureEntry& entry, const PokerFeatureInter& game, bool flag)
{
    return qualifies(entry, flag) && isFeatureItemVisibleFor(entry.conditions, game);
}
