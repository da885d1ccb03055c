#include "plib/pblock.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace
{
// A block of the given size and capacity filled with 'a', 'b', ...
PBlock makeBlock(size_t size, size_t capacity)
{
    PBlock b(size, capacity - size);
    for (size_t i = 0; i < size; ++i)
        b.ptr()[i] = static_cast<uint8_t>('a' + i % 26);
    return b;
}

std::string bytes(const _PBlock& b)
{
    return std::string(reinterpret_cast<const char*>(b.ptr()), b.size());
}

struct GrowthRow
{
    const char* name;
    size_t size;
    size_t capacity;
    size_t grow;
    size_t expectedCapacity;
};

const GrowthRow growthRows[] = {
    {"EmptyPlusOne", 0, 0, 1, 64},
    {"EmptyTo32", 0, 0, 32, 64},
    {"EmptyTo33", 0, 0, 33, 66},
    {"FullSixtyFourPlusOne", 64, 64, 1, 130},
    {"RoomLeftStays", 10, 64, 20, 64},
    {"ExactlyFull", 10, 20, 10, 20},
    {"SmallBufferTo20", 5, 6, 15, 64},
};

class BlockGrowth : public testing::TestWithParam<GrowthRow>
{
};

TEST_P(BlockGrowth, ReallocFollowsGrowthRuleAndKeepsContent)
{
    const GrowthRow& row = GetParam();
    PBlock b = makeBlock(row.size, row.capacity);
    std::string before = bytes(b);
    const uint8_t* oldBuffer = b.ptr();
    uint8_t* tail = b._realloc(row.grow);
    EXPECT_EQ(b.capacity(), row.expectedCapacity);
    EXPECT_EQ(b.size(), row.size + row.grow);
    EXPECT_EQ(tail, b.ptr() + row.size);
    EXPECT_EQ(bytes(b).substr(0, row.size), before);
    if (row.capacity >= row.size + row.grow) {
        EXPECT_EQ(b.ptr(), oldBuffer);
    }
}

TEST_P(BlockGrowth, InsertFollowsGrowthRuleAndMovesTail)
{
    const GrowthRow& row = GetParam();
    PBlock b = makeBlock(row.size, row.capacity);
    std::string before = bytes(b);
    size_t pos = row.size / 2;
    uint8_t* gap = b._insert(pos, row.grow);
    EXPECT_EQ(b.capacity(), row.expectedCapacity);
    EXPECT_EQ(gap, b.ptr() + pos);
    std::string after = bytes(b);
    EXPECT_EQ(after.substr(0, pos), before.substr(0, pos));
    EXPECT_EQ(after.substr(pos + row.grow), before.substr(pos));
}

INSTANTIATE_TEST_SUITE_P(Rows, BlockGrowth, testing::ValuesIn(growthRows),
                         [](const testing::TestParamInfo<GrowthRow>& info) { return info.param.name; });

TEST(BlockGrowthExact, ExactFormsGrowToTheNewSize)
{
    PBlock a = makeBlock(10, 10);
    a._reallocExact(5);
    EXPECT_EQ(a.capacity(), 15u);
    PBlock b = makeBlock(4, 4);
    uint8_t* gap = b._insertExact(0, 3);
    EXPECT_EQ(b.capacity(), 7u);
    EXPECT_EQ(gap, b.ptr());
    EXPECT_EQ(bytes(b).substr(3), "abcd");
    PBlock roomy = makeBlock(4, 100);
    roomy._reallocExact(10);
    EXPECT_EQ(roomy.capacity(), 100u);
}

struct ReuseRow
{
    const char* name;
    size_t capacity;
    size_t need;
    bool reused;
};

const ReuseRow reuseRows[] = {
    {"SmallBufferServes", 64, 10, true},
    {"LargeBufferTwiceTooBig", 200, 11, false},
    {"LargeBufferExactlyTwice", 200, 100, true},
    {"LargeBufferJustOverTwice", 200, 99, false},
    {"TooSmall", 10, 11, false},
    {"SixtyFiveHalfEqual", 65, 32, true},
    {"SixtyFiveHalfAbove", 65, 31, false},
    {"ExactFit", 300, 300, true},
};

class BlockReuse : public testing::TestWithParam<ReuseRow>
{
protected:
    void expectReuse(const _PBlock& b, const uint8_t* oldBuffer)
    {
        const ReuseRow& row = GetParam();
        EXPECT_EQ(b.size(), row.need);
        if (row.reused) {
            EXPECT_EQ(b.ptr(), oldBuffer);
            EXPECT_EQ(b.capacity(), row.capacity);
        }
        else {
            EXPECT_EQ(b.capacity(), row.need);
        }
    }
};

TEST_P(BlockReuse, Alloc)
{
    PBlock b = makeBlock(0, GetParam().capacity);
    const uint8_t* old = b.ptr();
    uint8_t* buffer = b.alloc(GetParam().need);
    EXPECT_EQ(buffer, b.ptr());
    expectReuse(b, old);
}

TEST_P(BlockReuse, Assignment)
{
    PBlock b = makeBlock(1, GetParam().capacity);
    PBlock source = makeBlock(GetParam().need, GetParam().need);
    const uint8_t* old = b.ptr();
    b = source;
    expectReuse(b, old);
    EXPECT_EQ(bytes(b), bytes(source));
}

// A string whose buffer has exactly the given capacity.
PString stringOfCapacity(size_t capacity)
{
    PBlock raw(capacity);
    memset(raw.ptr(), 'x', capacity - 1);
    raw.ptr()[capacity - 1] = 0;
    PString s;
    s.moveFrom(raw);
    return s;
}

TEST_P(BlockReuse, StringAssignAndAssignN)
{
    const ReuseRow& row = GetParam();
    std::string text(row.need - 1, 't');
    for (bool counted : {false, true}) {
        PString s = stringOfCapacity(row.capacity);
        ASSERT_EQ(s.reserved, row.capacity);
        const char* old = s.p;
        if (counted)
            s.assignN((text + "tail").c_str(), static_cast<ptrdiff_t>(text.size()));
        else
            s.assign(text.c_str());
        EXPECT_EQ(s.c_str(), text);
        EXPECT_EQ(s.sz, row.need);
        if (row.reused) {
            EXPECT_EQ(s.p, old);
        }
        else {
            EXPECT_EQ(s.reserved, row.need);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BlockReuse, testing::ValuesIn(reuseRows),
                         [](const testing::TestParamInfo<ReuseRow>& info) { return info.param.name; });

TEST(BlockConstruction, SizesAndCapacities)
{
    PBlock empty;
    EXPECT_EQ(empty.ptr(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.capacity(), 0u);
    PBlock zero(0);
    EXPECT_EQ(zero.ptr(), nullptr);
    PBlock n(12);
    EXPECT_EQ(n.size(), 12u);
    EXPECT_EQ(n.capacity(), 12u);
    PBlock extra(5, 7);
    EXPECT_EQ(extra.size(), 5u);
    EXPECT_EQ(extra.capacity(), 12u);
    PBlock zeroTotal(0, 0);
    EXPECT_EQ(zeroTotal.ptr(), nullptr);
    PBlock onlyExtra(0, 8);
    EXPECT_NE(onlyExtra.ptr(), nullptr);
    EXPECT_EQ(onlyExtra.size(), 0u);
    EXPECT_EQ(onlyExtra.capacity(), 8u);
}

TEST(BlockConstruction, CopyTakesExactlyTheSourceSize)
{
    PBlock source = makeBlock(10, 100);
    PBlock copy(source);
    EXPECT_EQ(copy.capacity(), 10u);
    EXPECT_EQ(bytes(copy), bytes(source));
    EXPECT_NE(copy.ptr(), source.ptr());
    PBlock emptyWithBuffer = makeBlock(0, 16);
    PBlock emptyCopy(emptyWithBuffer);
    EXPECT_EQ(emptyCopy.ptr(), nullptr);
}

TEST(BlockAssignment, SelfAndEmptySource)
{
    PBlock b = makeBlock(10, 10);
    const uint8_t* old = b.ptr();
    b = b;
    EXPECT_EQ(b.ptr(), old);
    EXPECT_EQ(bytes(b), "abcdefghij");
    b = PBlock();
    EXPECT_EQ(b.ptr(), nullptr);
    EXPECT_EQ(b.capacity(), 0u);
}

TEST(BlockAlloc, ZeroFreesAndTwoArgumentFormAlwaysTakesAFreshBuffer)
{
    PBlock b = makeBlock(10, 10);
    EXPECT_EQ(b.alloc(0), nullptr);
    EXPECT_EQ(b.capacity(), 0u);
    b = makeBlock(10, 200);
    uint8_t* fresh = b.alloc(4, 6);
    EXPECT_EQ(fresh, b.ptr());
    EXPECT_EQ(b.size(), 4u);
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(b.alloc(0, 0), nullptr);
    EXPECT_EQ(b.ptr(), nullptr);
}

TEST(BlockCapacity, ReserveAndCompact)
{
    PBlock b = makeBlock(10, 10);
    b.reserve(5);
    EXPECT_EQ(b.capacity(), 10u);
    b.reserve(40);
    EXPECT_EQ(b.capacity(), 40u);
    EXPECT_EQ(bytes(b), "abcdefghij");
    b.compact();
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(bytes(b), "abcdefghij");
    PBlock none;
    none.compact();
    EXPECT_EQ(none.ptr(), nullptr);
    PBlock emptyWithBuffer = makeBlock(0, 16);
    emptyWithBuffer.compact();
    EXPECT_EQ(emptyWithBuffer.capacity(), 0u);
}

TEST(BlockMove, MoveFromHandsTheBufferOver)
{
    PBlock a = makeBlock(3, 50);
    PBlock b = makeBlock(7, 7);
    const uint8_t* buffer = a.ptr();
    b.moveFrom(a);
    EXPECT_EQ(b.ptr(), buffer);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b.capacity(), 50u);
    EXPECT_EQ(a.ptr(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    b.moveFrom(b);
    EXPECT_EQ(b.ptr(), buffer);
    EXPECT_EQ(bytes(b), "abc");
}

TEST(BlockMove, MoveFromStringTakesTheTextWithItsNul)
{
    PString s("hey");
    PBlock b = makeBlock(2, 2);
    b.moveFrom(s);
    EXPECT_EQ(b.size(), 4u);
    EXPECT_EQ(memcmp(b.ptr(), "hey", 4), 0);
    EXPECT_EQ(s.p, nullptr);
    EXPECT_STREQ(s.c_str(), "");
}

TEST(BlockValue, CopiesAndMovesInContainers)
{
    std::vector<PBlock> blocks;
    for (size_t i = 1; i <= 20; ++i)
        blocks.push_back(makeBlock(i, i));
    std::vector<PBlock> copies = blocks;
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(bytes(copies[i]), bytes(blocks[i]));
        EXPECT_NE(copies[i].ptr(), blocks[i].ptr());
    }
    PBlock moved(std::move(blocks[3]));
    EXPECT_EQ(bytes(moved), "abcd");
    EXPECT_EQ(blocks[3].ptr(), nullptr);
    PBlock target = makeBlock(2, 2);
    target = std::move(moved);
    EXPECT_EQ(bytes(target), "abcd");
    EXPECT_EQ(moved.size(), 0u);
}

TEST(BlockFailure, ImpossibleGrowthThrowsAndLeavesTheBlockAlone)
{
    PBlock b = makeBlock(10, 10);
    const uint8_t* old = b.ptr();
    uint32_t failuresBefore = PError::memoryFailureCount;
    try {
        b._realloc(SIZE_MAX);
        FAIL() << "no error";
    }
    catch (const PSystemMemoryError& e) {
        EXPECT_STREQ(e.message(), "_PBlock::_realloc, number of bytes requested: 0xFFFFFFFFFFFFFFFF");
    }
    EXPECT_EQ(PError::memoryFailureCount, failuresBefore + 1);
    EXPECT_EQ(b.ptr(), old);
    EXPECT_EQ(bytes(b), "abcdefghij");
    EXPECT_THROW(b._insert(3, SIZE_MAX - 5), PSystemMemoryError);
    EXPECT_EQ(bytes(b), "abcdefghij");
}

TEST(BlockFailure, InsertPastTheEndIsAnAssertion)
{
    PBlock b = makeBlock(4, 4);
    EXPECT_THROW(b._insert(5, 1), PAssert);
    EXPECT_EQ(bytes(b), "abcd");
}
}
