#include "gui/analyticsmanager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/tests/analyticstestutil.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
// Writes down each event it receives, with its arguments, into a shared list.
class RecordingHandler : public AnalyticsHandler
{
public:
    RecordingHandler(std::vector<std::string>& calls_, std::string name_) : calls(calls_), name(std::move(name_)) {}

    void onLoginDialogShown() override { add("login"); }
    void onBouncedEmailDialogShown() override { add("bounced"); }
    void trackPerformanceEvent(const char* c, const char* a, int32_t v, const char* l) override
    {
        add("perf " + text(c) + " " + text(a) + " " + std::to_string(v) + " " + text(l));
    }
    void trackEvent(const char* n, const char* a) override { add("hosted " + text(n) + " " + text(a)); }
    void onSelectorLabelsLaidOut(const uint16_t* id, bool hidden) override
    {
        add("selector " + std::to_string(id ? id[0] : 0) + " " + std::to_string(hidden));
    }
    void onAppBarLaidOut(int32_t count) override { add("appbar " + std::to_string(count)); }
    void onOptionsApplied(const char* c, const char* l) override { add("applied " + text(c) + " " + text(l)); }
    void onOptionsConfirmed(const char* c, const char* l) override { add("confirmed " + text(c) + " " + text(l)); }
    void onTournamentUnregisteredNoticeClosed(bool ok, bool again) override
    {
        add("unregistered " + std::to_string(ok) + std::to_string(again));
    }
    void onPasswordRulesNoticeClosed(bool ok) override { add("rules " + std::to_string(ok)); }
    void onSitAndGoReRegister(bool pm, bool ko) override { add("reregister " + std::to_string(pm) + std::to_string(ko)); }
    void onAccountCreationTime(uint32_t ms) override { add("creation " + std::to_string(ms)); }
    void onPreActionButtonClicks(const char* g, const char* b, int64_t count) override
    {
        add("preaction " + text(g) + " " + text(b) + " " + std::to_string(count));
    }

private:
    static std::string text(const char* t) { return t ? t : "(null)"; }
    void add(const std::string& call) { calls.push_back(name + ": " + call); }

    std::vector<std::string>& calls;
    const std::string name;
};

struct Forwarder
{
    const char* call;
    std::function<void(AnalyticsManager&)> raise;
    bool ensuresConnection;
};

const uint16_t selectorId[] = {'x', 0};

const Forwarder forwarders[] = {
    {"login", [](AnalyticsManager& m) { m.onLoginDialogShown(); }, false},
    {"bounced", [](AnalyticsManager& m) { m.onBouncedEmailDialogShown(); }, false},
    {"perf ResponseTime TournReg 12 (null)",
     [](AnalyticsManager& m) { m.trackPerformanceEvent("ResponseTime", "TournReg", 12, nullptr); }, false},
    {"hosted WC2 NSF_Tournament", [](AnalyticsManager& m) { m.trackEvent("WC2", "NSF_Tournament"); }, false},
    {"selector 120 1", [](AnalyticsManager& m) { m.onSelectorLabelsLaidOut(selectorId, true); }, false},
    {"appbar 3", [](AnalyticsManager& m) { m.onAppBarLaidOut(3); }, false},
    {"applied c l", [](AnalyticsManager& m) { m.onOptionsApplied("c", "l"); }, true},
    {"confirmed c l", [](AnalyticsManager& m) { m.onOptionsConfirmed("c", "l"); }, true},
    {"unregistered 10", [](AnalyticsManager& m) { m.onTournamentUnregisteredNoticeClosed(true, false); }, true},
    {"rules 0", [](AnalyticsManager& m) { m.onPasswordRulesNoticeClosed(false); }, true},
    {"reregister 01", [](AnalyticsManager& m) { m.onSitAndGoReRegister(false, true); }, true},
    {"creation 77", [](AnalyticsManager& m) { m.onAccountCreationTime(77); }, true},
    {"preaction g b 1", [](AnalyticsManager& m) { m.onPreActionButtonClicks("g", "b", 1); }, true},
};
} // namespace

