#ifndef gui_appexit_h_included
#define gui_appexit_h_included

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The process's ways out. A status ends the process as it is; the system hands the parent its low
// 8 bits (-705 is seen as 63). A relaunch starts a watcher program first, with an argument list
// and never through a shell: it waits for this process to end and starts the client again.
namespace AppExit
{
// The watcher program (by default "kestrunerelaunch" beside the executable).
void setWatcherProgram(const std::string& path);
void requestRelaunch();
// The mark that the next start is for an update; it reaches the new process as an argument.
void setForcedUpdate();

// The watcher's arguments: the process to wait for, the client, and "--forced-update" when marked.
std::vector<std::string> watcherArguments(pid_t pid, const std::string& client, bool forcedUpdate);

// With a relaunch requested, starts the watcher; then ends the process with the status.
[[noreturn]] void exitApplication(int32_t status);
[[noreturn]] void relaunchApplication(int32_t status);
// Marks the forced update and relaunches.
[[noreturn]] void restartForUpdate(int32_t status);
}

#endif
