#include "gui/appexit.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "plib/plog.h"

extern char** environ;

namespace
{
std::string watcherProgram;
bool relaunchRequested = false;
bool forcedUpdate = false;

std::string ownExecutable()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string defaultWatcher(const std::string& client)
{
    const size_t slash = client.rfind('/');
    return (slash == std::string::npos ? std::string() : client.substr(0, slash + 1)) + "kestrunerelaunch";
}

void startWatcher()
{
    const std::string client = ownExecutable();
    const std::string program = watcherProgram.empty() ? defaultWatcher(client) : watcherProgram;
    std::vector<std::string> args = AppExit::watcherArguments(getpid(), client, forcedUpdate);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        PLog("Relaunch: cannot start '%s'", program.c_str());
}
}

void AppExit::setWatcherProgram(const std::string& path)
{
    watcherProgram = path;
}

void AppExit::requestRelaunch()
{
    relaunchRequested = true;
}

void AppExit::setForcedUpdate()
{
    forcedUpdate = true;
}

std::vector<std::string> AppExit::watcherArguments(pid_t pid, const std::string& client, bool forced)
{
    std::vector<std::string> args{std::to_string(pid), client};
    if (forced)
        args.emplace_back("--forced-update");
    return args;
}

void AppExit::exitApplication(int32_t status)
{
    if (relaunchRequested)
        startWatcher();
    fflush(nullptr);
    _exit(status);
}

void AppExit::relaunchApplication(int32_t status)
{
    requestRelaunch();
    exitApplication(status);
}

void AppExit::restartForUpdate(int32_t status)
{
    setForcedUpdate();
    relaunchApplication(status);
}
