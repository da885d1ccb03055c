#include "gui/authserverconn_targets.h"

#include "gui/wyxpoker.h"

namespace
{
void notAvailable(const char* name)
{
    AppModule& module = AppModule::instance();
    module.getLobbyModule();
    module.logNotAvailableOnce(name);
}
}

namespace authtargets
{
void showLocationPending(const DialogParentReference&)
{
    notAvailable("showLocationPending");
}

void showLocationError(const DialogParentReference&, int32_t, bool)
{
    notAvailable("showLocationError");
}
}
