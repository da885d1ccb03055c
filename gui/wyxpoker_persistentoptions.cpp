#include "gui/clipersistentstorage.h"
#include "gui/wyxpoker.h"

void AppModule::requestClientPersistentOptions(uint32_t, CliPersistentStorage&)
{
    getLobbyModule();
    logNotAvailableOnce("requestClientPersistentOptions");
}

void AppModule::sendClientPersistentOptions(uint32_t, const CommMsgBody&)
{
    getLobbyModule();
    logNotAvailableOnce("sendClientPersistentOptions");
}
