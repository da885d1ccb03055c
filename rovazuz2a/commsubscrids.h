#ifndef rovazuz2a_commsubscrids_h_included
#define rovazuz2a_commsubscrids_h_included

#include <cstdint>

#include "rovazuz2a/commidseed.h"

// What the subscriber and publisher pools, tree and light, share.

// Fatal error codes a publisher pool sends.
inline constexpr uint16_t commSubscrUnknownChannelCode = 8;
inline constexpr uint16_t commSubscrWithdrawnCode = 11;

// A subscriber's default decision on a fatal error: true (stay closed) unless the code is one
// a later attempt may get past.
inline bool commSubscrStaysClosed(uint16_t errCode)
{
    return !(errCode == 3 || errCode == commSubscrUnknownChannelCode || errCode == 9 ||
             errCode == commSubscrWithdrawnCode);
}

#endif
