#ifndef casino_atf_tests_atftestutil_h_included
#define casino_atf_tests_atftestutil_h_included

#include <cstdint>
#include <vector>

#include "rovazuz2a/commmsgbody.h"

using Bytes = std::vector<uint8_t>;

inline Bytes contentOf(const CommMsgBody& body)
{
    return Bytes(body._readPtr(), body._readPtr() + body._size());
}

// A composed body holding exactly these content bytes.
inline CommMsgBody bodyOf(const Bytes& bytes)
{
    CommMsgBody body;
    body._composeFixedBlock(bytes.data(), bytes.size());
    return body;
}

#endif
