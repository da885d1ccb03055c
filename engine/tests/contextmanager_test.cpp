#include "engine/contextmanager.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/director.h"
#include "engine/tests/enginetestutil.h"

namespace
{
using cocos2d::ContextManager;

TEST(ContextManagerTest, DirectorIsCreatedOnceWithItsContextManager)
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    ASSERT_NE(nullptr, director);
    EXPECT_EQ(director, cocos2d::Director::getInstance());
    EXPECT_NE(nullptr, director->getContextManager());
}

TEST(ContextManagerTest, WindowsAreFoundByTheirViewsIds)
{
    auto manager = std::make_shared<ContextManager>();
    TestView mainView(11), tableView(22), replacement(22);
    EXPECT_EQ(0u, manager->windowCount());

    cocos2d::DirectorWindow* main = manager->setMainWindow(&mainView);
    EXPECT_EQ(main, manager->setMainWindow(&tableView)); // the main window stays
    cocos2d::DirectorWindow* table = manager->addWindow(&tableView);
    EXPECT_EQ(table, manager->addWindow(&replacement));
    EXPECT_EQ(&replacement, table->view);

    EXPECT_EQ(2u, manager->windowCount());
    EXPECT_EQ(main, manager->getMainWindow());
    EXPECT_EQ(main, manager->getWindow(11));
    EXPECT_EQ(table, manager->getWindow(22));
    EXPECT_EQ(nullptr, manager->getWindow(0));
    EXPECT_EQ(nullptr, manager->getWindow(33));

    manager->clear();
    EXPECT_EQ(0u, manager->windowCount());
    EXPECT_EQ(nullptr, manager->getWindow(11));
}

TEST(ContextManagerTest, ActivationMakesOneWindowCurrentAndRefusesNesting)
{
    auto manager = std::make_shared<ContextManager>();
    TestView mainView(1), tableView(2);
    cocos2d::DirectorWindow* main = manager->setMainWindow(&mainView);
    manager->addWindow(&tableView);
    EXPECT_EQ(nullptr, manager->getCurrentWindow());
    {
        ContextManager::Activation outer(manager, 1);
        EXPECT_TRUE(outer.activated());
        EXPECT_TRUE(manager->isActive());
        {
            ContextManager::Activation nested(manager, 2);
            EXPECT_FALSE(nested.activated());
            EXPECT_EQ(main, manager->getCurrentWindow());
        }
        EXPECT_EQ(main, manager->getCurrentWindow()); // the refused guard leaves it alone
    }
    EXPECT_FALSE(manager->isActive());
    EXPECT_EQ(nullptr, manager->getCurrentWindow());

    ContextManager::Activation unknown(manager, 9);
    EXPECT_FALSE(unknown.activated());
    EXPECT_EQ(nullptr, manager->getCurrentWindow());
}

TEST(ContextManagerTest, ActivationOutlivingItsManagerDoesNothing)
{
    auto manager = std::make_shared<ContextManager>();
    TestView view(5);
    manager->setMainWindow(&view);
    auto guard = std::make_unique<ContextManager::Activation>(manager, 5);
    EXPECT_TRUE(guard->activated());
    manager.reset();
    guard.reset();
}
}
