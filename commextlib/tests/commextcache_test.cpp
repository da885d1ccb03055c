#include "commextlib/commextcache.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
// Counts its own deletion.
class Tracked : public CommExtObject
{
public:
    explicit Tracked(int& deleted_) : deleted(deleted_) {}
    ~Tracked() override { ++deleted; }

private:
    int& deleted;
};

struct Removal
{
    std::string type;
    std::string key; // the UINT32 value in decimal for the UINT32 form
    bool stringForm;
    const CommExtObject* obj;
    bool operator==(const Removal&) const = default;
};

class RecordingCache : public CommExtCache
{
public:
    void onRemoveObject(const char* type, uint32_t key, CommExtObject* obj) override
    {
        removals.push_back({type, std::to_string(key), false, obj});
    }
    void onRemoveObject(const char* type, const char* key, CommExtObject* obj) override
    {
        removals.push_back({type, key, true, obj});
    }

    std::vector<Removal> removals;
};

std::vector<uint32_t> intKeys(CommExtCache& cache, const char* type)
{
    std::vector<uint32_t> keys;
    cache._getAllItems(type, keys);
    return keys;
}

class CommExtCacheTest : public ::testing::Test
{
protected:
    CommLogCapture log;
    int deleted = 0; // outlives the cache, whose objects count into it
    RecordingCache cache;
};

TEST_F(CommExtCacheTest, TypeWithMaximumThreeHoldsFourAndEvictsOnlyTheOldestOnTheFifthAdd)
{
    cache.addIntObjectType("t", 3);
    for (uint32_t key = 1; key <= 4; ++key)
        cache._addItem("t", key)->obj = std::make_unique<Tracked>(deleted);
    EXPECT_EQ(cache.getTypeSize("t"), 4u);
    EXPECT_TRUE(cache.removals.empty());

    const CommExtObject* oldest = cache._peekItem("t", 1u)->obj.get();
    cache._addItem("t", 5u);
    EXPECT_EQ(cache.getTypeSize("t"), 4u);
    EXPECT_EQ(cache.removals, (std::vector<Removal>{{"t", "1", false, oldest}}));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(intKeys(cache, "t"), (std::vector<uint32_t>{2, 3, 4, 5}));
}

TEST_F(CommExtCacheTest, StringTypeEvictsWithTheStringFormAndTheKey)
{
    cache.addStringObjectType("s", 1);
    cache._addItem("s", "first");
    cache._addItem("s", "second");
    cache._addItem("s", "third");
    EXPECT_EQ(cache.removals, (std::vector<Removal>{{"s", "first", true, nullptr}}));
}

TEST(CommExtCacheLocks, EveryWayOfBeingInUseKeepsAnItemFromEvictionAndRelease)
{
    struct Row
    {
        const char* name;
        std::function<void(CommExtCache::_CommExtCacheItem&, int& counter)> use;
    };
    const Row rows[] = {
        {"read access", [](auto& item, int&) { item.readAccess[7] = &item; }},
        {"write waiting", [](auto& item, int&) { item.writeWaiting.push_back(9); }},
        {"exclusive access", [](auto& item, int&) { item.exclusiveAccess = 0x11; }},
        {"extra data, nothing else", [](auto& item, int& counter) { item.extData = std::make_unique<Tracked>(counter); }},
    };
    for (const Row& row : rows) {
        CommLogCapture log;
        int rowDeleted = 0;
        RecordingCache used;
        used.addIntObjectType("t", 3);
        std::vector<uint32_t> handles;
        for (uint32_t key = 1; key <= 4; ++key) {
            CommExtCache::_CommExtCacheItem* item = used._addItem("t", key);
            row.use(*item, rowDeleted);
            handles.push_back(item->itemId);
        }
        used._addItem("t", 5u);
        for (uint32_t handle : handles)
            EXPECT_EQ(log.count("CommExtCache::_addItem('t',5): to be removed item " + hex8(handle) + " is locked"), 1)
                << row.name;
        EXPECT_EQ(used.getTypeSize("t"), 5u) << row.name;

        used._releaseCache("t");
        EXPECT_EQ(intKeys(used, "t"), (std::vector<uint32_t>{1, 2, 3, 4})) << row.name;
        EXPECT_EQ(rowDeleted, 0) << row.name;
    }
}

