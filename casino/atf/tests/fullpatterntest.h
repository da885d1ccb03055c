#ifndef casino_atf_tests_fullpatterntest_h_included
#define casino_atf_tests_fullpatterntest_h_included

#include <string>

#include <gtest/gtest.h>

#include "protocols/tests/atfbase/atftestbytes.h"

template <class T>
std::string jsonOf(const T& value)
{
    PString out;
    return value.toJSONString(out);
}

// The binary round trip and trace of expectRoundTrip, then the JSON text, read back into a
// default object to an equal value, and the validating JSON read of it with nothing left unread.
template <class T>
void expectFullRoundTrip(const T& value, const std::string& trace, const std::string& json)
{
    expectRoundTrip(value, trace);
    EXPECT_EQ(jsonOf(value), json);
    T back;
    back.parseFromJSONString(PString(json.c_str()));
    EXPECT_TRUE(back.equals(value)) << json;
    PString report;
    if constexpr (requires { T::msgId; })
        T::validateJson(json.c_str(), nullptr, report);
    else
        T::validateJson(json.c_str(), nullptr, "path", report);
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
}

#endif
