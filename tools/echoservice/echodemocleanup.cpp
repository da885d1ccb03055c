#include "tools/echoservice/echodemocleanup.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ppoll.h"
#include "plib/pthread.h"

namespace
{
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&set, signal);
    return set;
}

void reap(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}
} // namespace

// Waits for a stop signal or for the end of the run, whichever comes first.
class EchoDemoCleanup::_Watch : public PThread
{
public:
    explicit _Watch(EchoDemoCleanup& owner_) : owner(owner_)
    {
        const sigset_t set = stopSignals();
        signals = signalfd(-1, &set, SFD_CLOEXEC);
        finish = eventfd(0, EFD_CLOEXEC);
        if (signals < 0 || finish < 0) {
            const int err = errno;
            closeAll();
            throw PSystemError("Unable to watch the stop signals", err);
        }
    }
    ~_Watch() override { closeAll(); }

    void end()
    {
        const uint64_t one = 1;
        if (write(finish, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
            PLog("EchoDemoCleanup: unable to end the watch: %s", strerror(errno));
        join();
    }

    void run() override
    {
        pollfd fds[] = {{signals, POLLIN, 0}, {finish, POLLIN, 0}};
        pollRestarting(fds, 2, -1);
        signalfd_siginfo info{};
        if (!(fds[0].revents & POLLIN) || read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            return;
        owner._stopped(static_cast<int>(info.ssi_signo));
    }

private:
    void closeAll()
    {
        for (int fd : {signals, finish})
            if (fd >= 0)
                close(fd);
    }

    EchoDemoCleanup& owner;
    int signals = -1;
    int finish = -1;
};

EchoDemoCleanup::EchoDemoCleanup(const std::string& parent)
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::string pattern = parent + "/echodemo-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw PSystemError("Unable to make a private folder", errno);
    path = pattern;
    try {
        watch = std::make_unique<_Watch>(*this);
        watch->start();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        throw;
    }
}

EchoDemoCleanup::~EchoDemoCleanup()
{
    {
        std::lock_guard<std::mutex> held(lock);
        std::error_code ignored;
        if (!logsKept)
            std::filesystem::remove_all(path, ignored);
    }
    watch->end();
}

void EchoDemoCleanup::addChild(pid_t pid)
{
    children.push_back(pid);
}

void EchoDemoCleanup::removeChild(pid_t pid)
{
    children.erase(std::remove(children.begin(), children.end(), pid), children.end());
}

std::vector<std::string> EchoDemoCleanup::keepLogs()
{
    std::lock_guard<std::mutex> held(lock);
    std::vector<std::filesystem::path> all;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        all.push_back(entry.path());
    std::vector<std::string> logs;
    for (const std::filesystem::path& file : all) {
        if (file.extension() == ".log")
            logs.push_back(file.string());
        else
            std::filesystem::remove_all(file, error);
    }
    logsKept = true;
    std::sort(logs.begin(), logs.end());
    return logs;
}

void EchoDemoCleanup::_stopped(int signal)
{
    // Taken for good: the process ends below, and nothing may write into the folder before.
    lock.lock();
    for (pid_t child : children) {
        kill(child, SIGKILL);
        reap(child);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    const char* name = sigabbrev_np(signal);
    fprintf(stderr, "echodemo: stopped by SIG%s; its server processes and private folder are gone\n",
            name ? name : "?");
    endBySignal(signal);
}

void EchoDemoCleanup::endBySignal(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}
