#ifndef rovazuz2a_commsubscrids_h_included
#define rovazuz2a_commsubscrids_h_included

#include <cstdint>

#include "plib/pclock.h"

// Where the id maps of the subscriber and publisher pools start: the current time in seconds
// shifted left by 10 bits.
inline uint32_t commSubscrIdSeed()
{
    return static_cast<uint32_t>(PClock::wallTime().sec << 10);
}

#endif
