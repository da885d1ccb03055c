#include "plib/pprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"

extern char** environ;

namespace
{
const char valueVariable[] = "Kestrune.msg.value";
// What the authorization service answers when no administrator confirms the request.
const int32_t errAuthorizationCanceled = -60006;
const char processAssertSource[] = "plib/ppprocess.cpp";

// The program path, then the arguments, then a null.
std::vector<const char*> argumentVector(const char* path, int n, const char* const* args)
{
    std::vector<const char*> argv{path};
    argv.insert(argv.end(), args, args + n);
    argv.push_back(nullptr);
    return argv;
}
}

// Everything the child needs is made before fork: the child only resets its signal mask (a
// blocked SIGUSR1 would make terminate() useless) and executes.
void PProcess::_spawn(const char* path, const char* const* argv, const char* const* envp)
{
    sigset_t none;
    sigemptyset(&none);
    pid_t child = fork();
    if (child < 0) {
        pid = 0;
        throw PSystemError(formatString("Unable to start process %s", path).c_str(), errno);
    }
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(path, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        _exit(255);
    }
    pid = child;
}

void PProcess::start(const char* path, int n, const char* const* args)
{
    PASSERT(n >= 0);
    std::vector<const char*> argv = argumentVector(path, n, args);
    _spawn(path, argv.data(), environ);
}

int PProcess::terminate()
{
    if (!pid)
        return 0;
    PLog("kill process  %d", static_cast<int>(pid));
    return ::kill(pid, SIGUSR1);
}

void PProcess::kill()
{
    if (pid)
        ::kill(pid, SIGKILL);
}

void PProcess::wait()
{
    // The assertion names the unit by its long-standing source name, which crash reports are matched on.
    if (!pid)
        throw PAssert("", processAssertSource, __LINE__);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool PProcess::reapIfEnded()
{
    if (!pid)
        return true;
    int status;
    pid_t rc;
    while ((rc = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (rc == 0)
        return false;
    pid = 0;
    return true;
}

void PProcess::setEnv(const char* name, const char* value)
{
    setenv(name, value, 1);
}

void PProcess::startElevated(const char* path, int n, const char* const* args)
{
    PASSERT(n >= 1);
    struct stat st;
    if (stat(path, &st) == 0 && st.st_uid == 0 && (st.st_mode & S_IXOTH)) {
        std::vector<const char*> argv = argumentVector(path, n - 1, args);
        argv.insert(argv.end() - 1, valueVariable);

        PString value = formatString("%s=%s", valueVariable, args[n - 1]);
        std::vector<const char*> envp;
        size_t nameLength = strlen(valueVariable);
        for (char** entry = environ; *entry; ++entry)
            if (strncmp(*entry, valueVariable, nameLength) != 0 || (*entry)[nameLength] != '=')
                envp.push_back(*entry);
        envp.push_back(value.c_str());
        envp.push_back(nullptr);
        _spawn(path, argv.data(), envp.data());
        return;
    }
    PLog("AuthorizationCopyRights error -> %lu\n", static_cast<unsigned long>(static_cast<uint32_t>(errAuthorizationCanceled)));
    throw PSystemError("AuthorizationCopyRights error", errAuthorizationCanceled);
}
