#ifndef platform_sysinfo_displays_h_included
#define platform_sysinfo_displays_h_included

#include <optional>
#include <vector>

namespace sysinfo
{
struct DisplayMode
{
    int width = 0;
    int height = 0;
    int depth = 0; // bits per pixel as the platform counts them: 128, 64, 32, 30, 16, 8 or 0 (unknown)
};

// The platform's bits per pixel for an X11 visual depth (24 bits of colour sit in 32-bit pixels).
int depthOfVisual(int x11Depth);
// The active displays of the X server DISPLAY names, in XRandR's order (the root window alone
// when the server has no XRandR); empty without DISPLAY or when the server cannot be reached.
std::vector<DisplayMode> activeDisplays();
// The size of the X server's root window; none without DISPLAY or a reachable server.
std::optional<DisplayMode> mainDisplay();
}

#endif
