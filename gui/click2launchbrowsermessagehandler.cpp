#include "gui/click2launchbrowsermessagehandler.h"

#include "gui/wyxpoker.h"

bool Click2LaunchBrowserMessageHandler::handle(const void*, const char*, const char* payload)
{
    return AppModule::instance().processClickToLaunch(payload, 0) > 0;
}
