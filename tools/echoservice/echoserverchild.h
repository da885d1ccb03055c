#ifndef tools_echoservice_echoserverchild_h_included
#define tools_echoservice_echoserverchild_h_included

#include <sys/types.h>

#include <string>

class EchoDemoCleanup;

// This program in server mode ("echodemo server <settings file> <port>") as a child process of
// the demo: its standard output and error go to a log file, it reports its port on descriptor 3,
// and it is killed (SIGKILL) when the thread that started it ends, even when that thread ended
// before the child could ask for it; so start it from the thread that lives for the whole run.
// Known to the cleanup while it runs; killed and reaped at destruction when still running.
class EchoServerChild
{
public:
    static constexpr int portDescriptor = 3;

    // Starts it and waits up to waitMs for its port. PError saying why when it ends or does not
    // listen in time (its exit status and the last line of its log); PSystemError when it can't
    // be started.
    EchoServerChild(EchoDemoCleanup& cleanup, const std::string& settingsFile, int port, std::string logFile,
                    int waitMs);
    ~EchoServerChild();
    EchoServerChild(const EchoServerChild&) = delete;
    EchoServerChild& operator=(const EchoServerChild&) = delete;

    pid_t id() const { return pid; }
    int port() const { return boundPort; }
    const std::string& logFile() const { return log; }

    // SIGKILL, as a crash would end it.
    void kill();
    // SIGTERM: the server shuts down in order; its exit status. PError, after a SIGKILL, when it
    // has not ended within waitMs.
    int stop(int waitMs);

private:
    // Waits for the port; false when the child ended first or the time ran out.
    bool _readPort(int readyFd, int waitMs);
    // Sends the signal (none for 0), reaps the child and returns its status: the exit code, or
    // 128 + the signal that ended it.
    int _end(int signal);
    // ": " and the last line of the log, or a note that it is empty.
    std::string _lastLogLine() const;

    EchoDemoCleanup& cleanup;
    const std::string log;
    pid_t pid = -1;
    int boundPort = 0;
};

#endif
