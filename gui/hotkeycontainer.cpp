#include "gui/hotkeycontainer.h"

namespace
{
HotKeyContainer* processContainer = nullptr;
}

HotKeyContainer::HotKeyContainer()
{
    processContainer = this;
}

HotKeyContainer::~HotKeyContainer()
{
    if (processContainer == this)
        processContainer = nullptr;
}

HotKeyContainer* HotKeyContainer::instance()
{
    return processContainer;
}

void HotKeyContainer::windowEvent(uint64_t window, int32_t event)
{
    switch (event) {
    case eventTableOpened:
        tableWindows.insert(window);
        break;
    case eventActivated:
        activeWindow = window;
        break;
    case eventDeactivated:
        if (activeWindow == window)
            activeWindow = 0;
        break;
    default:
        break;
    }
}

void HotKeyContainer::windowClosed(uint64_t window)
{
    tableWindows.erase(window);
    if (activeWindow == window)
        activeWindow = 0;
}
