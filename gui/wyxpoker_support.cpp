#include <memory>

#include "gui/fairplaycomponent.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"

void AppModule::postAsyncDelete(AsyncDeleteSignalMessage* message)
{
    std::unique_ptr<AsyncDeleteSignalMessage> owned(message);
    instance().postToModuleSignal(owned.release());
}

void AppModule::notifyDefender(uint32_t value)
{
    if (fairPlayComponent)
        fairPlayComponent->notify(value);
}

void AppModule::FairPlayComponentDeleter::operator()(FairPlayComponent* component) const
{
    delete component;
}

void AppModule::replaceFairPlayComponent(std::unique_ptr<FairPlayComponent, FairPlayComponentDeleter> component)
{
    fairPlayComponent = std::move(component);
}

bool AppModule::isBrowserConsoleOn()
{
    if (browserConsole < 0)
        browserConsole = getUserIniInt("Debug", "BrowserConsole", getAppIniInt("Debug", "BrowserConsole", 0)) != 0;
    return browserConsole != 0;
}
