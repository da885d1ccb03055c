#ifndef gui_hotkeycontainer_h_included
#define gui_hotkeycontainer_h_included

#include <cstddef>
#include <cstdint>
#include <set>

// The hot-key service's view of the table windows: which ones are open (the windows that the
// table hot keys cycle through) and which one is active. The shell makes the one container after
// a successful start; main thread only.
class HotKeyContainer
{
public:
    // The window events the container is told of.
    enum : int32_t
    {
        eventActivated = 0,
        eventDeactivated = 1,
        eventMouseEntered = 2,
        eventMouseExited = 3,
        eventTableOpened = 4,
    };

    // Becomes the process-wide container.
    HotKeyContainer();
    ~HotKeyContainer();
    HotKeyContainer(const HotKeyContainer&) = delete;
    HotKeyContainer& operator=(const HotKeyContainer&) = delete;

    // The container while one exists, else null.
    static HotKeyContainer* instance();

    // A table window's state entry: an opened window joins the windows the hot keys know.
    void windowEvent(uint64_t window, int32_t event);
    // A table window that goes leaves them.
    void windowClosed(uint64_t window);
    bool knowsWindow(uint64_t window) const { return tableWindows.count(window) != 0; }
    size_t tableWindowCount() const { return tableWindows.size(); }
    // The window activated last and not deactivated since; 0 for none.
    uint64_t getActiveWindow() const { return activeWindow; }

private:
    std::set<uint64_t> tableWindows;
    uint64_t activeWindow = 0;
};

#endif
