#include "guiMac/applicationmac.h"

#include <cstdio>

#include "gui/i18n/i18n_str.h"
#include "gui/messenger.h"
#include "gui/wyxpoker.h"
#include "platform/core/mainrunloop.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const defaultFailureTitle = "Client Program has failed to initialize";
const char* const defaultFailureText = "Please contact Kestrune support";
}

ApplicationMac& ApplicationMac::instance()
{
    static ApplicationMac application;
    return application;
}

void ApplicationMac::Run(AppModule& module)
{
    try {
        Messenger::instance().start();
        if (!module.Init()) {
            showStartFailure(nullptr, nullptr);
            terminate(1);
            return;
        }
        // The self-update check comes with the updater (subsystem 62).
        PLog("update check not available");
        applicationStarted = true;
        module.setPlatformQuit([this] { Quit(); });
        PString errorText;
        startResult = module.Start(errorText, pendingLaunchUrl.c_str());
        if (startResult == -1 || startResult == -2) {
            applicationStarted = false;
            terminate(0);
            return;
        }
        if (startResult != 1) {
            if (*errorText.c_str())
                showStartFailure(localised("TXTCLI_Client_Program_has_failed_to_i_ELL").c_str(), errorText.c_str());
            else
                showStartFailure(nullptr, nullptr);
            applicationStarted = false;
            terminate(1);
            return;
        }
        // The main menu, the hot keys and the game engine with its frame timer come with
        // subsystems 14, 13 and 25.
    } catch (PError& err) {
        reportCaughtError("ApplicationMac::Run", &err);
        showStartFailure("Fatal Error Occurred", defaultFailureText);
        Quit();
        status = 1;
    } catch (...) {
        reportCaughtError("ApplicationMac::Run", nullptr);
        showStartFailure("Fatal Error Occurred", defaultFailureText);
        Quit();
        status = 1;
    }
}

bool ApplicationMac::Quit()
{
    try {
        if (applicationStarted) {
            PLog("terminating application...");
            AppModule::instance().shutdown();
        }
        applicationStarted = false;
        terminate(0);
        return true;
    } catch (PError& err) {
        reportCaughtError("ApplicationMac::Quit", &err);
    } catch (...) {
        reportCaughtError("ApplicationMac::Quit", nullptr);
    }
    return false;
}

void ApplicationMac::terminate(int exitStatus)
{
    status = exitStatus;
    platform::mainRunLoop().stop();
}

void ApplicationMac::showStartFailure(const char* title, const char* text)
{
    fprintf(stderr, "%s\n%s\n", title ? title : defaultFailureTitle, text ? text : defaultFailureText);
    fflush(stderr);
}

void ApplicationMac::reportCaughtError(const char* method, const PError* error)
{
    if (error)
        PLog("catch '%s' in %s()", error->message(), method);
    else
        PLog("catch ... in %s()", method);
}
