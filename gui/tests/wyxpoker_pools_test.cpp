#include <string>
#include <vector>

#include "gui/tests/appmoduletestutil.h"

namespace
{
using Entry = AppModule::PoolWaitingEntry;

// A started module: the lobby hears every change of the pool waiting entries.
class PoolWaitingTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Entry& entry : module->getPoolWaitingEntries())
            out.push_back(std::to_string(entry.poolId) + ":" + entry.name.c_str());
        return out;
    }
    size_t notices() const { return log.count("waiting list change "); }
};

TEST_F(PoolWaitingTest, ReplacingTheListHandsBackTheOldOne)
{
    std::vector<Entry> fresh = {{1, "one", "USD"}, {2, "two", "EUR"}};
    module->setPoolWaiting(fresh);
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"1:one", "2:two"}));
    std::vector<Entry> other = {{3, "three", "USD"}};
    module->setPoolWaiting(other);
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1].poolId, 2u);
    EXPECT_EQ(log.count("waiting list change 0 0\n"), 2u);
}

TEST_F(PoolWaitingTest, UpdateReplacesAKnownPoolQuietlyAndAppendsANewOne)
{
    module->updatePoolWaitingEntry({5, "five", "USD"});
    EXPECT_TRUE(log.has("waiting list change 4 5"));
    module->updatePoolWaitingEntry({7, "seven", "USD"});
    module->updatePoolWaitingEntry({5, "five again", "EUR"});
    EXPECT_EQ(names(), (std::vector<std::string>{"5:five again", "7:seven"}));
    EXPECT_EQ(std::string(module->getPoolWaitingEntries()[0].currency.c_str()), "EUR");
    EXPECT_EQ(notices(), 2u);
}

TEST_F(PoolWaitingTest, RemovingAnUnknownPoolChangesNothingAndStillNotifies)
{
    std::vector<Entry> list = {{1, "a", ""}, {2, "b", ""}, {3, "c", ""}};
    module->setPoolWaiting(list);
    module->removePoolWaitingEntry(9);
    EXPECT_TRUE(log.has("waiting list change 5 9"));
    EXPECT_EQ(names().size(), 3u);
    module->removePoolWaitingEntry(2);
    EXPECT_TRUE(log.has("waiting list change 5 2"));
    EXPECT_EQ(names(), (std::vector<std::string>{"1:a", "3:c"}));
    module->clearPoolWaiting();
    EXPECT_TRUE(log.has("waiting list change 6 0"));
    EXPECT_TRUE(names().empty());
}

TEST_F(AppModuleTest, PoolWaitingEntriesWithoutALobbyNotifyNobody)
{
    module->updatePoolWaitingEntry({5, "five", "USD"});
    module->removePoolWaitingEntry(5);
    module->clearPoolWaiting();
    EXPECT_TRUE(module->getPoolWaitingEntries().empty());
    EXPECT_EQ(log.count("waiting list change"), 0u);
}
}
