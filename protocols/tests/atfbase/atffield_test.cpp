#include "protocols/atffield.h"

#include <gtest/gtest.h>

namespace
{
TEST(AtfFieldTest, ServerTimeTraceHasNoPadding)
{
    CommSrvTime t;
    PString out("t=");
    EXPECT_STREQ(Atf::srvTimeToString(out, t), "t={0-0-0 0:0:0}");
    t._year = 2026;
    t._month = 1;
    t._day = 2;
    t._hour = 3;
    t._minute = 4;
    t._second = 59;
    out.clear();
    EXPECT_STREQ(Atf::srvTimeToString(out, t), "{2026-1-2 3:4:59}");
}

TEST(AtfFieldTest, EmptyTextKeepsItsBuffer)
{
    PString s("some text");
    const char* buffer = s.c_str();
    Atf::emptyText(s);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.c_str(), buffer);
    PString none;
    Atf::emptyText(none);
    EXPECT_TRUE(none.isEmpty());
}
}
