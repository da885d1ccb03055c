#ifndef rovazuz2a_tests_commmailtest_h_included
#define rovazuz2a_tests_commmailtest_h_included

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "plib/pclock.h"

// Pins the local zone (TZ) and the wall clock for composing mail.
class MailClockTest : public ::testing::Test
{
protected:
    // Saturday 5 December 2026 09:07:03 UTC, microseconds 123456.
    static constexpr int64_t wallSec = 1796461623;
    static constexpr int32_t wallUsec = 123456;

    void SetUp() override
    {
        const char* tz = getenv("TZ");
        hadTz = tz != nullptr;
        if (tz)
            oldTz = tz;
        setZone("UTC0");
        clock.setWallTime(wallSec, wallUsec);
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void setZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

    PFakeClock clock;
    bool hadTz = false;
    std::string oldTz;
};

// A mail whose multipart bodies nest `levels` deep around one text part.
inline std::string nestedMail(int levels)
{
    std::string body = "innermost";
    for (int i = levels; i >= 1; --i) {
        const std::string b = "b" + std::to_string(i) + "x";
        body = "--" + b + "\r\nContent-Type: " + (i == levels ? std::string("text/plain") : "multipart/mixed; boundary=b" + std::to_string(i + 1) + "x") +
               "\r\n\r\n" + body + "\r\n--" + b + "--\r\n";
    }
    return "Content-Type: multipart/mixed; boundary=b1x\r\n\r\n" + body;
}

#endif
