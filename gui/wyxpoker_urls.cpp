// The inputs of the URL helpers kept by the application module.
#include "gui/wyxpoker.h"

#include "gui/lobbymodule.h"
#include "gui/uriparserimpl.h"
#include "gui/wyxhelper.h"
#include "plib/ptimezone.h"

RedirectorPrefix* AppModule::newRedirectorPrefix()
{
    return new RedirectorPrefix;
}

void AppModule::RedirectorPrefixDeleter::operator()(RedirectorPrefix* prefix) const
{
    delete prefix;
}

void AppModule::fillRedirectorList()
{
    if (!redirectorPrefix->items.empty())
        return;
    PString base = getAppIniString("Connect", "Redirector", "");
    if (base.isEmpty())
        base = getAppDomain();
    RedirectorUrlHelper::setTemplate(redirectorPrefix->items, base.c_str(), 0);
}

PString AppModule::getCurrentCountry()
{
    if (lobbyModule && !lobbyModule->getUserCountry().isEmpty())
        return lobbyModule->getUserCountry();
    return getUserIniString("User", "Country", "");
}

uint16_t AppModule::getTimeZoneCode()
{
    return PTimeZone::fromInt(getVizuOptionInt("TimeZone", static_cast<int32_t>(machineTimeZone())));
}
