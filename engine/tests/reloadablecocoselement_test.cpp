#include "engine/reloadablecocoselement.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/contextmanager.h"
#include "engine/director.h"
#include "engine/fileutils.h"
#include "engine/tests/enginetestutil.h"

namespace
{
using cocos2d::ContextManager;
using cocos2d::Size;

// What one element saw when a pass called it.
struct Visit
{
    std::string element;
    std::string operation;
    std::string context;
    Size viewSize;

    bool operator==(const Visit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Visit& v)
{
    return out << v.element << "." << v.operation << " in '" << v.context << "' at " << v.viewSize.width << "x"
               << v.viewSize.height;
}

class TestElement : public ReloadableCocosElement
{
public:
    TestElement(std::string name_, std::vector<Visit>& visits_, const TestView* view_)
        : name(std::move(name_)), visits(visits_), view(view_)
    {
    }

    void prepareReload() override { _record("prepareReload"); }
    void reload() override
    {
        _record("reload");
        if (throwOnReload)
            throw std::runtime_error("reload failed");
    }

    bool throwOnReload = false;

private:
    void _record(const char* operation)
    {
        visits.push_back({name, operation, currentFileUtilsContext(), view ? view->designSize() : Size{}});
    }

    std::string name;
    std::vector<Visit>& visits;
    const TestView* view;
};

// The director's main window shows view, current for the whole test; the default file context is
// current at the start and the end.
class ReloadableCocosElementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        manager()->clear();
        manager()->setMainWindow(&view);
        view.setDesignSize(1024, 768, 2);
        activation = std::make_unique<ContextManager::Activation>(manager(), view.getWindowId());
        ASSERT_TRUE(activation->activated());
    }

    void TearDown() override
    {
        activation.reset();
        manager()->clear();
        selectFileUtilsContext("");
    }

    static const std::shared_ptr<ContextManager>& manager()
    {
        return cocos2d::Director::getInstance()->getContextManager();
    }

    // An element made under the given context while the view shows the given size.
    std::unique_ptr<TestElement> makeElement(const char* name, const char* context, Size size)
    {
        selectFileUtilsContext(context);
        view.setDesignSize(size.width, size.height, 2);
        auto element = std::make_unique<TestElement>(name, visits, &view);
        selectFileUtilsContext("");
        return element;
    }

    TestView view{7};
    std::unique_ptr<ContextManager::Activation> activation;
    std::vector<Visit> visits;
};

TEST_F(ReloadableCocosElementTest, ConstructionRecordsTheContextAndTheViewsDesignSize)
{
    const auto element = makeElement("deck", "cards_loader/classic", {1000, 500});
    EXPECT_EQ("cards_loader/classic", element->contextName());
    EXPECT_EQ((Size{1000, 500}), element->designSize());
}

TEST_F(ReloadableCocosElementTest, ConstructionWithoutCurrentViewRecordsAnEmptySize)
{
    activation.reset();
    const TestElement noWindow("a", visits, nullptr);
    EXPECT_EQ((Size{0, 0}), noWindow.designSize());

    ContextManager::Activation again(manager(), view.getWindowId());
    manager()->getCurrentWindow()->view = nullptr;
    const TestElement noView("b", visits, nullptr);
    EXPECT_EQ((Size{0, 0}), noView.designSize());
}

TEST_F(ReloadableCocosElementTest, PassRestoresEachElementsConditionsInRegistrationOrder)
{
    const auto face = makeElement("face", "table_theme", {1000, 500});
    const auto deck = makeElement("deck", "cards_loader/classic", {800, 600});
    selectFileUtilsContext("elsewhere");

    ReloadableCocosElement::reloadAll();

    const std::vector<Visit> expected = {
        {"face", "reload", "table_theme", {1000, 500}},
        {"deck", "reload", "cards_loader/classic", {800, 600}},
    };
    EXPECT_EQ(expected, visits);
    EXPECT_EQ("elsewhere", currentFileUtilsContext());
    EXPECT_EQ(static_cast<int>(cocos2d::ResolutionPolicy::FIT_AND_EXPAND), view.resolutionPolicy());
}

TEST_F(ReloadableCocosElementTest, PreparePassCallsPrepareReload)
{
    const auto deck = makeElement("deck", "cards", {800, 600});
    ReloadableCocosElement::prepareReloadAll();
    EXPECT_EQ((std::vector<Visit>{{"deck", "prepareReload", "cards", {800, 600}}}), visits);
}

TEST_F(ReloadableCocosElementTest, PassOverAnEmptyRegistryCallsNothing)
{
    selectFileUtilsContext("kept");
    const int calls = view.setCalls;
    ReloadableCocosElement::reloadAll();
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(calls, view.setCalls);
    EXPECT_EQ("kept", currentFileUtilsContext());
}

TEST_F(ReloadableCocosElementTest, ElementWithEmptySizeLeavesTheViewSizeButIsCalled)
{
    activation.reset();
    const TestElement sizeless("sizeless", visits, &view);
    activation = std::make_unique<ContextManager::Activation>(manager(), view.getWindowId());
    view.setDesignSize(640, 480, 2);

    ReloadableCocosElement::reloadAll();

    EXPECT_EQ((std::vector<Visit>{{"sizeless", "reload", "", {640, 480}}}), visits);
}

TEST_F(ReloadableCocosElementTest, MovedToBackTwiceIsVisitedOnceAndLast)
{
    const auto a = makeElement("a", "", {100, 100});
    const auto b = makeElement("b", "", {200, 200});
    const auto c = makeElement("c", "", {300, 300});
    ReloadableCocosElement::moveToBack(a.get());
    ReloadableCocosElement::moveToBack(a.get());

    ReloadableCocosElement::reloadAll();

    std::vector<std::string> order;
    for (const Visit& v : visits)
        order.push_back(v.element);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), order);
}

TEST_F(ReloadableCocosElementTest, DestroyedElementIsNotCalled)
{
    auto a = makeElement("a", "", {100, 100});
    const auto b = makeElement("b", "", {200, 200});
    a.reset();
    ReloadableCocosElement::reloadAll();
    ASSERT_EQ(1u, visits.size());
    EXPECT_EQ("b", visits[0].element);
}

TEST_F(ReloadableCocosElementTest, FailingElementEndsThePassAndTheContextIsRestored)
{
    const auto a = makeElement("a", "ctx_a", {100, 100});
    const auto b = makeElement("b", "ctx_b", {200, 200});
    a->throwOnReload = true;
    selectFileUtilsContext("before");

    EXPECT_THROW(ReloadableCocosElement::reloadAll(), std::runtime_error);

    ASSERT_EQ(1u, visits.size());
    EXPECT_EQ("a", visits[0].element);
    EXPECT_EQ("before", currentFileUtilsContext());
}

TEST_F(ReloadableCocosElementTest, PassWithoutCurrentWindowStillCallsEveryElement)
{
    const auto a = makeElement("a", "ctx_a", {100, 100});
    activation.reset();
    const int calls = view.setCalls;

    ReloadableCocosElement::reloadAll();

    ASSERT_EQ(1u, visits.size());
    EXPECT_EQ("ctx_a", visits[0].context);
    EXPECT_EQ(calls, view.setCalls);
}
}
