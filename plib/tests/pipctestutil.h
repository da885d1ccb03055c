#ifndef plib_tests_pipctestutil_h_included
#define plib_tests_pipctestutil_h_included

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/tests/blockedin.h"
#include "plib/tests/perrortestutil.h"
#include "plib/perror.h"

// Runs body in a child process and ends the child with its result (100 when it throws). The
// child never returns into the test.
inline pid_t forkChild(const std::function<int()>& body)
{
    pid_t child = fork();
    if (child == 0) {
        int code = 100;
        try {
            code = body();
        }
        catch (...) {
        }
        _exit(code);
    }
    EXPECT_GT(child, 0) << "fork failed";
    return child;
}

// The exit code of a child that exited, -1 for one that a signal ended.
inline int exitCode(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The signal that ended a child, 0 when it exited.
inline int endingSignal(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

inline mode_t fileMode(const std::string& path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Another user's id for files made to look foreign; such tests need the superuser.
const uid_t otherUser = 65534;

#endif
