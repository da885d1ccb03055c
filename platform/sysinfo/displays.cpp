#include "platform/sysinfo/displays.h"

#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace
{
struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

DisplayHandle openDisplay()
{
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    return DisplayHandle(XOpenDisplay(name));
}

sysinfo::DisplayMode rootMode(Display* display)
{
    const int screen = DefaultScreen(display);
    return {DisplayWidth(display, screen), DisplayHeight(display, screen),
            sysinfo::depthOfVisual(DefaultDepth(display, screen))};
}
}

int sysinfo::depthOfVisual(int x11Depth)
{
    switch (x11Depth) {
    case 24:
    case 32:
        return 32;
    case 30:
        return 30;
    case 16:
    case 15:
        return 16;
    case 8:
        return 8;
    default:
        return 0;
    }
}

std::vector<sysinfo::DisplayMode> sysinfo::activeDisplays()
{
    std::vector<DisplayMode> out;
    DisplayHandle display = openDisplay();
    if (!display)
        return out;
    int eventBase = 0, errorBase = 0;
    const DisplayMode root = rootMode(display.get());
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase)) {
        out.push_back(root);
        return out;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display.get(), DefaultRootWindow(display.get()));
    if (!resources) {
        out.push_back(root);
        return out;
    }
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display.get(), resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode != None && crtc->noutput > 0)
            out.push_back({static_cast<int>(crtc->width), static_cast<int>(crtc->height), root.depth});
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    if (out.empty())
        out.push_back(root);
    return out;
}

std::optional<sysinfo::DisplayMode> sysinfo::mainDisplay()
{
    DisplayHandle display = openDisplay();
    if (!display)
        return std::nullopt;
    return rootMode(display.get());
}
