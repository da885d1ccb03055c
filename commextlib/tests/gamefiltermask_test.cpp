#include "commextlib/gamefiltermask.h"

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgbody.h"

namespace
{
const GameFilterMask full = ~GAME_FILTER_NONE;

TEST(GameFilterMask, DefaultIsEmptyAndItsComplementIsFull)
{
    const GameFilterMask mask;
    EXPECT_EQ(mask, GAME_FILTER_NONE);
    EXPECT_FALSE(mask.notEmpty());
    EXPECT_EQ(full, GameFilterMask(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_NE(full, mask);
}

TEST(GameFilterMask, WordOperationsWorkInPlaceAndReturnTheMask)
{
    const GameFilterMask a(0x0000FFFF, 0x1, 0x80000000);
    const GameFilterMask b(0x00FF00FF, 0x3, 0x0);
    struct Row
    {
        const char* name;
        GameFilterMask& (GameFilterMask::*op)(const GameFilterMask&);
        GameFilterMask expected;
    };
    const Row rows[] = {
        {"and", &GameFilterMask::operator&=, GameFilterMask(0x000000FF, 0x1, 0x0)},
        {"or", &GameFilterMask::operator|=, GameFilterMask(0x00FFFFFF, 0x3, 0x80000000)},
        {"exclusive or", &GameFilterMask::operator^=, GameFilterMask(0x00FFFF00, 0x2, 0x80000000)},
    };
    for (const Row& row : rows) {
        GameFilterMask m = a;
        EXPECT_EQ(&(m.*row.op)(b), &m) << row.name;
        EXPECT_EQ(m, row.expected) << row.name;
    }
    GameFilterMask original = a;
    EXPECT_EQ(~original, GameFilterMask(0xFFFF0000, 0xFFFFFFFE, 0x7FFFFFFF));
    EXPECT_EQ(original, a);
}

TEST(GameFilterMask, IncludesNeedsANonEmptyMaskWhoseBitsAreAllSet)
{
    const GameFilterMask a(0x5, 0x0, 0x4);
    struct Row
    {
        const char* name;
        GameFilterMask outer;
        GameFilterMask inner;
        bool included;
    };
    const Row rows[] = {
        {"the empty mask never", a, GAME_FILTER_NONE, false},
        {"the empty mask not even in the full mask", full, GAME_FILTER_NONE, false},
        {"a mask in itself", a, a, true},
        {"one bit of it", a, GameFilterMask(0, 0, 0x4), true},
        {"a bit it lacks", a, GameFilterMask(0x7, 0, 0), false},
        {"in the full mask", full, a, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.outer.includes(row.inner), row.included) << row.name;
}

TEST(GameFilterMask, ComposesThreeBigEndianWordsAndParsesThemBack)
{
    const GameFilterMask mask(0x01020304, 0x0A0B0C0D, 0xF0000001);
    CommMsgBody body;
    mask.compose(body);
    const uint8_t expected[] = {1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0xF0, 0, 0, 1};
    ASSERT_EQ(body._size(), sizeof(expected));
    EXPECT_EQ(memcmp(body._readPtr(), expected, sizeof(expected)), 0);
    GameFilterMask back(7, 7, 7);
    CommMsgParser parser(body);
    back.parse(parser);
    EXPECT_EQ(back, mask);
}

TEST(GameFilterMask, ShortBodyGivesZerosForTheMissingWords)
{
    CommMsgBody body;
    body.composeUINT32(0x31);
    GameFilterMask mask(9, 9, 9);
    CommMsgParser parser(body);
    mask.parse(parser);
    EXPECT_EQ(mask, GameFilterMask(0x31, 0, 0));
}
} // namespace
