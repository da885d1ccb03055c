#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/broadcaster.h"
#include "plib/perror.h"

namespace
{
std::vector<std::string> calls;

// Records each card-back notification under its name and runs an action inside the handler.
class Listener : public Observer
{
public:
    explicit Listener(std::string name_, bool attach = true) : Observer(attach), name(std::move(name_)) {}
    void onCardBackChanged() override
    {
        calls.push_back(name);
        if (action)
            action();
    }
    void onTableLookChanged() override { calls.push_back(name + ":look"); }

    std::string name;
    std::function<void()> action;
};

class BroadcasterTest : public testing::Test
{
protected:
    void SetUp() override { calls.clear(); }
};

// Observers at ascending addresses, as the raise walks them.
std::vector<std::unique_ptr<Listener>> listeners(int n)
{
    std::vector<std::unique_ptr<Listener>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::make_unique<Listener>("", false));
    std::sort(out.begin(), out.end());
    for (size_t i = 0; i < out.size(); ++i) {
        out[i]->name = std::to_string(i);
        out[i]->attach();
    }
    return out;
}
}

TEST_F(BroadcasterTest, RaiseWithoutObserversDoesNothingAndEveryAttachedObserverHearsItOnce)
{
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_TRUE(calls.empty());
    auto all = listeners(3);
    all[1]->attach();
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(BroadcasterTest, ObserverLeavingOrGoingInsideAHandlerIsNotCalledAgain)
{
    auto all = listeners(3);
    all[0]->action = [&] {
        all[0]->detach();
        all[2].reset();
    };
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "1"}));
    all[1]->detach();
    all[1]->detach();
}

TEST_F(BroadcasterTest, ObserverAttachedInsideAHandlerHearsOnlyTheNextRaise)
{
    auto all = listeners(1);
    std::unique_ptr<Listener> late;
    all[0]->action = [&] {
        if (!late)
            late = std::make_unique<Listener>("late");
    };
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_EQ(calls, std::vector<std::string>{"0"});
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(BroadcasterTest, NestedRaiseCompletesBeforeTheOuterOneGoesOn)
{
    auto all = listeners(2);
    all[0]->action = [] { Broadcaster::instance().notifyTableLookChanged(); };
    Broadcaster::instance().notifyCardBackChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "0:look", "1:look", "1"}));
}

TEST_F(BroadcasterTest, HandlerErrorStopsTheRaiseAndReachesTheRaiser)
{
    // Process-wide observers of earlier tests may still listen.
    const size_t others = Broadcaster::instance().observerCount();
    auto all = listeners(2);
    all[0]->action = [] { throw PError("stop"); };
    EXPECT_THROW(Broadcaster::instance().notifyCardBackChanged(), PError);
    EXPECT_EQ(calls, std::vector<std::string>{"0"});
    EXPECT_EQ(Broadcaster::instance().observerCount(), others + 2);
}
