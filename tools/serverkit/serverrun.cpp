#include "tools/serverkit/serverrun.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>

#include "plib/perror.h"
#include "plib/plog.h"

int runServerUntilSignalled(const char* who, int askedPort, int readyFd,
                            const std::function<void(const ServerSignalWait&)>& serve)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        serve([&](int boundPort) {
            const int32_t port = boundPort;
            if (readyFd >= 0 && write(readyFd, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
                throw PSystemError((std::string(who) + ": unable to report the port").c_str(), errno);
            int signal = 0;
            while (sigwait(&stopSignals, &signal) != 0) {
            }
            PLog("%s: signal %d, stopping", who, signal);
        });
        return 0;
    } catch (const PError& e) {
        PLog("%s: cannot serve on port %d: %s", who, askedPort, e.message());
    } catch (const std::exception& e) {
        PLog("%s: cannot serve on port %d: STD exception: %s", who, askedPort, e.what());
    }
    return 1;
}
