#include <string>
#include <utility>
#include <vector>

#include "gui/blocklist.h"
#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
class BlockListTest : public AppModuleTest
{
protected:
    void TearDown() override
    {
        blockedImageSet().clear();
        AppModuleTest::TearDown();
    }

    static std::vector<std::string> names(const BlockList& list)
    {
        std::vector<std::string> out;
        for (const PString& name : list.getEntries())
            out.push_back(name.c_str());
        return out;
    }
};

class ImageEvents : public Observer
{
public:
    void onAppEvent76(uint32_t id, bool blocked) override { events.emplace_back(id, blocked); }
    std::vector<std::pair<uint32_t, bool>> events;
};
}

TEST_F(BlockListTest, OwnNameIsAddedButNeverCounts)
{
    module->setAuthUserName("me", nullptr);
    BlockList& chat = module->getChatBlockList();
    chat.add("me");
    chat.add("other");
    chat.add("other");
    chat.add("");
    EXPECT_EQ(names(chat), (std::vector<std::string>{"me", "other"}));
    EXPECT_FALSE(chat.contains("me"));
    EXPECT_TRUE(chat.contains("other"));
    EXPECT_FALSE(chat.contains("Other"));
    EXPECT_FALSE(chat.contains(""));
    chat.add("third");
    chat.remove("other");
    EXPECT_EQ(names(chat), (std::vector<std::string>{"me", "third"}));
}

TEST_F(BlockListTest, LoadStopsAtTheFirstGapAndTheNextSaveCloses)
{
    start("[Block]\nChat0=alice\nChat2=carol\nChatBubble0=bob\nChatBubble1=\nChatBubble2=dave\n"
          "Img0=5\nImg1=x1F\nImg2=0\nImg3=9\n");
    module->loadBlockedImages();
    EXPECT_EQ(names(module->getChatBlockList()), std::vector<std::string>{"alice"});
    EXPECT_EQ(names(module->getChatBubbleBlockList()), std::vector<std::string>{"bob"});
    EXPECT_EQ(blockedImageSet(), (std::set<uint32_t>{5, 31}));

    module->storeBlockedImages();
    const std::string file = userIniFile();
    EXPECT_NE(file.find("Chat0=alice\n"), std::string::npos);
    EXPECT_NE(file.find("ChatBubble0=bob\n"), std::string::npos);
    EXPECT_NE(file.find("Img0=5\nImg1=31\n"), std::string::npos);
    EXPECT_EQ(file.find("carol"), std::string::npos);
    EXPECT_EQ(file.find("dave"), std::string::npos);
    EXPECT_EQ(file.find("Img2"), std::string::npos);
}

TEST_F(BlockListTest, ImageIdsRoundTripInAscendingOrderAboveTwoToThe31)
{
    start();
    toggleBlockedImage(4000000000u);
    toggleBlockedImage(7);
    module->storeBlockedImages();
    EXPECT_NE(userIniFile().find("Img0=7\nImg1=4000000000\n"), std::string::npos);
    blockedImageSet().clear();
    module->loadBlockedImages();
    EXPECT_EQ(blockedImageSet(), (std::set<uint32_t>{7, 4000000000u}));
}

TEST_F(BlockListTest, ToggleRaisesTheEventEachTime)
{
    ImageEvents events;
    toggleBlockedImage(0);
    toggleBlockedImage(12);
    EXPECT_TRUE(isBlockedImage(12));
    toggleBlockedImage(12);
    EXPECT_FALSE(isBlockedImage(12));
    EXPECT_TRUE(blockedImageSet().empty());
    EXPECT_EQ(events.events, (std::vector<std::pair<uint32_t, bool>>{{12, true}, {12, false}}));
}
