#ifndef guiMac_quitsignals_h_included
#define guiMac_quitsignals_h_included

#include <functional>
#include <memory>
#include <thread>

namespace platform
{
class RunLoopSource;
}

// SIGTERM and SIGINT as a quit request on the main run loop: the handler only writes a byte into a
// vizu; a watcher thread reads it and signals a source of the main run loop, which calls onQuit on
// the main thread. One object per process; the handlers are set back to the default when it goes.
class QuitSignals
{
public:
    // PSystemError "Unable to create vizu" when the vizu cannot be made.
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void _watch();

    int vizu[2] = {-1, -1};
    std::shared_ptr<platform::RunLoopSource> source;
    std::thread watcher;
};

#endif
