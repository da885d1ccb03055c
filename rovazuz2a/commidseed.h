#ifndef rovazuz2a_commidseed_h_included
#define rovazuz2a_commidseed_h_included

#include <cstdint>

#include "plib/pclock.h"

// Where a new id map starts handing out ids: the wall-clock seconds shifted left by 10 bits, so
// that a restarted owner does not repeat the ids of its previous run.
inline uint32_t commIdSeed()
{
    return static_cast<uint32_t>(PClock::wallTime().sec) << 10;
}

#endif
