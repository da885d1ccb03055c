#ifndef plib_pprocess_h_included
#define plib_pprocess_h_included

#include <sys/types.h>

// A child process: started, signalled and waited for. The caller owns the object; destroying it
// does nothing to the process. Restarting means kill, wait, and a new object.
class PProcess
{
public:
    PProcess() = default;
    ~PProcess() = default;
    PProcess(const PProcess&) = delete;
    PProcess& operator=(const PProcess&) = delete;

    // Runs the program with the n arguments. A program that cannot be executed ends its child with
    // status 255. PSystemError "Unable to start process <path>" when no child can be made (no id
    // is kept then).
    void start(const char* path, int n, const char* const* args);
    // Logs "kill process  <id>" and sends SIGUSR1; the result of kill, 0 without a child.
    int terminate();
    // SIGKILL; nothing without a child.
    void kill();
    // Blocks until the child ends (its status is not kept); PAssert without a child.
    void wait();
    // Reaps the child when it has ended, without blocking, and forgets its id (so that a later signal
    // never reaches a process that took the number over); true then, and without a child.
    bool reapIfEnded();
    // Sets a variable of this process's environment, which children inherit.
    static void setEnv(const char* name, const char* value);
    // Runs the program with administrator rights, n >= 1: its last argument is handed over in the
    // environment variable "Kestrune.msg.value", whose name takes its place on the command line.
    // A program of the superuser that others may execute is started directly. Anything else would
    // need the system's authorization service, which is not available here: the request is refused
    // with PSystemError "AuthorizationCopyRights error", and nothing is started.
    void startElevated(const char* path, int n, const char* const* args);

    // The child's process id, 0 before a start.
    pid_t id() const { return pid; }

private:
    void _spawn(const char* path, const char* const* argv, const char* const* envp);

    pid_t pid = 0;
};

#endif
