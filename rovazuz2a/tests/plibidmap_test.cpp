#include "rovazuz2a/plibidmap.h"

#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
int items[512];

TEST(PlibIdMap, HandsOutConsecutiveIdsAndWrapsPastZero)
{
    struct Row
    {
        const char* name;
        uint32_t generator;
        std::vector<uint32_t> expected;
    };
    const Row rows[] = {
        {"from a time-based generator", 1700000000u << 10, {(1700000000u << 10) + 1, (1700000000u << 10) + 2}},
        {"wraps to 1, never 0", 0xFFFFFFFEu, {0xFFFFFFFFu, 1, 2}},
        {"fresh from zero", 0, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        PlibIdMap<int*> map(row.generator);
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(map.add(&items[i]), row.expected[i]) << row.name;
            EXPECT_EQ(map.find(row.expected[i]), &items[i]) << row.name;
        }
        EXPECT_EQ(map.size(), static_cast<int>(row.expected.size())) << row.name;
    }
}

TEST(PlibIdMap, RehashesOnceAtTheHundredAndTwentyEighthItem)
{
    CommLogCapture log;
    PlibIdMap<int*> map(5000);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 127; ++i)
        ids.push_back(map.add(&items[i]));
    EXPECT_EQ(map.slots(), 256u);
    EXPECT_FALSE(log.contains("rehash"));
    ids.push_back(map.add(&items[127]));
    EXPECT_EQ(map.slots(), 512u);
    EXPECT_EQ(log.count("PlibIdMap: 1/2 capacity limit exceeded - rehashing"), 1);
    EXPECT_EQ(log.count("PlibIdMap: rehash completed"), 1);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(map.find(ids[i]), &items[i]) << i;
}

TEST(PlibIdMap, LookupsThatFindNothing)
{
    PlibIdMap<int*> map(0);
    uint32_t first = map.add(&items[0]);
    map.remove(first);
    // The generator moves on; take ids until one lands in the freed id's slot.
    uint32_t sharing = 0;
    for (int i = 1; i < 600 && sharing == 0; ++i) {
        uint32_t id = map.add(&items[i]);
        if (_PlibIdMapBase::slotOf(id, 8) == _PlibIdMapBase::slotOf(first, 8) && map.slots() == 256)
            sharing = id;
        else
            map.remove(id);
    }
    ASSERT_NE(sharing, 0u);
    EXPECT_EQ(map.find(0), nullptr);
    EXPECT_EQ(map.find(first), nullptr);
    EXPECT_NE(map.find(sharing), nullptr);
}

TEST(PlibIdMap, RemovingAFreeOrStaleSlotFailsAndKeepsTheNewerItem)
{
    PlibIdMap<int*> map(0);
    uint32_t id = map.add(&items[0]);
    map.remove(id);
    EXPECT_THROW(map.remove(id), PAssert);

    uint32_t newer = map.add(&items[1]);
    uint32_t stale = newer + 256; // same slot, not the stored id
    EXPECT_THROW(map.remove(stale), PAssert);
    EXPECT_EQ(map.find(newer), &items[1]);
    EXPECT_EQ(map.size(), 1);
}

TEST(PlibIdMap, LogsLongRunsOfUsedSlots)
{
    struct Row
    {
        const char* name;
        int held; // ids 1..held stay in use while the generator comes round to them again
        uint32_t expectedId;
        const char* line;
    };
    const Row rows[] = {
        {"23 passed over: no line", 23, 256 + 24, nullptr},
        {"24 passed over: logged", 24, 256 + 25, "PlibIdMap: 24 collisions occured"},
    };
    for (const Row& row : rows) {
        CommLogCapture log;
        PlibIdMap<int*> map(0);
        for (int i = 0; i < row.held; ++i)
            map.add(&items[i]);
        while (map.generator() < 256)
            map.remove(map.add(&items[300]));
        // Ids 257.. share the slots of 1.. (ids 256 apart share a slot of a 256-slot table).
        EXPECT_EQ(map.add(&items[301]), row.expectedId) << row.name;
        EXPECT_EQ(log.contains("collisions"), row.line != nullptr) << row.name;
        if (row.line) {
            EXPECT_TRUE(log.has(row.line)) << row.name;
        }
    }
}

TEST(PlibIdMap, IteratesUsedSlotsInSlotOrder)
{
    PlibIdMap<int*> map(0);
    for (int i = 0; i < 5; ++i)
        map.add(&items[i]);
    std::vector<uint32_t> seen;
    uint32_t lastSlot = 0;
    map.forEach([&](uint32_t id, int* item) {
        EXPECT_EQ(item, &items[id - 1]);
        uint32_t slot = _PlibIdMapBase::slotOf(id, 8);
        EXPECT_TRUE(seen.empty() || slot > lastSlot);
        lastSlot = slot;
        seen.push_back(id);
    });
    EXPECT_EQ(seen.size(), 5u);
}
} // namespace