TEST_F(CommExtCacheTest, FindSavesTheOldestItemFromTheNextEvictionAndPeekDoesNot)
{
    struct Row
    {
        const char* name;
        bool touch;
        const char* evictedKey;
    };
    const Row rows[] = {{"find", true, "2"}, {"peek", false, "1"}};
    for (const Row& row : rows) {
        RecordingCache c;
        c.addIntObjectType("t", 3);
        for (uint32_t key = 1; key <= 4; ++key)
            c._addItem("t", key);
        ASSERT_NE(row.touch ? c._findItem("t", 1u) : c._peekItem("t", 1u), nullptr) << row.name;
        c._addItem("t", 5u);
        ASSERT_EQ(c.removals.size(), 1u) << row.name;
        EXPECT_EQ(c.removals[0].key, row.evictedKey) << row.name;
    }
}

TEST_F(CommExtCacheTest, FindingTheMostRecentItemKeepsTheOrder)
{
    cache.addIntObjectType("t", 2);
    for (uint32_t key = 1; key <= 3; ++key)
        cache._addItem("t", key);
    cache._findItem("t", 3u);
    cache._findItem("t", 3u);
    cache._addItem("t", 4u);
    ASSERT_EQ(cache.removals.size(), 1u);
    EXPECT_EQ(cache.removals[0].key, "1");
}

TEST_F(CommExtCacheTest, MaximumZeroNeverEvictsAndFindChangesNothing)
{
    cache.addIntObjectType("t", 0);
    for (uint32_t key = 1; key <= 50; ++key)
        cache._addItem("t", key);
    CommExtCache::_CommExtCacheItem* item = cache._findItem("t", 1u);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->lruPos.has_value());
    EXPECT_TRUE(item->typeMap->lruList.empty());
    EXPECT_EQ(cache.getTypeSize("t"), 50u);
    EXPECT_TRUE(cache.removals.empty());
}

TEST_F(CommExtCacheTest, LoweredMaximumTakesEffectAtTheNextAdd)
{
    cache.addIntObjectType("t", 10);
    for (uint32_t key = 1; key <= 6; ++key)
        cache._addItem("t", key);
    cache.changeMaxObjectType("t", 2);
    EXPECT_EQ(cache.getTypeSize("t"), 6u);
    EXPECT_TRUE(log.has("CommExtCache::changeMaxObjectType('t')"));
    cache._addItem("t", 7u);
    EXPECT_EQ(intKeys(cache, "t"), (std::vector<uint32_t>{5, 6, 7}));
}

TEST_F(CommExtCacheTest, ItemsAddedWithoutMaximumJoinTheRecencyOrderWhenFirstFound)
{
    cache.addIntObjectType("t", 0);
    for (uint32_t key = 1; key <= 3; ++key)
        cache._addItem("t", key);
    cache.changeMaxObjectType("t", 1);
    cache._findItem("t", 2u); // the only item in the recency order
    cache._addItem("t", 4u);  // evicts 2 only: the others were never ordered
    EXPECT_EQ(intKeys(cache, "t"), (std::vector<uint32_t>{1, 3, 4}));
    cache._removeItem("t", 4u);
    cache._removeItem("t", 1u);
    cache.changeMaxObjectType("t", 0);
    cache._removeItem("t", 3u);
    EXPECT_EQ(cache.getTypeSize("t"), 0u);
}

TEST_F(CommExtCacheTest, AbsentKeysAndHandlesAreRemovedSilently)
{
    cache.addIntObjectType("t", 3);
    cache.addStringObjectType("s", 3);
    const uint32_t handle = cache._addItem("t", 1u)->itemId;
    const std::string before = log.text();
    cache._removeItem("t", 2u);
    cache._removeItem("s", "none");
    cache._removeItemById(0);
    cache._removeItemById(handle + 1);
    EXPECT_TRUE(cache.removals.empty());
    EXPECT_EQ(log.text(), before);
    EXPECT_EQ(cache.getTypeSize("t"), 1u);
}

TEST_F(CommExtCacheTest, RemovalTakesLockedItemsAndTellsTheHandle)
{
    cache.addStringObjectType("s", 3);
    CommExtCache::_CommExtCacheItem* byKey = cache._addItem("s", "k");
    byKey->obj = std::make_unique<Tracked>(deleted);
    byKey->extData = std::make_unique<Tracked>(deleted);
    byKey->exclusiveAccess = 5;
    const uint32_t keyHandle = byKey->itemId;
    const CommExtObject* keyObj = byKey->obj.get();
    CommExtCache::_CommExtCacheItem* byHandle = cache._addItem("s", "h");
    byHandle->readAccess[1] = nullptr;
    const uint32_t handle = byHandle->itemId;

    cache._removeItem("s", "k");
    cache._removeItemById(handle);
    EXPECT_EQ(cache.removals, (std::vector<Removal>{{"s", std::to_string(keyHandle), false, keyObj},
                                                    {"s", std::to_string(handle), false, nullptr}}));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(cache.getTypeSize("s"), 0u);
    EXPECT_EQ(cache._getItemById(handle), nullptr);
    EXPECT_EQ(cache._peekItem("s", "k"), nullptr);
}

