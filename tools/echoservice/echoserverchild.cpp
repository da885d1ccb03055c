#include "tools/echoservice/echoserverchild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "plib/perror.h"
#include "plib/ppoll.h"
#include "tools/echoservice/echodemocleanup.h"

namespace
{
// Descriptors handed to the child sit above the ones it gets them as, so that placing one never
// overwrites another.
constexpr int firstHandedDescriptor = EchoServerChild::portDescriptor + 1;

class Descriptor
{
public:
    explicit Descriptor(int fd_ = -1) : fd(fd_) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // A close-on-exec copy at firstHandedDescriptor or above, replacing this one.
    void raise()
    {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, firstHandedDescriptor);
        if (high < 0)
            throw PSystemError("Unable to place a descriptor", errno);
        close(fd);
        fd = high;
    }

    int fd;
};

int exitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

EchoServerChild::EchoServerChild(EchoDemoCleanup& cleanup_, const std::string& settingsFile, int port,
                                 std::string logFile, int waitMs)
    : cleanup(cleanup_), log(std::move(logFile))
{
    const std::string portText = std::to_string(port);
    const char* const argv[] = {"echodemo", "server", settingsFile.c_str(), portText.c_str(), nullptr};
    const pid_t parent = getpid();
    Descriptor ready;
    {
        auto held = cleanup.hold();
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw PSystemError("Unable to make a pipe", errno);
        ready.fd = ends[0];
        Descriptor reporting(ends[1]);
        reporting.raise();
        Descriptor output(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (output.fd < 0)
            throw PSystemError(("Unable to open " + log).c_str(), errno);
        output.raise();
        pid = fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec in a process with threads. The check
            // of the parent catches one that died before the death signal was asked for.
            sigset_t none;
            sigemptyset(&none);
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent && dup2(output.fd, STDOUT_FILENO) >= 0 &&
                dup2(output.fd, STDERR_FILENO) >= 0 && dup2(reporting.fd, portDescriptor) >= 0 &&
                sigprocmask(SIG_SETMASK, &none, nullptr) == 0)
                execv("/proc/self/exe", const_cast<char* const*>(argv));
            _exit(127);
        }
        if (pid < 0)
            throw PSystemError("Unable to start the server process", errno);
        cleanup.addChild(pid);
    }
    if (_readPort(ready.fd, waitMs))
        return;
    const std::string which = "the server process " + std::to_string(pid);
    if (boundPort < 0) {
        const int status = _end(0);
        throw PError((which + " ended with status " + std::to_string(status) + " before listening" + _lastLogLine())
                         .c_str());
    }
    _end(SIGKILL);
    throw PError((which + " did not start listening within " + std::to_string(waitMs / 1000) + " s" + _lastLogLine())
                     .c_str());
}

EchoServerChild::~EchoServerChild()
{
    kill();
}

void EchoServerChild::kill()
{
    _end(SIGKILL);
}

int EchoServerChild::stop(int waitMs)
{
    if (pid <= 0)
        return -1;
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ::kill(pid, SIGTERM);
    pollfd pfd{exited, POLLIN, 0};
    const bool ended = exited >= 0 && pollRestarting(&pfd, 1, waitMs) == 1;
    if (exited >= 0)
        close(exited);
    const int status = _end(ended ? 0 : SIGKILL);
    if (!ended)
        throw PError("the server process did not stop in time");
    return status;
}

bool EchoServerChild::_readPort(int readyFd, int waitMs)
{
    int32_t port = 0;
    size_t got = 0;
    while (got < sizeof port) {
        pollfd pfd{readyFd, POLLIN, 0};
        if (pollRestarting(&pfd, 1, waitMs) <= 0)
            return false;
        const ssize_t n = read(readyFd, reinterpret_cast<char*>(&port) + got, sizeof port - got);
        if (n <= 0) {
            boundPort = -1;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    boundPort = port;
    return port > 0;
}

int EchoServerChild::_end(int signal)
{
    if (pid <= 0)
        return -1;
    auto held = cleanup.hold();
    if (signal)
        ::kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    cleanup.removeChild(pid);
    pid = -1;
    return exitStatus(status);
}

std::string EchoServerChild::_lastLogLine() const
{
    std::ifstream in(log);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last.empty() ? " (its log " + log + " is empty)" : ": " + last;
}
