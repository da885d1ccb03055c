#ifndef fuzz_fuzzbody_h_included
#define fuzz_fuzzbody_h_included

#include <cstdint>
#include <string_view>

#include "rovazuz2a/commmsgbody.h"

// A message body holding the input's bytes as a peer would have sent them.
inline CommMsgBody fuzzBodyOf(std::string_view bytes)
{
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return body;
}

#endif