TEST_F(CommExtCacheTest, ReleaseKeepsLockedItemsAndTellsHandlesUnderTheCallersTypeName)
{
    cache.addIntObjectType("t", 0);
    std::vector<uint32_t> handles;
    for (uint32_t key = 1; key <= 4; ++key)
        handles.push_back(cache._addItem("t", key)->itemId);
    cache._peekItem("t", 2u)->writeWaiting.push_back(3);
    const char* type = "t";
    cache._releaseCache(type);
    EXPECT_EQ(intKeys(cache, "t"), (std::vector<uint32_t>{2}));
    EXPECT_EQ(cache.removals, (std::vector<Removal>{{"t", std::to_string(handles[0]), false, nullptr},
                                                    {"t", std::to_string(handles[2]), false, nullptr},
                                                    {"t", std::to_string(handles[3]), false, nullptr}}));
}

TEST_F(CommExtCacheTest, ReleaseOfAnUnlockedItemWithAWritePointerFailsAnAssertion)
{
    cache.addIntObjectType("t", 0);
    cache._addItem("t", 1u)->writePtr = 0x1000;
    EXPECT_NE(errorOf([&] { cache._releaseCache("t"); }), "");
    EXPECT_EQ(cache.getTypeSize("t"), 1u);
}

TEST_F(CommExtCacheTest, KeysAreListedInKeyOrderAfterWhatTheVectorHeld)
{
    cache.addIntObjectType("t", 0);
    for (uint32_t key : {5u, 0x80000001u, 1u})
        cache._addItem("t", key);
    std::vector<uint32_t> ints{99};
    cache._getAllItems("t", ints);
    EXPECT_EQ(ints, (std::vector<uint32_t>{99, 1, 5, 0x80000001u}));

    cache.addStringObjectType("s", 0);
    for (const char* key : {"a", "B", "b", "A"})
        cache._addItem("s", key);
    std::vector<PString> strings;
    cache._getAllItems("s", strings);
    std::vector<std::string> texts;
    for (const PString& s : strings)
        texts.push_back(s.c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "a", "b"}));
}

TEST_F(CommExtCacheTest, CursorWalksTheItemsInKeyOrder)
{
    cache.addStringObjectType("s", 0);
    for (const char* key : {"m", "Z", "a"})
        cache._addItem("s", key);
    std::vector<std::string> seen;
    for (CommExtCache::iterator it = cache.begin<PString>("s"); !it.atEnd(); it.next())
        seen.push_back(it.item()->stringKey());
    EXPECT_EQ(seen, (std::vector<std::string>{"Z", "a", "m"}));

    cache.addIntObjectType("t", 0);
    EXPECT_TRUE(cache.begin<uint32_t>("t").atEnd());
}

