// The client program: kestrune [launch link] [--forced-update]
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/wyxpoker.h"
#include "guiMac/applicationmac.h"
#include "guiMac/installsettings.h"
#include "guiMac/quitsignals.h"
#include "platform/core/bundle.h"
#include "platform/core/mainrunloop.h"
#include "plib/perror.h"

namespace
{
// The relaunch watcher adds the forced-update mark after an update restart; it is no link.
const char* launchLink(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--forced-update") != 0)
            return argv[i];
    return "";
}
}

int main(int argc, char** argv)
{
    try {
        readInstallSettings((platform::mainBundleResourcePath() + "/settings.ini").c_str());
    } catch (PError& err) {
        fprintf(stderr, "%s\n", err.message());
        return 1;
    }
    ApplicationMac& application = ApplicationMac::instance();
    QuitSignals quitSignals([&application] { application.Quit(); });
    AppModule module;
    application.setPendingLaunchUrl(launchLink(argc, argv));
    application.Run(module);
    if (application.isApplicationStarted())
        platform::mainRunLoop().run();
    return application.exitStatus();
}
