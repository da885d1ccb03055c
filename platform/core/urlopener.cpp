#include "platform/core/urlopener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace platform
{
UrlOpener& UrlOpener::instance()
{
    static UrlOpener opener;
    return opener;
}

void UrlOpener::setProgram(const char* name)
{
    program = name ? name : "";
}

bool UrlOpener::open(const char* url)
{
    reapFinished();
    if (!url || !*url || *url == '-' || program.empty()) {
        errno = EINVAL;
        return false;
    }
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (result != 0) {
        errno = result;
        return false;
    }
    running.push_back(pid);
    return true;
}

void UrlOpener::waitAll()
{
    for (pid_t pid : running) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running.clear();
}

void UrlOpener::reapFinished()
{
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t pid) {
                                     int status = 0;
                                     return waitpid(pid, &status, WNOHANG) != 0;
                                 }),
                  running.end());
}
}