TEST_F(CommExtCacheTest, MisuseFailsAnAssertionAfterItsLineAndLeavesTheCacheUsable)
{
    cache.addIntObjectType("t", 2);
    cache.addStringObjectType("s", 2);
    cache._addItem("t", 7u);
    struct Row
    {
        const char* name;
        std::function<void()> misuse;
        const char* line; // null: a bare assertion
    };
    const Row rows[] = {
        {"zero key", [&] { cache._addItem("t", 0u); }, nullptr},
        {"null string key", [&] { cache._addItem("s", static_cast<const char*>(nullptr)); }, nullptr},
        {"duplicate key", [&] { cache._addItem("t", 7u); }, "CommExtCache::_addItem: Object t/7 already exists"},
        {"add to unknown type", [&] { cache._addItem("x", 1u); }, "CommExtCache::_addItem: Object type x not found"},
        {"add with the other key kind", [&] { cache._addItem("t", "k"); },
         "CommExtCache::_addItem: Object type t not found"},
        {"find in unknown type", [&] { cache._findItem("x", 1u); }, "CommExtCache::_findItem: Object type x not found"},
        {"peek with the other key kind", [&] { cache._peekItem("s", 1u); },
         "CommExtCache::_findItem: Object type s not found"},
        {"remove in unknown type", [&] { cache._removeItem("x", "k"); },
         "CommExtCache::_removeItem: Object type x not found"},
        {"register twice", [&] { cache.addIntObjectType("t", 1); },
         "CommExtCache::addIntObjectType(t) - Object already exists"},
        {"register twice as strings", [&] { cache.addStringObjectType("t", 1); },
         "CommExtCache::addStringObjectType(t) - Object already exists"},
        {"change unknown type", [&] { cache.changeMaxObjectType("x", 1); },
         "CommExtCache::changeMaxObjectType(x) - Object not found"},
        {"key kind of unknown type", [&] { cache._isStringType("x"); },
         "CommExtCache::_isStringType: Object type x not found"},
        {"begin of unknown type", [&] { cache.begin<uint32_t>("x"); }, "CommExtCache::begin: Object type x not found"},
        {"begin with the other key kind", [&] { cache.begin<PString>("t"); }, nullptr},
        {"list unknown type", [&] {
             std::vector<uint32_t> keys;
             cache._getAllItems("x", keys);
         },
         "CommExtCache::_getAllItems: Object type x not found"},
        {"list with the other key kind", [&] {
             std::vector<PString> keys;
             cache._getAllItems("t", keys);
         },
         nullptr},
        {"release unknown type", [&] { cache._releaseCache("x"); },
         "CommExtCache::_releaseCache: Object type x not found"},
    };
    for (const Row& row : rows) {
        const std::string text = errorOf(row.misuse);
        EXPECT_NE(text.find("commextlib/commextcache"), std::string::npos) << row.name << ": " << text;
        EXPECT_TRUE(!row.line || log.has(row.line)) << row.name;
    }
    EXPECT_EQ(intKeys(cache, "t"), (std::vector<uint32_t>{7}));
    cache._addItem("t", 8u);
    EXPECT_NE(cache._findItem("t", 8u), nullptr);
    EXPECT_TRUE(cache._isStringType("s"));
    EXPECT_FALSE(cache._isStringType("t"));
}

TEST_F(CommExtCacheTest, TypeMapOperationsOfTheOtherKeyKindFailAnAssertionNamingTheHeader)
{
    cache.addIntObjectType("t", 0);
    cache.addStringObjectType("s", 0);
    CommExtCache::_CommExtCacheTypeMap& ints = *cache._addItem("t", 1u)->typeMap;
    CommExtCache::_CommExtCacheTypeMap& strings = *cache._addItem("s", "a")->typeMap;
    EXPECT_EQ(ints.keyKind(), 1);
    EXPECT_EQ(strings.keyKind(), 2);
    CommExtCache::_Items unused(1);
    const std::function<void()> calls[] = {
        [&] { ints.findItem("a", false); }, [&] { ints.addItem(unused, "a"); }, [&] { ints.removeItem(unused, "a"); },
        [&] { strings.findItem(1u, true); }, [&] { strings.addItem(unused, 1u); },
        [&] { strings.removeItem(unused, 1u); },
    };
    for (const auto& call : calls)
        EXPECT_NE(errorOf(call).find("commextlib/commextcache.h"), std::string::npos);
}

TEST_F(CommExtCacheTest, UnknownTypeHasSizeZeroWithoutALogLine)
{
    const std::string before = log.text();
    EXPECT_EQ(cache.getTypeSize("x"), 0u);
    EXPECT_FALSE(cache.hasObjectType("x"));
    EXPECT_EQ(log.text(), before);
    cache.addStringObjectType("x", 0);
    EXPECT_TRUE(cache.hasObjectType("x"));
    EXPECT_TRUE(log.has("CommExtCache::addStringObjectType('x')"));
}

