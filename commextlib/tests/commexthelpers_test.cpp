#include "commextlib/commexthelpers.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/bundle.h"

namespace
{
// The part of a lobby filter item that the helper reads, after a label as the real items have.
struct Item
{
    const char* label;
    GameFilterMask mask;
};

const GameFilterMask full = ~GAME_FILTER_NONE;
const GameFilterMask a(0x1, 0x0, 0x10);
const GameFilterMask b(0x0, 0x200, 0x0);

TEST(BuildGameFilterMask, JoinsItemsThatSelectSomethingButNotEverything)
{
    struct Row
    {
        const char* name;
        std::vector<Item> items;
        GameFilterMask extra;
        GameFilterMask expected;
    };
    GameFilterMask aAndB = a;
    aAndB |= b;
    const Row rows[] = {
        {"no items, empty extra", {}, GAME_FILTER_NONE, GAME_FILTER_NONE},
        {"full and empty items add nothing", {{"A", a}, {"sep", full}, {"none", GAME_FILTER_NONE}, {"B", b}},
         GAME_FILTER_NONE, aAndB},
        {"only full items", {{"sep", full}, {"sep", full}}, GAME_FILTER_NONE, GAME_FILTER_NONE},
        {"a full extra mask makes the result full", {{"A", a}}, full, full},
        {"extra joins the items", {{"A", a}}, b, aAndB},
    };
    for (const Row& row : rows)
        EXPECT_EQ(buildGameFilterMask(row.items.data(), row.items.size(), row.extra), row.expected) << row.name;
}

class ResourceFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = getenv(platform::resourcePathVariable))
            saved = old;
        hadValue = getenv(platform::resourcePathVariable) != nullptr;
    }
    void TearDown() override
    {
        if (hadValue)
            setenv(platform::resourcePathVariable, saved.c_str(), 1);
        else
            unsetenv(platform::resourcePathVariable);
    }

    std::string saved;
    bool hadValue = false;
};

TEST_F(ResourceFolder, PathIsTheFolderASlashAndTheNameUnchanged)
{
    setenv(platform::resourcePathVariable, "/opt/res", 1);
    struct Row
    {
        const char* name;
        const char* expected;
    };
    const Row rows[] = {
        {"file.txt", "/opt/res/file.txt"},
        {"", "/opt/res/"},
        {"../Frameworks/aux.bin", "/opt/res/../Frameworks/aux.bin"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(bundleResourceFilePath(PString(row.name)).c_str(), row.expected) << row.name;
}

TEST_F(ResourceFolder, WithoutTheEnvironmentValueTheInstalledFolderBesideTheProgramIsUsed)
{
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value)
            setenv(platform::resourcePathVariable, value, 1);
        else
            unsetenv(platform::resourcePathVariable);
        const std::string folder = platform::mainBundleResourcePath();
        const std::string suffix = std::string("/") + platform::installedResourceFolder;
        ASSERT_GT(folder.size(), suffix.size());
        EXPECT_EQ(folder.substr(folder.size() - suffix.size()), suffix);
        EXPECT_EQ(bundleResourceFilePath(PString("x")).c_str(), folder + "/x");
    }
}

TEST(ExpressLobbyElementPrefix, KnownKindsHaveTheirPrefixOthersNone)
{
    EXPECT_STREQ(expressLobbyElementPrefix(1), "express-lobby-sitgo-");
    EXPECT_STREQ(expressLobbyElementPrefix(2), "express-lobby-sitko-");
    EXPECT_STREQ(expressLobbyElementPrefix(3), "express-lobby-zuv-sitgo-");
    for (int32_t kind : {0, 4, -1, INT32_MIN})
        EXPECT_EQ(expressLobbyElementPrefix(kind), nullptr) << kind;
}
} // namespace
