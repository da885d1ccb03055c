#ifndef gui_dialogsections_h_included
#define gui_dialogsections_h_included

#include <cstdint>
#include <vector>

#include "plib/pstring.h"

// A section of a dialog's template that one of its variables includes, with the value it is
// included with (a keypad key's digit; 0 otherwise). The dialog decides which sections, in which
// order; the template document renders them.
struct DialogSection
{
    PString id;
    int32_t value = 0;
};
using DialogSections = std::vector<DialogSection>;

#endif
