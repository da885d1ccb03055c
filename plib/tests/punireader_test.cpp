#include "plib/punireader.h"

#include <vector>

#include <gtest/gtest.h>

#include "plib/punistream.h"

TEST(PUniReader, PushedBackUnitsComeFirstLastPushedFirst)
{
    const uint16_t empty[] = {0};
    PUniInputStreamFromUniString in(empty);
    PUniReader reader(&in);
    reader.ungetChar('a');
    reader.ungetChar('b');
    reader.ungetChar(-1);
    EXPECT_EQ(reader.getChar(), 'b');
    EXPECT_EQ(reader.getChar(), 'a');
    EXPECT_EQ(reader.getChar(), -1);
    EXPECT_EQ(reader.getChar(), -1);
}

TEST(PUniReader, InterleavesPushBackWithTheStream)
{
    const uint16_t text[] = {'x', 0xFFFF, 'y', 0};
    PUniInputStreamFromUniString in(text);
    PUniReader reader(&in);
    int first = reader.getChar();
    EXPECT_EQ(first, 'x');
    reader.ungetChar(first);
    reader.ungetChar(0x4E2D);
    std::vector<int> got;
    for (int c = reader.getChar(); c != -1; c = reader.getChar())
        got.push_back(c);
    EXPECT_EQ(got, (std::vector<int>{0x4E2D, 'x', 0xFFFF, 'y'}));
}

TEST(PUniReader, ManyPushedBackUnitsSurviveGrowth)
{
    const uint16_t empty[] = {0};
    PUniInputStreamFromUniString in(empty);
    PUniReader reader(&in);
    for (int i = 0; i < 200; ++i)
        reader.ungetChar(0x100 + i);
    for (int i = 199; i >= 0; --i)
        ASSERT_EQ(reader.getChar(), 0x100 + i);
    EXPECT_EQ(reader.getChar(), -1);
}
