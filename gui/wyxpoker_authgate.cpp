#include "gui/authserverconn.h"
#include "gui/wyxpoker.h"

bool AppModule::checkPlayerStatusFirst(AuthClientConnectionImpl&, ConnectionCredentials, const DialogParentReference&)
{
    return true;
}

bool AppModule::logOut(const Observable* request, bool, bool)
{
    if (authLevel > 0)
        clearAuth(request, 0);
    return true;
}
