#include "plib/pstream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/pblock.h"

namespace
{
std::string bytes(const _PBlock& b)
{
    return std::string(reinterpret_cast<const char*>(b.ptr()), b.size());
}
} // namespace

TEST(PMemInputStream, ReadsInStepsUntilTheEnd)
{
    PBlock block(5);
    memcpy(block.ptr(), "abcde", 5);
    PMemInputStream in(block);
    char buf[8] = {};
    EXPECT_EQ(in.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(in.read(buf, 3), 2u);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(in.read(buf, 3), 0u);
    EXPECT_EQ(in.read(buf, 0), 0u);
}

TEST(PMemInputStream, EmptyBlockAndShrunkBlockGiveNothing)
{
    PBlock empty;
    PMemInputStream fromEmpty(empty);
    char buf[4];
    EXPECT_EQ(fromEmpty.read(buf, sizeof(buf)), 0u);

    PBlock block(4);
    memcpy(block.ptr(), "wxyz", 4);
    PMemInputStream in(block);
    EXPECT_EQ(in.read(buf, 3), 3u);
    block.cut(1);
    EXPECT_EQ(in.read(buf, sizeof(buf)), 0u);
}

TEST(PMemOutputStream, AppendsEveryWriteAndIsNotSeekable)
{
    PBlock block;
    PMemOutputStream out(block);
    out.write("abc", 3);
    out.write("", 0);
    out.write("defg", 4);
    EXPECT_EQ(bytes(block), "abcdefg");
    EXPECT_FALSE(out.isSeekable());
    out.seek(2, SEEK_SET);
    EXPECT_EQ(out.tell(), 0);
    out.write("h", 1);
    EXPECT_EQ(bytes(block), "abcdefgh");
}
