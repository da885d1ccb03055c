#ifndef guiMac_applicationmac_h_included
#define guiMac_applicationmac_h_included

#include <cstdint>

#include "plib/pstring.h"

class AppModule;
class PError;

// The desktop application object, one per process: its Run is the start-up of the whole client
// (the module's Init and Start), its Quit the one orderly way out. Main thread only.
class ApplicationMac
{
public:
    static ApplicationMac& instance();
    virtual ~ApplicationMac() = default;
    ApplicationMac(const ApplicationMac&) = delete;
    ApplicationMac& operator=(const ApplicationMac&) = delete;

    // Starts the module given; when it started, the main run loop then serves the client until Quit.
    // Otherwise the run loop is not needed and exitStatus() tells how the process ends.
    virtual void Run(AppModule& module);
    // Stops the main run loop; the process then ends with status 0. False when an error stopped it.
    bool Quit();

    // A launch link that arrived before the module started; the module's Start receives it.
    void setPendingLaunchUrl(const char* url) { pendingLaunchUrl.assign(url ? url : ""); }
    bool isApplicationStarted() const { return applicationStarted; }
    int32_t getStartResult() const { return startResult; }
    // 0 after a quiet stop or Quit, 1 after a failed start.
    int exitStatus() const { return status; }

    // Tells the user that the start failed (on the standard error); null texts take the defaults
    // "Client Program has failed to initialize" and "Please contact Kestrune support".
    static void showStartFailure(const char* title, const char* text);
    // Logs a caught error ("catch '%s' in %s()" or "catch ... in %s()" without one).
    static void reportCaughtError(const char* method, const PError* error);

private:
    ApplicationMac() = default;
    // Ends the start-up without running: status for the process.
    void terminate(int exitStatus);

    int32_t startResult = 0;
    bool applicationStarted = false;
    PString pendingLaunchUrl;
    int status = 0;
};

#endif