TEST_F(CommExtCacheTest, StatisticsListEachTypeInNameOrder)
{
    cache.addIntObjectType("b", 0);
    cache.addStringObjectType("A", 0);
    cache.addIntObjectType("a", 0);
    cache._addItem("b", 1u);
    cache._addItem("b", 2u);
    cache._addItem("A", "x");
    cache.printStat();
    const std::string text = log.text();
    const size_t upper = text.find("\nCache 'A', size 1\n");
    const size_t lower = text.find("\nCache 'a', size 0\n");
    const size_t second = text.find("\nCache 'b', size 2\n");
    ASSERT_NE(upper, std::string::npos);
    ASSERT_NE(lower, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(upper, lower);
    EXPECT_LT(lower, second);
}

TEST_F(CommExtCacheTest, ItemDumpShowsFieldsAndListsTenToALine)
{
    cache.addIntObjectType("t", 0);
    cache.addStringObjectType("s", 0);
    CommExtCache::_CommExtCacheItem* item = cache._addItem("t", 42u);
    item->ready = true;
    item->exclusiveAccess = 0xAB;
    int anchor = 0;
    for (uint32_t id = 1; id <= 11; ++id)
        item->readAccess[id] = &anchor;
    for (uint32_t id : {0x1Au, 0x2Bu, 0x3Cu})
        item->writeWaiting.push_back(id);
    cache.printStat(item->itemId);

    char pointer[32];
    snprintf(pointer, sizeof(pointer), "%p", static_cast<void*>(&anchor));
    char writePtr[32];
    snprintf(writePtr, sizeof(writePtr), "%p", reinterpret_cast<void*>(~uintptr_t(0)));
    EXPECT_TRUE(log.has("###Item=" + hex8(item->itemId) + ": 't'/42 ready=yes, obj=(nil), writePtr=" + writePtr +
                        ", exclusiveAccess=000000AB, extData=(nil)"));
    std::string first = "####Read access:";
    for (uint32_t id = 1; id <= 10; ++id)
        first += hex8(id) + ":" + pointer + ",";
    EXPECT_TRUE(log.has(first));
    EXPECT_TRUE(log.has("####Read access:" + hex8(11) + ":" + pointer + ","));
    EXPECT_TRUE(log.has("####Write waiting:1A,2B,3C,"));

    CommExtCache::_CommExtCacheItem* plain = cache._addItem("s", "key");
    cache.printStat(plain->itemId);
    EXPECT_TRUE(log.has("###Item=" + hex8(plain->itemId) + ": 's'/'key' ready=no, obj=(nil), writePtr=" + writePtr +
                        ", exclusiveAccess=00000000, extData=(nil)"));
    EXPECT_TRUE(log.has("####No read access requests"));
    EXPECT_TRUE(log.has("####No write waiting requests"));

    cache.printStat(0x1234u);
    EXPECT_TRUE(log.has("item printStat: item 00001234 not found"));
}

// Four threads add, find and remove in one string-keyed type with a maximum. Eviction tells the
// key (string form), removal the handle (UINT32 form): every item added is accounted for once.
class CountingCache : public CommExtCache
{
public:
    void onRemoveObject(const char*, uint32_t handle, CommExtObject*) override { removedHandles.push_back(handle); }
    void onRemoveObject(const char*, const char* key, CommExtObject*) override { evictedKeys.push_back(key); }

    std::vector<uint32_t> removedHandles;
    std::vector<std::string> evictedKeys;
};

TEST(CommExtCacheThreads, FourThreadsAddingFindingAndRemovingAccountForEveryItem)
{
    constexpr int threads = 4;
    constexpr int perThread = 3000;
    CountingCache cache;
    cache.addStringObjectType("s", 100);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&cache, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string key = std::to_string(t) + "-" + std::to_string(i);
                cache._addItem("s", key.c_str());
                if (i >= 10)
                    cache._findItem("s", (std::to_string(t) + "-" + std::to_string(i - 10)).c_str());
                if (i % 3 == 0 && i >= 5)
                    cache._removeItem("s", (std::to_string(t) + "-" + std::to_string(i - 5)).c_str());
            }
        });
    }
    for (std::thread& w : workers)
        w.join();

    std::vector<PString> remaining;
    cache._getAllItems("s", remaining);
    std::set<std::string> seen(cache.evictedKeys.begin(), cache.evictedKeys.end());
    EXPECT_EQ(seen.size(), cache.evictedKeys.size()) << "an item evicted twice";
    for (const PString& key : remaining)
        EXPECT_TRUE(seen.insert(key.c_str()).second) << "evicted and still present: " << key.c_str();
    std::set<uint32_t> handles(cache.removedHandles.begin(), cache.removedHandles.end());
    EXPECT_EQ(handles.size(), cache.removedHandles.size()) << "an item removed twice";
    EXPECT_EQ(cache.evictedKeys.size() + cache.removedHandles.size() + remaining.size(),
              static_cast<size_t>(threads * perThread));
    EXPECT_LE(remaining.size(), 101u);
}
} // namespace
