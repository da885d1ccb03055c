#ifndef engine_contextmanager_h_included
#define engine_contextmanager_h_included

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace cocos2d
{
class GLView;

// What belongs to one engine window. Owned by the context manager.
class DirectorWindow
{
public:
    explicit DirectorWindow(GLView* view_) : view(view_) {}

    // The window's view (not owned); null once the view has gone.
    GLView* view;
};

// The windows of the director and which one is current. At most one window is current at a time,
// and only inside an Activation. Main thread only.
class ContextManager
{
public:
    // Makes a window current for the guard's lifetime, unless another window already is: nested
    // activation of a second window is refused, never stacked.
    class Activation
    {
    public:
        Activation(std::weak_ptr<ContextManager> manager, uint64_t windowId);
        ~Activation();
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;

        bool activated() const { return did; }

    private:
        std::weak_ptr<ContextManager> manager;
        bool did = false;
    };

    ContextManager() = default;
    ContextManager(const ContextManager&) = delete;
    ContextManager& operator=(const ContextManager&) = delete;

    // With no main window yet, creates it for the view and registers it; returns the main window.
    DirectorWindow* setMainWindow(GLView* view);
    // The window registered under the view's id (now given this view), or a new one.
    DirectorWindow* addWindow(GLView* view);
    // Makes the window current; false for an unknown id. Does not set the active flag.
    bool activate(uint64_t windowId);
    void deactivate();

    bool isActive() const { return active; }
    // The current window while one is active, else null.
    DirectorWindow* getCurrentWindow() const { return active ? current : nullptr; }
    DirectorWindow* getMainWindow() const { return mainWindow.get(); }
    // Null for id 0 or an unknown id.
    DirectorWindow* getWindow(uint64_t windowId) const;
    size_t windowCount() const { return mainWindow ? 1 + extraWindows.size() : 0; }
    // Destroys every window.
    void clear();

private:
    std::unordered_map<uint64_t, DirectorWindow*> windowsById;
    std::list<DirectorWindow> extraWindows;
    bool active = false;
    DirectorWindow* current = nullptr;
    std::unique_ptr<DirectorWindow> mainWindow;
};
}

#endif
