#include "gui/clientsettings.h"
#include "gui/wyxpoker.h"

bool AppModule::isHelpSupportPortal()
{
    return ClientSettings::instance().helpSupportPortalMode() != 0;
}

bool AppModule::isPlainHelpSupportPortal()
{
    const int32_t mode = ClientSettings::instance().helpSupportPortalMode();
    return mode == 0 || mode == 1;
}
