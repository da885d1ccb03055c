#ifndef gui_windowplacement_h_included
#define gui_windowplacement_h_included

#include <cstdint>

// A window frame of a placement string, with y growing downwards from the top of its screen.
struct PlacementRect
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// A placement string: sixteen upper-case hexadecimal digits for the bytes of four signed 16-bit
// little-endian integers (top, left, bottom, right), optionally eight more for a 32-bit
// little-endian show state, ACACACAC keeping the window hidden. The rectangle is zeroed first;
// false for a text of fewer than sixteen digits; otherwise whether the window is to be shown.
bool parsePlacement(const char* placement, PlacementRect& out);

#endif
