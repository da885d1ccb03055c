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

// The XML form: a message's envelope without stamps, a record's element named "r".
template <class T>
std::string xmlOf(const T& value)
{
    PString out;
    if constexpr (requires { T::msgId; })
        return value._toXmlString(out, 0, 0);
    else
        return value.toXmlString("r", out);
}

// Reads an XML form of xmlOf back into value.
template <class T>
bool readXml(T& value, const std::string& xml)
{
    if constexpr (requires { T::msgId; })
        return value.fromXmlString(PString(xml.c_str()));
    else
        return value.fromXmlString(PString(xml.substr(3, xml.size() - 7).c_str()));
}

// The binary round trip and trace of expectRoundTrip, then the JSON text and the XML form, each
// read back into a default object to an equal value, and the validating JSON read of the JSON text
// with nothing left unread.
template <class T>
void expectFullRoundTrip(const T& value, const std::string& trace, const std::string& json)
{
    expectRoundTrip(value, trace);
    EXPECT_EQ(jsonOf(value), json);
    T back;
    back.parseFromJSONString(PString(json.c_str()));
    EXPECT_TRUE(back.equals(value)) << json;
    T fromXml;
    EXPECT_TRUE(readXml(fromXml, xmlOf(value))) << xmlOf(value);
    EXPECT_TRUE(fromXml.equals(value)) << xmlOf(value);
    PString report;
    if constexpr (requires { T::msgId; })
        T::validateJson(json.c_str(), nullptr, report);
    else
        T::validateJson(json.c_str(), nullptr, "path", report);
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
}

#endif
