#include "platform/core/messageport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/tests/manualclock.h"

namespace platform
{
namespace
{
struct Received
{
    int32_t msgid;
    std::string data;
    bool operator==(const Received&) const = default;
};

// A receiving port under a name of its own, served by a run loop on the test's thread.
class MessagePortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = "test-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void makePort(size_t queueLimit = LocalMessagePort::defaultQueueLimit)
    {
        port = LocalMessagePort::create(
            name, [this](int32_t id, const uint8_t* p, size_t n) { received.push_back({id, std::string(p, p + n)}); },
            [this](int32_t id, const uint8_t* p, size_t n) { discarded.push_back({id, std::string(p, p + n)}); },
            queueLimit);
        ASSERT_TRUE(port);
        loop.addSource(port->runLoopSource(), commonRunLoopModes);
    }
    MessagePortStatus send(RemoteMessagePort& remote, int32_t id, const std::string& text, double timeout = 0)
    {
        return remote.sendRequest(id, text.data(), text.size(), timeout);
    }

    std::string name;
    ManualClock clock;
    RunLoop loop{clock};
    std::vector<Received> received;
    std::vector<Received> discarded;
    // Last, so that it goes first: its end discards into the lists above.
    std::shared_ptr<LocalMessagePort> port;
};

TEST_F(MessagePortTest, NamesAreFoundOnlyWhileTheirPortIsValid)
{
    EXPECT_FALSE(RemoteMessagePort::create(name));
    EXPECT_FALSE(LocalMessagePort::create("", {}));
    makePort();
    EXPECT_FALSE(LocalMessagePort::create(name, {})) << "a name is taken once";
    auto remote = RemoteMessagePort::create(name);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->isValid());
    port->invalidate();
    EXPECT_FALSE(remote->isValid());
    EXPECT_EQ(send(*remote, 1, "x"), messagePortIsInvalid);
    EXPECT_FALSE(RemoteMessagePort::create(name));
    auto again = LocalMessagePort::create(name, {});
    ASSERT_TRUE(again) << "an invalidated port frees its name";
    EXPECT_FALSE(remote->isValid()) << "an old remote does not reach the new port";
}

TEST_F(MessagePortTest, MessagesArriveInSendOrderWithTheirIdAndBytes)
{
    makePort();
    auto remote = RemoteMessagePort::create(name, clock);
    ASSERT_TRUE(remote);
    const std::vector<Received> sent = {{0x4D61696E, "first"}, {7, ""}, {-1, std::string("a\0b", 3)}};
    for (const Received& message : sent)
        EXPECT_EQ(send(*remote, message.msgid, message.data), messagePortSuccess);
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 0, true), RunLoop::RunResult::handledSource);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(send(*remote, 1, std::string(LocalMessagePort::maxMessageSize + 1, 'x')), messagePortTransportError);
    EXPECT_EQ(send(*remote, 1, std::string(LocalMessagePort::maxMessageSize, 'x')), messagePortSuccess);
}

TEST_F(MessagePortTest, ASenderFromAnotherThreadWakesTheReceivingLoop)
{
    makePort();
    auto remote = RemoteMessagePort::create(name);
    std::thread sender([&] { send(*remote, 3, "hello"); });
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 1e12, true), RunLoop::RunResult::handledSource);
    sender.join();
    EXPECT_EQ(received, (std::vector<Received>{{3, "hello"}}));
}

TEST_F(MessagePortTest, AFullQueueMakesTheSenderWaitUntilRoomOrItsTimeOut)
{
    makePort(2);
    auto remote = RemoteMessagePort::create(name, clock);
    EXPECT_EQ(send(*remote, 1, "a"), messagePortSuccess);
    EXPECT_EQ(send(*remote, 2, "b"), messagePortSuccess);
    EXPECT_EQ(send(*remote, 3, "c", 0), messagePortSendTimeout);

    std::atomic<bool> done{false};
    std::atomic<int> timedOut{1};
    std::thread late([&] {
        timedOut = send(*remote, 3, "c", 10.0);
        done = true;
    });
    // Read once for the deadline, then once per turn of the wait.
    clock.awaitReads(3);
    clock.advanceMs(9999);
    clock.awaitReads(4);
    EXPECT_FALSE(done);
    clock.advanceMs(1);
    late.join();
    EXPECT_EQ(timedOut, messagePortSendTimeout);

    std::atomic<int> served{1};
    std::thread waiting([&] { served = send(*remote, 4, "d", 10.0); });
    loop.runInMode(defaultRunLoopMode, 0, false);
    waiting.join();
    EXPECT_EQ(served, messagePortSuccess);
    loop.runInMode(defaultRunLoopMode, 0, false);
    EXPECT_EQ(received, (std::vector<Received>{{1, "a"}, {2, "b"}, {4, "d"}}));
}

TEST_F(MessagePortTest, InvalidatingDiscardsTheQueueAndFailsAWaitingSender)
{
    makePort(1);
    auto remote = RemoteMessagePort::create(name, clock);
    EXPECT_EQ(send(*remote, 1, "kept"), messagePortSuccess);
    std::atomic<int> status{0};
    std::thread waiting([&] { status = send(*remote, 2, "blocked", 10.0); });
    clock.awaitReads(3);
    port->invalidate();
    waiting.join();
    EXPECT_EQ(status, messagePortBecameInvalid);
    EXPECT_EQ(discarded, (std::vector<Received>{{1, "kept"}}));
    EXPECT_EQ(loop.runInMode(defaultRunLoopMode, 0, false), RunLoop::RunResult::finished);
    EXPECT_TRUE(received.empty());
}
}
}
