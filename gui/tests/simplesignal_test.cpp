#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/commsimpleenginemac.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/tests/manualclock.h"
#include "plib/perror.h"

namespace
{
int messagesAlive = 0;

class CountedMessage : public HtmlSignalMessage
{
public:
    explicit CountedMessage(int32_t id_) : HtmlSignalMessage(id_) { ++messagesAlive; }
    ~CountedMessage() override { --messagesAlive; }
};

class Recorder : public SimpleSignal
{
public:
    const char* className() const override { return "Recorder"; }
    bool ProcessSignal(int32_t id, void*) override
    {
        if (id < 0)
            throw PError("refused");
        seen.push_back("signal " + std::to_string(id));
        return true;
    }
    bool ProcessMessage(HtmlSignalMessage* msg) override
    {
        seen.push_back("message " + std::to_string(msg->id));
        return true;
    }
    bool ProcessTimerSignal(Timer* timer) override
    {
        seen.push_back("timer " + std::to_string(timer->timerId()));
        return keepTimers;
    }

    std::vector<std::string> seen;
    bool keepTimers = true;
};

class SimpleSignalTest : public testing::Test
{
protected:
    void SetUp() override { platform::setMainClock(&clock); }
    void TearDown() override
    {
        htmltest::pumpMainLoop();
        platform::setMainClock(nullptr);
    }

    platform::ManualClock clock;
    _CommSimpleEngineMac engine;
};
}

TEST_F(SimpleSignalTest, SignalsArriveInPostingOrderAndNeverInsideThePost)
{
    Recorder receiver;
    EXPECT_TRUE(receiver.postSignal(1, nullptr));
    HtmlSignalMessage* msg = new CountedMessage(7);
    receiver.postMessage(&msg);
    EXPECT_EQ(msg, nullptr);
    EXPECT_TRUE(receiver.postSignal(2, nullptr));
    EXPECT_TRUE(receiver.seen.empty());
    htmltest::pumpMainLoop();
    EXPECT_EQ(receiver.seen, (std::vector<std::string>{"signal 1", "message 7", "signal 2"}));
    EXPECT_EQ(messagesAlive, 0);
}

TEST_F(SimpleSignalTest, ReceiverGoneBeforeDeliveryGetsNothingAndItsMessagesAreFreedOnce)
{
    auto receiver = std::make_unique<Recorder>();
    for (int i = 0; i < 5; ++i)
        receiver->postSignal(i, nullptr);
    HtmlSignalMessage* msg = new CountedMessage(9);
    receiver->postMessage(&msg);
    Recorder* address = receiver.get();
    receiver.reset();
    EXPECT_EQ(messagesAlive, 1);
    htmltest::pumpMainLoop();
    EXPECT_EQ(messagesAlive, 0);
    EXPECT_FALSE(engine.isRegistered(address));
}

TEST_F(SimpleSignalTest, DetachedReceiverQueuesNothingAndKeepsTheCallersMessage)
{
    Recorder receiver;
    receiver.postSignal(1, nullptr);
    receiver.detach();
    EXPECT_FALSE(receiver.postSignal(2, nullptr));
    HtmlSignalMessage* msg = new CountedMessage(3);
    receiver.postMessage(&msg);
    ASSERT_NE(msg, nullptr);
    delete msg;
    htmltest::pumpMainLoop();
    EXPECT_TRUE(receiver.seen.empty());
}

TEST_F(SimpleSignalTest, TimerFiresOnTheRunLoopAsTheClockMoves)
{
    Recorder receiver;
    Timer* timer = new Timer(&receiver, 4);
    ASSERT_TRUE(receiver.setTimer(timer, 100));
    EXPECT_TRUE(receiver.isTimerActive(timer));
    htmltest::pumpMainLoop();
    EXPECT_TRUE(receiver.seen.empty());
    clock.advanceMs(100);
    htmltest::pumpMainLoop();
    EXPECT_EQ(receiver.seen, std::vector<std::string>{"timer 4"});
    clock.advanceMs(100);
    htmltest::pumpMainLoop();
    EXPECT_EQ(receiver.seen.size(), 2u);
    EXPECT_TRUE(receiver.killTimer(timer));
    EXPECT_FALSE(receiver.killTimer(timer));
    clock.advanceMs(300);
    htmltest::pumpMainLoop();
    EXPECT_EQ(receiver.seen.size(), 2u);
    delete timer;
}

TEST_F(SimpleSignalTest, TimerWhoseSignalIsNotHandledFiresOnceAndIsDeleted)
{
    Recorder receiver;
    receiver.keepTimers = false;
    Timer* timer = new Timer(&receiver, 5);
    receiver.setTimer(timer, 50);
    clock.advanceMs(50);
    htmltest::pumpMainLoop();
    EXPECT_EQ(receiver.seen, std::vector<std::string>{"timer 5"});
    EXPECT_FALSE(Timer::isAlive(timer));
}

TEST_F(SimpleSignalTest, TimerDeletedWhileItsSignalIsQueuedIsNotDelivered)
{
    Recorder receiver;
    Timer* timer = new Timer(&receiver, 6);
    timer->fire();
    delete timer;
    htmltest::pumpMainLoop();
    EXPECT_TRUE(receiver.seen.empty());
}

TEST_F(SimpleSignalTest, TimerOwnershipIsChecked)
{
    Recorder owner;
    Recorder other;
    Timer timer(&owner, 1);
    EXPECT_THROW(other.setTimer(&timer, 10), PAssert);
    EXPECT_THROW(other.setTimer(nullptr, 10), PAssert);
    EXPECT_FALSE(other.killTimer(&timer));
    EXPECT_FALSE(other.restartTimer(&timer, 10));
    EXPECT_FALSE(owner.restartTimer(&timer, 10));
    EXPECT_FALSE(owner.isTimerActive(&timer));
}

TEST_F(SimpleSignalTest, ReceiverGoneTurnsItsTimersOwnerIntoTheNullSignal)
{
    auto receiver = std::make_unique<Recorder>();
    Timer timer(receiver.get(), 2);
    receiver.reset();
    EXPECT_EQ(timer.owner(), nullSignal());
    timer.fire();
}

TEST_F(SimpleSignalTest, HandlerErrorIsLoggedWithTheReceiversNameAndDeliveryGoesOn)
{
    htmltest::LogCapture log;
    Recorder receiver;
    receiver.postSignal(-5, nullptr);
    receiver.postSignal(8, nullptr);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(log.has("catch 'refused' in Recorder::ProcessSignal() - ( -5, 0 )"));
    EXPECT_EQ(receiver.seen, std::vector<std::string>{"signal 8"});
}

TEST_F(SimpleSignalTest, AsyncDeleteMessageDeletesWhatItCarriesOnceProcessed)
{
    Recorder receiver;
    bool deleted = false;
    struct Carried
    {
        bool* flag;
        ~Carried() { *flag = true; }
    };
    HtmlSignalMessage* msg = new AsyncDeleteSignalMessage(new Carried{&deleted});
    receiver.postMessage(&msg);
    EXPECT_FALSE(deleted);
    htmltest::pumpMainLoop();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(receiver.seen, std::vector<std::string>{"message 4194305"});
}

TEST(SimpleSignalEngineless, ReceiverCannotAttachWithoutAnEngine)
{
    EXPECT_THROW(Recorder(), PAssert);
}
