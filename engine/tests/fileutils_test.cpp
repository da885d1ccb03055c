#include "engine/fileutils.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using cocos2d::FileUtils;

// Each test starts and ends in the default context.
class FileContextTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ("", currentFileUtilsContext()); }
    void TearDown() override { selectFileUtilsContext(""); }
};

TEST_F(FileContextTest, EachContextKeepsItsOwnInstance)
{
    FileUtils* defaultInstance = FileUtils::getInstance();
    EXPECT_EQ(defaultInstance, FileUtils::getInstance());

    selectFileUtilsContext("cards_loader/classic");
    EXPECT_EQ("cards_loader/classic", currentFileUtilsContext());
    FileUtils* cards = FileUtils::getInstance();
    EXPECT_NE(defaultInstance, cards);

    selectFileUtilsContext("");
    EXPECT_EQ(defaultInstance, FileUtils::getInstance());
    selectFileUtilsContext("cards_loader/classic");
    EXPECT_EQ(cards, FileUtils::getInstance());
}

TEST_F(FileContextTest, SwitchToTheCurrentNameKeepsTheInstance)
{
    FileUtils* instance = FileUtils::getInstance();
    selectFileUtilsContext("");
    EXPECT_EQ(instance, FileUtils::getInstance());
}

TEST_F(FileContextTest, NameReferenceFollowsTheSwitches)
{
    const std::string& name = currentFileUtilsContext();
    selectFileUtilsContext("chip_loader/red");
    EXPECT_EQ("chip_loader/red", name);
    selectFileUtilsContext("");
    EXPECT_EQ("", name);
}
}
