#include "engine/contextmanager.h"

#include "engine/glview.h"

namespace cocos2d
{
ContextManager::Activation::Activation(std::weak_ptr<ContextManager> manager_, uint64_t windowId)
    : manager(std::move(manager_))
{
    const std::shared_ptr<ContextManager> m = manager.lock();
    if (!m || m->active || !m->activate(windowId))
        return;
    m->active = true;
    did = true;
}

ContextManager::Activation::~Activation()
{
    if (!did)
        return;
    const std::shared_ptr<ContextManager> m = manager.lock();
    if (!m || !m->active)
        return;
    m->deactivate();
    m->active = false;
}

DirectorWindow* ContextManager::setMainWindow(GLView* view)
{
    if (!mainWindow)
    {
        mainWindow = std::make_unique<DirectorWindow>(view);
        windowsById[view->getWindowId()] = mainWindow.get();
    }
    return mainWindow.get();
}

DirectorWindow* ContextManager::addWindow(GLView* view)
{
    const uint64_t id = view->getWindowId();
    if (DirectorWindow* existing = getWindow(id))
    {
        existing->view = view;
        return existing;
    }
    DirectorWindow* window = &extraWindows.emplace_back(view);
    windowsById[id] = window;
    return window;
}

bool ContextManager::activate(uint64_t windowId)
{
    DirectorWindow* window = getWindow(windowId);
    if (!window)
        return false;
    current = window;
    return true;
}

void ContextManager::deactivate()
{
    current = nullptr;
}

DirectorWindow* ContextManager::getWindow(uint64_t windowId) const
{
    if (windowId == 0)
        return nullptr;
    const auto it = windowsById.find(windowId);
    return it == windowsById.end() ? nullptr : it->second;
}

void ContextManager::clear()
{
    active = false;
    current = nullptr;
    mainWindow.reset();
    windowsById.clear();
    extraWindows.clear();
}
}
