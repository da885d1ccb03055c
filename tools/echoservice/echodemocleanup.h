#ifndef tools_echoservice_echodemocleanup_h_included
#define tools_echoservice_echodemocleanup_h_included

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a run of the echo demo leaves behind: a private folder (certificates, the server's key,
// the settings with the password, the logs) and its server processes. Removed at the end of the
// run, and as well when a stop signal (SIGINT, SIGTERM, SIGPIPE) comes: a thread of its own then
// kills and reaps the processes, removes the folder and ends the process by that signal.
class EchoDemoCleanup
{
public:
    // Call while the process runs one thread: blocks the stop signals for it and every thread it
    // starts later (a write to a closed output then fails with EPIPE instead of ending the
    // process), makes the folder "echodemo-XXXXXX" (mode 0700) under parent and starts watching.
    // PSystemError when the folder or the watch can't be made.
    explicit EchoDemoCleanup(const std::string& parent);
    // Removes the folder (unless its logs are kept) and stops watching.
    ~EchoDemoCleanup();
    EchoDemoCleanup(const EchoDemoCleanup&) = delete;
    EchoDemoCleanup& operator=(const EchoDemoCleanup&) = delete;

    const std::string& folder() const { return path; }
    std::string file(const std::string& name) const { return path + "/" + name; }

    // Held while writing into the folder and while starting or reaping a child process: a stop
    // signal waits for it, so that nothing is left half done behind the cleanup.
    std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex>(lock); }
    // Under hold(): the child processes a stop kills and reaps.
    void addChild(pid_t pid);
    void removeChild(pid_t pid);

    // Removes every file of the folder but the logs ("*.log") and keeps the folder with them
    // once the run ends; the logs' paths, in name order.
    std::vector<std::string> keepLogs();

    // Ends the process as the signal does when nobody blocks or handles it.
    [[noreturn]] static void endBySignal(int signal);

private:
    class _Watch;
    friend class _Watch;

    // From the watching thread: kills and reaps the children and removes the folder, with the
    // lock taken for good.
    void _stopped(int signal);

    std::mutex lock;
    std::string path;
    std::vector<pid_t> children;
    bool logsKept = false;
    std::unique_ptr<_Watch> watch;
};

#endif
