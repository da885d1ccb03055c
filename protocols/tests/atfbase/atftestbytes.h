#ifndef protocols_tests_atfbase_atftestbytes_h_included
#define protocols_tests_atfbase_atftestbytes_h_included

#include <cstdint>
#include <string>
#include <vector>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

using Bytes = std::vector<uint8_t>;

inline Bytes contentOf(const CommMsgBody& body)
{
    return Bytes(body._readPtr(), body._readPtr() + body._size());
}

inline CommMsgBody bodyOf(const Bytes& bytes)
{
    CommMsgBody body;
    body._composeFixedBlock(bytes.data(), bytes.size());
    return body;
}

template <class T>
Bytes composed(const T& value)
{
    CommMsgBody body;
    value.composeMsg(body);
    return contentOf(body);
}

template <class T>
std::string traced(const T& value)
{
    PString out;
    return value.toTraceString(out);
}

// The text of the PError that f throws; "" when it throws none.
template <class F>
std::string errorText(F&& f)
{
    try
    {
        f();
    }
    catch (const PError& e)
    {
        return e.message();
    }
    return "";
}

// The text up to " {", where the declaration's file and line begin.
inline std::string beforePlace(const std::string& text)
{
    return text.substr(0, text.find(" {"));
}

#endif
