#include "engine/weakreferencable.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
class Target : public cocos2d::WeakReferencable
{
public:
    int value = 5;
};

// Looks at a holder of itself while its own destructor runs.
class Derived : public Target
{
public:
    explicit Derived(bool& aliveInDestructor_) : aliveInDestructor(aliveInDestructor_) {}
    ~Derived() { aliveInDestructor = WeakPtr<Target>(this).isAlive(); }

private:
    bool& aliveInDestructor;
};

TEST(WeakReferencable, AHolderSeesItsTargetUntilTheTargetIsDestroyed)
{
    auto target = std::make_unique<Target>();
    WeakPtr<Target> holder(target.get());
    ASSERT_TRUE(holder.isAlive());
    EXPECT_EQ(holder->value, 5);
    EXPECT_EQ(holder.get(), target.get());
    target.reset();
    EXPECT_FALSE(holder.isAlive());
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_THROW(*holder, PAssert);
}

TEST(WeakReferencable, AHolderCopiedAfterTheTargetDiedSeesItGone)
{
    auto target = std::make_unique<Target>();
    WeakPtr<Target> holder(target.get());
    target.reset();
    WeakPtr<Target> copy = holder;
    EXPECT_FALSE(copy.isAlive());
}

TEST(WeakReferencable, AnEmptyHolderIsGoneAndItsDereferenceIsAnAssertion)
{
    WeakPtr<Target> empty;
    EXPECT_FALSE(empty.isAlive());
    EXPECT_THROW(empty->value, PAssert);
}

TEST(WeakReferencable, TheCellOutlivesItsObjectOnlyWhileAHolderKeepsIt)
{
    std::weak_ptr<cocos2d::WeakReferencable::Cell> watch;
    {
        Target alone;
        watch = alone.weakCell();
        EXPECT_EQ(watch.use_count(), 1);
    }
    EXPECT_TRUE(watch.expired());

    auto target = std::make_unique<Target>();
    watch = target->weakCell();
    WeakPtr<Target> holder(target.get());
    EXPECT_EQ(watch.use_count(), 2);
    target.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->self, nullptr);
    holder.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(WeakReferencable, AHolderTestedInADerivedDestructorStillSeesTheTarget)
{
    bool aliveInDestructor = false;
    { Derived derived(aliveInDestructor); }
    EXPECT_TRUE(aliveInDestructor);
}

TEST(WeakReferencable, TwoObjectsNeverShareACell)
{
    auto first = std::make_unique<Target>();
    auto second = std::make_unique<Target>();
    EXPECT_NE(first->weakCell(), second->weakCell());
    WeakPtr<Target> holder(second.get());
    first.reset();
    EXPECT_TRUE(holder.isAlive());
}

TEST(WeakReferencable, ReTargetingAHolderDropsTheOldShare)
{
    auto first = std::make_unique<Target>();
    auto second = std::make_unique<Target>();
    WeakPtr<Target> holder(first.get());
    holder.reset(second.get());
    EXPECT_EQ(first->weakCell().use_count(), 1);
    EXPECT_EQ(holder.get(), second.get());
    second.reset();
    EXPECT_FALSE(holder.isAlive());
    EXPECT_TRUE(WeakPtr<Target>(first.get()).isAlive());
}
}
