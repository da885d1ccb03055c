#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/clearhistoryfolderthread.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
// 2 March 2017, 12:00 UTC.
constexpr uint32_t march2nd2017Noon = 1488456000;

// The time zone for a scope (a POSIX rule, so no zone database is needed).
class TimeZone
{
public:
    explicit TimeZone(const char* rule)
    {
        if (const char* old = getenv("TZ"))
            saved = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved;
};

enum class Failure
{
    none,
    baseLibrary,
    other,
};

// A cleaner that says when the main loop deleted it, and whose pass may throw instead.
class TrackedCleaner : public ClearHistoryFolderThread
{
public:
    TrackedCleaner(const std::string& folder, uint32_t referenceTime, int32_t days, const char* prefix,
                   std::atomic<bool>& deleted_, Failure failure_ = Failure::none)
        : ClearHistoryFolderThread(PString(folder.c_str()), referenceTime, days, prefix, DeferStart{}),
          deleted(deleted_), failure(failure_)
    {
        start();
    }
    ~TrackedCleaner() override { deleted = true; }

protected:
    void clean() override
    {
        if (failure == Failure::baseLibrary)
            throw PInternalError("listing failed");
        if (failure == Failure::other)
            throw std::runtime_error("listing failed");
        ClearHistoryFolderThread::clean();
    }

private:
    std::atomic<bool>& deleted;
    const Failure failure;
};

class HistoryCleanerTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        std::filesystem::create_directories(hands);
    }

    void touch(const std::string& name) { htmltest::writeFile(hands + name, "x"); }
    std::vector<std::string> left() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(hands))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs one cleaner over the folder until the main loop has deleted it.
    void clean(uint32_t referenceTime, int32_t days = 30, const char* prefix = "HH", Failure failure = Failure::none)
    {
        std::atomic<bool> deleted{false};
        new TrackedCleaner(hands, referenceTime, days, prefix, deleted, failure);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!deleted && std::chrono::steady_clock::now() < limit) {
            htmltest::pumpMainLoop(1);
            std::this_thread::yield();
        }
        ASSERT_TRUE(deleted) << "the main loop deletes the cleaner";
    }

    const std::string hands = folder.path("hands") + "/";
};

struct CutoffCase
{
    const char* name;
    const char* zone;
    uint32_t referenceTime;
    int32_t days;
    const char* prefix;
    const char* cutoff;
};

class CutoffTest : public testing::TestWithParam<CutoffCase>
{
};
}

TEST_P(CutoffTest, CutoffIsTheLocalCalendarDateOfTheDaysBeforeTheReference)
{
    TimeZone zone(GetParam().zone);
    EXPECT_STREQ(
        ClearHistoryFolderThread::cutoffName(GetParam().prefix, GetParam().referenceTime, GetParam().days).c_str(),
        GetParam().cutoff);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, CutoffTest,
    testing::Values(
        // 2 March 2017, 00:30 UTC.
        CutoffCase{"MarchSecondInUtc", "UTC0", 1488414600, 30, "HH", "HH20170131"},
        // 2 March 2017, 23:30 in New York (3 March 04:30 UTC).
        CutoffCase{"MarchSecondInNewYork", "EST5", 1488515400, 30, "HH", "HH20170131"},
        CutoffCase{"SameInstantInUtcIsAlreadyMarchThird", "UTC0", 1488515400, 30, "HH", "HH20170201"},
        CutoffCase{"SummariesPrefix", "UTC0", 1488414600, 1, "TS", "TS20170301"},
        // All ones minus 30 days still lies in 2106.
        CutoffCase{"UnsetReferenceTime", "UTC0", 0xFFFFFFFFu, 30, "HH", "HH21060108"},
        // The subtraction wraps in 32 bits: 0 - 1 day is 2106 too.
        CutoffCase{"WrapsBelowZero", "UTC0", 0, 1, "HH", "HH21060206"}),
    [](const testing::TestParamInfo<CutoffCase>& info) { return info.param.name; });

TEST_F(HistoryCleanerTest, FilesBetweenTheBoundsGoTheCutoffDayAndTheLowerBoundStay)
{
    TimeZone zone("UTC0");
    for (const char* name : {"HH20170130 Table.txt", "HH20170131 Table.txt", "HH20170201 Table.txt",
                             "HH20010101 Table.txt", "HH20010102 Table.txt", "HH2017", "HH20000615 old.txt",
                             "TS20170101 T5 Sunday.txt", "notes.txt"})
        touch(name);
    std::filesystem::create_directories(hands + "HH20170101 folder");
    clean(march2nd2017Noon);
    EXPECT_EQ(left(), (std::vector<std::string>{"HH20000615 old.txt", "HH20010101 Table.txt", "HH20170101 folder",
                                                "HH20170131 Table.txt", "HH20170201 Table.txt",
                                                "TS20170101 T5 Sunday.txt", "notes.txt"}));
    for (const char* name : {"HH20170130 Table.txt", "HH20010102 Table.txt", "HH2017"})
        EXPECT_TRUE(log.has(std::string("Deleting file '") + name + "'...")) << log.text();
}

TEST_F(HistoryCleanerTest, SummaryCleanerTakesOnlyItsOwnPrefix)
{
    TimeZone zone("UTC0");
    touch("TS20170101 T5 Sunday.txt");
    touch("HH20170101 Table.txt");
    clean(march2nd2017Noon, 30, "TS");
    EXPECT_EQ(left(), (std::vector<std::string>{"HH20170101 Table.txt"}));
}

TEST_F(HistoryCleanerTest, FolderOfSubFoldersOnlyIsLeftUnchanged)
{
    std::filesystem::create_directories(hands + "HH20170101");
    std::filesystem::create_directories(hands + "HH20120101 x");
    clean(march2nd2017Noon);
    EXPECT_EQ(left(), (std::vector<std::string>{"HH20120101 x", "HH20170101"}));
    EXPECT_EQ(log.count("Deleting file"), 0u);
}

TEST_F(HistoryCleanerTest, WithoutLobbyTimeNothingIsCleaned)
{
    touch("HH20170101 Table.txt");
    clean(ClearHistoryFolderThread::noReferenceTime);
    EXPECT_EQ(left(), (std::vector<std::string>{"HH20170101 Table.txt"}));
    EXPECT_TRUE(log.has("ClearHistoryFolderThread: no lobby time, nothing cleaned")) << log.text();
}

TEST_F(HistoryCleanerTest, MissingFolderEndsThePassAndTheCleanerIsStillDeleted)
{
    std::filesystem::remove_all(hands);
    clean(march2nd2017Noon);
    EXPECT_EQ(log.count("catch"), 0u);
}

TEST_F(HistoryCleanerTest, ThrowingPassIsLoggedAndTheCleanerIsStillDeleted)
{
    touch("HH20170101 Table.txt");
    clean(march2nd2017Noon, 30, "HH", Failure::baseLibrary);
    EXPECT_TRUE(log.has("catch 'listing failed' in ClearHistoryFolderThread")) << log.text();
    clean(march2nd2017Noon, 30, "HH", Failure::other);
    EXPECT_TRUE(log.has("catch ... in ClearHistoryFolderThread")) << log.text();
    EXPECT_EQ(left(), (std::vector<std::string>{"HH20170101 Table.txt"}));
}
