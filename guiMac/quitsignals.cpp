#include "guiMac/quitsignals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core/mainrunloop.h"
#include "plib/perror.h"

namespace
{
const int quitSignals[] = {SIGTERM, SIGINT};
// The vizu's write end, for the handler (async-signal-safe: one write, errno kept).
volatile sig_atomic_t quitVizu = -1;

void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 'q';
    if (write(quitVizu, &byte, 1) < 0) {
        // A full vizu already holds a quit request.
    }
    errno = saved;
}
}

QuitSignals::QuitSignals(std::function<void()> onQuit)
{
    if (pipe2(vizu, O_NONBLOCK | O_CLOEXEC) != 0)
        throw PSystemError("Unable to create vizu", errno);
    source = platform::RunLoopSource::create(std::move(onQuit));
    platform::mainRunLoop().addSource(source, platform::commonRunLoopModes);
    quitVizu = vizu[1];
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int number : quitSignals)
        sigaction(number, &action, nullptr);
    watcher = std::thread([this] { _watch(); });
}

QuitSignals::~QuitSignals()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : quitSignals)
        sigaction(number, &action, nullptr);
    quitVizu = -1;
    close(vizu[1]); // the watcher reads the end of the vizu and ends
    watcher.join();
    close(vizu[0]);
    platform::mainRunLoop().removeSource(source, platform::commonRunLoopModes);
}

void QuitSignals::_watch()
{
    for (;;) {
        pollfd fd{vizu[0], POLLIN, 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR)
            return;
        char bytes[16];
        const ssize_t n = read(vizu[0], bytes, sizeof bytes);
        if (n == 0)
            return;
        if (n > 0)
            source->signal();
    }
}
