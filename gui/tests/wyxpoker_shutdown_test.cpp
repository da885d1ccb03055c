#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gui/table.h"
#include "gui/tableframe.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

namespace
{
// A messaging thread that does not stop when the routing table shuts down: it ends only when the
// test lets it go.
class BusyThreadManager : public CommThreadManager
{
public:
    explicit BusyThreadManager(CommRoutingTable& table) : CommThreadManager(table, 0), thread([this] { work(); }) {}
    ~BusyThreadManager() override
    {
        release();
        thread.join();
    }
    void forceDisconnect(_CommPhysicalConnection&) override {}
    bool isTerminated() override { return finished; }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        wake.notify_all();
    }

private:
    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return released; });
        finished = true;
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<bool> finished{false};
    std::thread thread;
};

class ShutdownTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        TableAddress address;
        address.serverObject = "table.1";
        ASSERT_NE(module->createTable(address, 0, ObjectCreateReason{}, 1, 1, 2, tableTypeOrdinary, true), nullptr);
    }
};
}

TEST_F(ShutdownTest, LoggedOutShutDownClosesEverythingAndWritesNoSessionBlock)
{
    module->setAuthUserName("alice", "");
    EXPECT_EQ(module->shutdown(), 0);
    htmltest::pumpMainLoop();
    EXPECT_EQ(LayoutManager::windowCount(), 0u);
    EXPECT_EQ(module->findTable(1, tableTypeOrdinary), nullptr);
    EXPECT_EQ(AppModule::instance().getDialogEngine(), nullptr);
    EXPECT_STREQ(module->getUserIniString("User", "File", "").c_str(), "");
}

TEST_F(ShutdownTest, LoggedInShutDownWritesTheSessionBlock)
{
    module->setAuthUserName("alice", "");
    module->setUserFlags(0x1234);
    module->confirmAuth(nullptr, 1, false);
    ASSERT_GT(module->getAuthLevel(), 0);
    EXPECT_EQ(module->shutdown(), 0);
    CommMsgBody block;
    ASSERT_TRUE(module->readUserProfileBlock("User", "File", block));
    CommMsgParser parser(block);
    const uint8_t* sealed = nullptr;
    size_t sealedSize = 0;
    uint32_t logInFlags = 0;
    int64_t userFlags = 0;
    parser._parseVarBlock(sealed, sealedSize).parseUINT32(logInFlags).parseINT64(userFlags);
    EXPECT_GT(sealedSize, 0u);
    EXPECT_EQ(userFlags, 0x1234);
}

TEST_F(ShutdownTest, MessagingThreadsBusyPastFiveSecondsEndTheProcess)
{
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            // Made in the child only; the process ends before anything would join it.
            auto* busy = new BusyThreadManager(module->getRoutingTable());
            module->shutdown();
            busy->release();
        },
        testing::ExitedWithCode(58), "");
    EXPECT_TRUE(log.has("routingTable.waitUntilTerminated() timeout, exiting process..."));
}
