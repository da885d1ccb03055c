#ifndef platform_core_urlopener_h_included
#define platform_core_urlopener_h_included

#include <string>
#include <vector>

#include <sys/types.h>

namespace platform
{
// Hands addresses (web pages, mail links) to the desktop's opener program: one process per
// address, the address its only argument, never through a shell. Main thread only.
class UrlOpener
{
public:
    static UrlOpener& instance();

    // The program run for each address, looked up on PATH; "xdg-open" by default.
    void setProgram(const char* program);
    const std::string& getProgram() const { return program; }
    // Starts the program with the address; false (errno set) when it cannot be started or the
    // address is empty or starts with "-" (which the program would read as an option).
    bool open(const char* url);
    // Waits until every program started so far has ended.
    void waitAll();

private:
    // Collects the programs that have ended.
    void reapFinished();

    std::string program = "xdg-open";
    std::vector<pid_t> running;
};
}

#endif
