// The client program: kestrune [launch link]
#include <cstdio>
#include <string>

#include "gui/wyxpoker.h"
#include "guiMac/applicationmac.h"
#include "guiMac/installsettings.h"
#include "guiMac/quitsignals.h"
#include "platform/core/bundle.h"
#include "platform/core/mainrunloop.h"
#include "plib/perror.h"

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
    application.setPendingLaunchUrl(argc > 1 ? argv[1] : "");
    application.Run(module);
    if (application.isApplicationStarted())
        platform::mainRunLoop().run();
    return application.exitStatus();
}