TEST(AnalyticsManagerWithoutModule, AlwaysReportedEventsNeedTheApplicationModuleTheOthersAreLost)
{
    ASSERT_EQ(AppModule::instanceOrNull(), nullptr);
    for (const Forwarder& row : forwarders) {
        SCOPED_TRACE(row.call);
        if (row.ensuresConnection)
            EXPECT_THROW(row.raise(AnalyticsManager::instance()), PAssert);
        else
            EXPECT_NO_THROW(row.raise(AnalyticsManager::instance()));
    }
}

class AnalyticsManagerTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module->readUserIni();
        endpoint = std::make_unique<AnalyticsEndpoint>(*module);
    }
    void TearDown() override
    {
        endpoint.reset();
        AppModuleTest::TearDown();
    }

    AnalyticsManager& manager() { return AnalyticsManager::instance(); }

    std::vector<std::string> calls;
    std::unique_ptr<AnalyticsEndpoint> endpoint;
};

TEST_F(AnalyticsManagerTest, EachForwarderHandsItsArgumentsUnchangedAndOnlyTheAlwaysReportedOnesCreateTheConnection)
{
    RecordingHandler handler(calls, "h");
    handler.subscribe();
    for (const Forwarder& row : forwarders) {
        SCOPED_TRACE(row.call);
        calls.clear();
        const bool existed = module->getAnalyticsConnection() != nullptr;
        row.raise(manager());
        EXPECT_EQ(calls, std::vector<std::string>{std::string("h: ") + row.call});
        if (!existed) {
            EXPECT_EQ(module->getAnalyticsConnection() != nullptr, row.ensuresConnection);
        }
    }
    handler.unsubscribe();
}

TEST_F(AnalyticsManagerTest, AnAlwaysReportedEventReachesTheConnectionItCreated)
{
    manager().onPasswordRulesNoticeClosed(true);
    GoogleAnalyticsConnection* connection = module->getAnalyticsConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(manager().isSubscribed(*connection));
    EXPECT_EQ(connection->queuedEvents(), 2u) << "one event for ids 1 and 2";
    ASSERT_TRUE(endpoint->pumpUntilIdle());
    const std::vector<RecordedHit> hits = endpoint->recorder.takeHits(2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NE(hits[0].body.find("&ea=Password%5FRules&el=OK&"), std::string::npos) << hits[0].body;
}

TEST_F(AnalyticsManagerTest, PreActionClicksBelowOneReachNoHandlerAndCreateNothing)
{
    RecordingHandler handler(calls, "h");
    handler.subscribe();
    manager().onPreActionButtonClicks("g", "b", 0);
    manager().onPreActionButtonClicks("g", "b", -5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(module->getAnalyticsConnection(), nullptr);
}

TEST_F(AnalyticsManagerTest, HandlersAreCalledOnceEachInAddressOrder)
{
    RecordingHandler low(calls, "a"), high(calls, "b");
    RecordingHandler& first = &low < &high ? low : high;
    RecordingHandler& second = &low < &high ? high : low;
    second.subscribe();
    first.subscribe();
    second.subscribe();
    manager().onAppBarLaidOut(1);
    EXPECT_EQ(calls, (std::vector<std::string>{(&first == &low ? "a" : "b") + std::string(": appbar 1"),
                                                (&second == &low ? "a" : "b") + std::string(": appbar 1")}));

    calls.clear();
    first.unsubscribe();
    first.unsubscribe();
    manager().onAppBarLaidOut(2);
    EXPECT_EQ(calls.size(), 1u);
    second.unsubscribe();
}

TEST_F(AnalyticsManagerTest, ADestroyedHandlerIsNeverCalled)
{
    {
        RecordingHandler gone(calls, "gone");
        gone.subscribe();
        EXPECT_TRUE(manager().isSubscribed(gone));
    }
    manager().onLoginDialogShown();
    EXPECT_TRUE(calls.empty());
}
