#ifndef gui_consentstruct_h_included
#define gui_consentstruct_h_included

#include <cstdint>

#include "plib/pstring.h"

// One consent item of the lobby's consent list, as the consent dialog shows and sets it.
struct ConsentStruct
{
    static constexpr int32_t approved = 2;
    static constexpr int32_t notApproved = 1;

    int32_t itemCode = 0;
    int32_t state = 0;
    // Shown by the consent dialog; never sent.
    PString title;
    PString text;
};

#endif
