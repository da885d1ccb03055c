#ifndef protocols_tests_atfbase_atftestbytes_h_included
#define protocols_tests_atfbase_atftestbytes_h_included

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Composes value, parses it back, and checks equality, the trace and that the validating read
// walks exactly the composed bytes without reporting any left over.
template <class T>
void expectRoundTrip(const T& value, const std::string& trace)
{
    EXPECT_EQ(traced(value), trace);
    const CommMsgBody body = bodyOf(composed(value));
    CommMsgParser parser(body);
    T back;
    back.parseMsg(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(back.equals(value));
    EXPECT_EQ(traced(back), trace);
    back.clear();
    EXPECT_TRUE(back.equals(T()));
    CommMsgParser check(body);
    PString report;
    if constexpr (requires { T::msgName; })
        T::validateBody(check, nullptr, report);
    else
        T::validateBody(check, nullptr, "path", report);
    EXPECT_TRUE(check.parseEnded());
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
}

// The text up to " {", where the declaration's file and line begin.
inline std::string beforePlace(const std::string& text)
{
    return text.substr(0, text.find(" {"));
}

#endif
