#include "gui/googleanalyticsconnection.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/analyticsmanager.h"
#include "gui/sitetablesettings.h"
#include "gui/tests/analyticstestutil.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/uriparserimpl.h"
#include "gui/useraccount.h"
#include "plib/plisteningsocket.h"
#include "plib/psocket.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
const char* const trackingIds[] = {"UA-11-1", "UA-11-2", "UA-33-3", "UA-44-4"};
// The tracking ids as they travel.
const std::string tid1 = "UA%2D11%2D1", tid2 = "UA%2D11%2D2", tid3 = "UA%2D33%2D3", tid4 = "UA%2D44%2D4";

std::u16string wide(const char* text)
{
    return std::u16string(text, text + strlen(text));
}
} // namespace

// The module with an install id, the deployment's analytics values and the recorder as endpoint.
class GoogleAnalyticsTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module->readUserIni();
        module->_composeInstanceParam();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(AnalyticsSettings::set(("trackingid" + std::to_string(i + 1)).c_str(), trackingIds[i]));
        ASSERT_TRUE(AnalyticsSettings::set("webhost", "www.kestrune.test"));
        ASSERT_TRUE(SiteTableSettings::set("site5name", "Kestrune Test"));
        GoogleAnalyticsConnection::lastReported = {};
        endpoint = std::make_unique<AnalyticsEndpoint>(*module);
    }
    void TearDown() override
    {
        endpoint.reset();
        SiteTableSettings::reset();
        currentUserAccount.webId = "";
        AppModuleTest::TearDown();
    }

    GoogleAnalyticsConnection& connection()
    {
        module->ensureAnalyticsConnection();
        return *module->getAnalyticsConnection();
    }
    // The bodies of the next n hits, once the connection is idle; nothing more came.
    std::vector<std::string> sent(size_t n)
    {
        EXPECT_TRUE(endpoint->pumpUntilIdle());
        std::vector<std::string> bodies = endpoint->recorder.takeBodies(n);
        EXPECT_TRUE(endpoint->recorder.nothingMore());
        return bodies;
    }

    static std::string enc(const std::string& text) { return AnalyticsEndpoint::formEncoded(text); }
    std::string head(const std::string& tid, const char* type) const
    {
        return "v=1&tid=" + tid + "&cid=" + enc(module->getInstallParam().c_str()) +
               "&an=Kestrune+Test&av=" + enc(module->getVersionText().c_str()) + "&t=" + type;
    }
    std::string tail()
    {
        const std::string install = enc(module->getInstallParam().c_str());
        return "&cd33=desktopClient&cd13=" + install + "&cd26=" + install + "&cd55=" + enc(module->analyticsVisitId());
    }
    // A view of the page (as it travels) with the web id.
    std::string view(const std::string& tid, const char* type, const std::string& page, const std::string& webId = "",
                     const std::string& cookie = "")
    {
        std::string body = head(tid, type);
        if (strcmp(type, "pageview") == 0)
            body += "&dp=" + page + "&dh=www%2Ekestrune%2Etest";
        body += "&cd=" + page + "&cd14=" + webId + "&cd20=" + webId + tail();
        return cookie.empty() ? body : body + "&cd12=" + cookie;
    }
    std::string event(const std::string& tid, const char* type, const std::string& params)
    {
        return head(tid, type) + params + tail();
    }

    std::unique_ptr<AnalyticsEndpoint> endpoint;
};

TEST_F(GoogleAnalyticsTest, APageViewSendsFourViewsInOrderOneConnectionEachBeforeAnyEvent)
{
    module->trackView("kr7-installed", "a title", true);
    module->trackEvent("Cat", "Act", "", 0, false);
    ASSERT_TRUE(endpoint->pumpUntilIdle());
    const std::vector<RecordedHit> hits = endpoint->recorder.takeHits(6);
    ASSERT_EQ(hits.size(), 6u);
    const std::string page = "kr7%2Dinstalled";
    const std::vector<std::string> expected = {
        view(tid1, "screenview", page), view(tid2, "screenview", page), view(tid1, "pageview", page),
        view(tid2, "pageview", page),   event(tid1, "event", "&ec=Cat&ea=Act"), event(tid2, "event", "&ec=Cat&ea=Act"),
    };
    for (size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].body, expected[i]);
        EXPECT_EQ(hits[i].method, "POST");
        EXPECT_EQ(hits[i].path, "/collect");
        EXPECT_EQ(hits[i].header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(hits[i].header("Content-Length"), std::to_string(expected[i].size()));
        EXPECT_EQ(hits[i].header("Host"), endpoint->recorder.endpoint());
        EXPECT_TRUE(hits[i].answered);
    }
    EXPECT_TRUE(endpoint->recorder.nothingMore());
    EXPECT_EQ(connection().getFailureCount(), 1) << "the close after the last response counts";
}

struct EventCase
{
    const char* name;
    std::function<void(AppModule&, GoogleAnalyticsConnection&)> call;
    std::vector<std::pair<int, std::string>> hits; // tracking id (1..4), type and parameters
};

TEST_F(GoogleAnalyticsTest, EventsAndTimingsCarryTheirParametersAsTheServiceReceivesThem)
{
    const std::string tids[] = {"", tid1, tid2, tid3, tid4};
    const EventCase cases[] = {
        {"an event with value 0 and an empty label has neither",
         [](AppModule& m, GoogleAnalyticsConnection&) { m.trackEvent("Login_Window", "Login_Attempt", "", 0, false); },
         {{1, "event&ec=Login%5FWindow&ea=Login%5FAttempt"}, {2, "event&ec=Login%5FWindow&ea=Login%5FAttempt"}}},
        {"an event with a label and a value",
         [](AppModule& m, GoogleAnalyticsConnection&) { m.trackEvent("c", "a b", "l&m", 7, false); },
         {{1, "event&ec=c&ea=a+b&el=l%26m&ev=7"}, {2, "event&ec=c&ea=a+b&el=l%26m&ev=7"}}},
        {"a timing with value 0 still has its time",
         [](AppModule& m, GoogleAnalyticsConnection&) { m.trackEvent("c", "a", nullptr, 0, true); },
         {{1, "timing&utc=c&utv=a&utt=0"}, {2, "timing&utc=c&utv=a&utt=0"}}},
        {"a timing with a label",
         [](AppModule& m, GoogleAnalyticsConnection&) { m.trackEvent("c", "a", "l", 5, true); },
         {{1, "timing&utc=c&utv=a&utl=l&utt=5"}, {2, "timing&utc=c&utv=a&utl=l&utt=5"}}},
        {"tracker sets 1 and 2 reach ids 3 and 4",
         [](AppModule&, GoogleAnalyticsConnection& c) {
             c.sendEvent("c", "a", "", 1, "event", GoogleAnalyticsConnection::trackerThird);
             c.sendEvent("c", "a", "", 2, "event", GoogleAnalyticsConnection::trackerFourth);
         },
         {{3, "event&ec=c&ea=a&ev=1"}, {4, "event&ec=c&ea=a&ev=2"}}},
        {"a performance event without a label is a first test on tracker set 2, its value unsigned",
         [](AppModule&, GoogleAnalyticsConnection&) {
             AnalyticsManager::instance().trackPerformanceEvent("ResponseTime", "TournReg", -1, nullptr);
         },
         {{4, "event&ec=ResponseTime&ea=TournReg&el=First+Test&ev=4294967295"}}},
        {"null texts count as empty",
         [](AppModule&, GoogleAnalyticsConnection& c) { c.sendEvent(nullptr, nullptr, nullptr, 0, "event", 1); },
         {{3, "event&ec=&ea="}}},
    };
    for (const EventCase& row : cases) {
        SCOPED_TRACE(row.name);
        row.call(*module, connection());
        std::vector<std::string> expected;
        for (const auto& [id, typeAndParams] : row.hits) {
            const size_t amp = typeAndParams.find('&');
            expected.push_back(event(tids[id], typeAndParams.substr(0, amp).c_str(), typeAndParams.substr(amp)));
        }
        EXPECT_EQ(sent(expected.size()), expected);
    }
}

TEST_F(GoogleAnalyticsTest, EachHandlerOperationQueuesItsHits)
{
    const std::u16string selector = wide("CLI-Selector");
    const std::u16string other = wide("cli-selector2");
    struct Row
    {
        const char* name;
        std::function<void(AnalyticsHandler&)> call;
        std::vector<std::string> hits; // "view <page>" or "<type><parameters>", each for ids 1 and 2
    };
    const Row rows[] = {
        {"log-in window", [](AnalyticsHandler& h) { h.onLoginDialogShown(); }, {"view %2Flogin"}},
        {"options applied", [](AnalyticsHandler& h) { h.onOptionsApplied("Opt", "Lab"); },
         {"event&ec=Opt&ea=Apply%5FChanges&el=Lab"}},
        {"options confirmed without texts", [](AnalyticsHandler& h) { h.onOptionsConfirmed("", ""); },
         {"event&ec=&ea=Ok"}},
        {"unregistered notice, OK", [](AnalyticsHandler& h) { h.onTournamentUnregisteredNoticeClosed(true, false); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Tournament%5FUnregistered&el=OK"}},
        {"unregistered notice, closed", [](AnalyticsHandler& h) { h.onTournamentUnregisteredNoticeClosed(false, false); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Tournament%5FUnregistered&el=Close"}},
        {"unregistered notice, OK, not again",
         [](AnalyticsHandler& h) { h.onTournamentUnregisteredNoticeClosed(true, true); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Tournament%5FUnregistered&el=OK%5FDont%5Fshow%5Fagain"}},
        {"unregistered notice, closed, not again",
         [](AnalyticsHandler& h) { h.onTournamentUnregisteredNoticeClosed(false, true); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Tournament%5FUnregistered&el=Close%5FDont%5Fshow%5Fagain"}},
        {"password rules, OK", [](AnalyticsHandler& h) { h.onPasswordRulesNoticeClosed(true); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Password%5FRules&el=OK"}},
        {"password rules, closed", [](AnalyticsHandler& h) { h.onPasswordRulesNoticeClosed(false); },
         {"event&ec=WYX%5F55246%5FPop%2Dup%5FEvents&ea=Password%5FRules&el=Close"}},
        {"play-money sit-and-go", [](AnalyticsHandler& h) { h.onSitAndGoReRegister(true, false); },
         {"view PM%2Fsit%26go%2Fre%5Fregister"}},
        {"real-money knockout", [](AnalyticsHandler& h) { h.onSitAndGoReRegister(false, true); },
         {"view RM%2Fsit%26ko%2Fre%5Fregister"}},
        {"account creation time", [](AnalyticsHandler& h) { h.onAccountCreationTime(1234); },
         {"timing&utc=Onboarding%5FMeasurements&utv=Account%5FCreation&utl=Total%5FTime&utt=1234"}},
        {"pre-action buttons, 32 bits of the count",
         [](AnalyticsHandler& h) { h.onPreActionButtonClicks("Hold'em/No_Limit", "Fold", (int64_t(1) << 32) + 3); },
         {"event&ec=WYX%5F54891%5FPre%5FAction%5FButton&ea=Hold%27em%2FNo%5FLimit&el=Fold&ev=3"}},
        {"selector hidden, any case", [&](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(
                                          reinterpret_cast<const uint16_t*>(selector.c_str()), true); },
         {"event&ec=resized%5Felements%5F52842&ea=Cross%5Fsell%5Flabels&el=Hidden"}},
        {"selector hidden again", [&](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(
                                      reinterpret_cast<const uint16_t*>(selector.c_str()), true); },
         {}},
        {"another control", [&](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(
                                reinterpret_cast<const uint16_t*>(other.c_str()), false); },
         {}},
        {"selector displayed", [&](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(
                                   reinterpret_cast<const uint16_t*>(selector.c_str()), false); },
         {"event&ec=resized%5Felements%5F52842&ea=Cross%5Fsell%5Flabels&el=Displayed"}},
        {"no selector id", [](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(nullptr, true); }, {}},
        {"app bar without overflow at first", [](AnalyticsHandler& h) { h.onAppBarLaidOut(0); },
         {"event&ec=resized%5Felements%5F52842&ea=App%5FBar%5FMore%5FMenu&el=Hidden"}},
        {"app bar unchanged", [](AnalyticsHandler& h) { h.onAppBarLaidOut(0); }, {}},
        {"app bar with two in the menu", [](AnalyticsHandler& h) { h.onAppBarLaidOut(2); },
         {"event&ec=resized%5Felements%5F52842&ea=App%5FBar%5FMore%5FMenu&el=Displayed&ev=2"}},
        {"bounced e-mail: no handler of this system reacts",
         [](AnalyticsHandler& h) { h.onBouncedEmailDialogShown(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.call(connection());
        std::vector<std::string> expected;
        for (const std::string& hit : row.hits)
            for (const std::string& tid : {tid1, tid2}) {
                if (hit.rfind("view ", 0) == 0)
                    expected.push_back(view(tid, "screenview", hit.substr(5)));
                else
                    expected.push_back(event(tid, hit.substr(0, hit.find('&')).c_str(), hit.substr(hit.find('&'))));
            }
        EXPECT_EQ(sent(expected.size()), expected);
    }
}

TEST_F(GoogleAnalyticsTest, APageNameWithAnAmpersandArrivesWholeAfterFormDecoding)
{
    connection().onSitAndGoReRegister(true, true);
    const std::vector<std::string> bodies = sent(2);
    ASSERT_EQ(bodies.size(), 2u);
    const size_t at = bodies[0].find("&cd=") + 4;
    const std::string value = bodies[0].substr(at, bodies[0].find('&', at) - at);
    PString decoded;
    CommCgi::urlDecode(decoded, value.c_str());
    EXPECT_STREQ(decoded.c_str(), "PM/sit&ko/re_register");
}

TEST_F(GoogleAnalyticsTest, ViewsCarryTheCookieUpToItsBarAndTheWebIdEventsNeither)
{
    currentUserAccount.webId = "web 7";
    module->setAnalyticsCookie("GA1.2.345|6789");
    module->trackView("p", nullptr, false);
    module->trackEvent("c", "a", "", 0, false);
    EXPECT_EQ(sent(4), (std::vector<std::string>{view(tid1, "screenview", "p", "web+7", "GA1%2E2%2E345"),
                                                 view(tid2, "screenview", "p", "web+7", "GA1%2E2%2E345"),
                                                 event(tid1, "event", "&ec=c&ea=a"), event(tid2, "event", "&ec=c&ea=a")}));

    module->setAnalyticsCookie("whole");
    module->trackView("q", nullptr, false);
    EXPECT_EQ(sent(2), (std::vector<std::string>{view(tid1, "screenview", "q", "web+7", "whole"),
                                                 view(tid2, "screenview", "q", "web+7", "whole")}));
    module->setAnalyticsCookie("");
    module->trackView("r", nullptr, false);
    EXPECT_EQ(sent(2), (std::vector<std::string>{view(tid1, "screenview", "r", "web+7"),
                                                 view(tid2, "screenview", "r", "web+7")}));
}

TEST_F(GoogleAnalyticsTest, TheInstallationBucketIsSentWhenKnown)
{
    module->setUserIniString("User", "Int", "42");
    module->trackEvent("c", "a", "", 0, false);
    const std::string install = enc(module->getInstallParam().c_str());
    const std::string withBucket = head(tid1, "event") + "&ec=c&ea=a&cd33=desktopClient&cd13=" + install + "&cd26=" +
                                   install + "&cd23=42&cd55=" + enc(module->analyticsVisitId());
    EXPECT_EQ(sent(2).front(), withBucket);
}

TEST_F(GoogleAnalyticsTest, TenClosesInARowDropTheFrontHitOnceAndResetTheCount)
{
    endpoint->recorder.closeNext(10);
    GoogleAnalyticsConnection& c = connection();
    for (int i = 1; i <= 11; ++i)
        c.sendView(("p" + std::to_string(i)).c_str(), false, GoogleAnalyticsConnection::trackerThird);
    ASSERT_TRUE(endpoint->pumpUntilIdle());
    const std::vector<RecordedHit> hits = endpoint->recorder.takeHits(10);
    ASSERT_EQ(hits.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(hits[i].body, view(tid3, "screenview", "p" + std::to_string(i + 1))) << i;
        EXPECT_FALSE(hits[i].answered) << i;
    }
    EXPECT_TRUE(endpoint->recorder.nothingMore()) << "p11 was dropped, never sent";
    EXPECT_EQ(c.getFailureCount(), 0);
    EXPECT_EQ(c.queuedViews(), 0u);

    // Nine more failures drop nothing; the next response resets the count.
    endpoint->recorder.closeNext(9);
    for (int i = 12; i <= 21; ++i)
        c.sendView(("p" + std::to_string(i)).c_str(), false, GoogleAnalyticsConnection::trackerThird);
    ASSERT_TRUE(endpoint->pumpUntilIdle());
    const std::vector<RecordedHit> more = endpoint->recorder.takeHits(10);
    ASSERT_EQ(more.size(), 10u);
    EXPECT_EQ(more[9].body, view(tid3, "screenview", "p21"));
    EXPECT_TRUE(more[9].answered);
    EXPECT_EQ(c.getFailureCount(), 1);
}

TEST_F(GoogleAnalyticsTest, AnUnreachableEndpointKeepsTheFrontHitUntilItsTenthFailedConnect)
{
    // A port nobody listens on: every connect fails at once.
    const int dead = [] {
        PListeningSocket probe;
        probe.bind(0);
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        getsockname(probe.getSocket(), reinterpret_cast<sockaddr*>(&bound), &len);
        return PBaseSocket::portOf(bound);
    }();
    AnalyticsSettings::set("endpoint", ("127.0.0.1:" + std::to_string(dead)).c_str());
    GoogleAnalyticsConnection& c = connection();
    c.sendView("a", false, GoogleAnalyticsConnection::trackerThird);
    c.sendEvent("c", "a", "", 0, "event", GoogleAnalyticsConnection::trackerThird);
    ASSERT_TRUE(endpoint->pumpUntilIdle());
    EXPECT_EQ(log.count("_CommExtConnectThread to '127.0.0.1:" + std::to_string(dead) + "' failed"), 20u)
        << "ten failed connects for the view, then ten for the event";
    EXPECT_EQ(c.getFailureCount(), 0);
}

TEST_F(GoogleAnalyticsTest, PendingHitsLeaveUserIniBeforeTheyAreSent)
{
    CommMsgBody page;
    page.composeString("Pending Page").composeString("unused");
    module->writeUserProfileBlockFromBody("VizuOption", "REPORTMSG", page);
    CommMsgBody timing;
    timing.composeString("Cat").composeString("Act").composeString("").composeUINT32(0).composeBOOL(true);
    module->writeUserProfileBlockFromBody("VizuOption", "EVENT_TRACKING", timing);
    ASSERT_NE(userIniFile().find("REPORTMSG="), std::string::npos);

    module->ensureAnalyticsConnection();
    EXPECT_EQ(userIniFile().find("REPORTMSG"), std::string::npos) << "saved without it before sending";
    EXPECT_EQ(userIniFile().find("EVENT_TRACKING"), std::string::npos);
    EXPECT_TRUE(endpoint->recorder.nothingMore());
    EXPECT_EQ(sent(4), (std::vector<std::string>{view(tid1, "screenview", "Pending+Page"),
                                                 view(tid2, "screenview", "Pending+Page"),
                                                 event(tid1, "timing", "&utc=Cat&utv=Act&utt=0"),
                                                 event(tid2, "timing", "&utc=Cat&utv=Act&utt=0")}));
}

TEST_F(GoogleAnalyticsTest, ABrokenPendingBlockIsRemovedAndLogged)
{
    CommMsgBody broken;
    broken.composeString("Cat");
    module->writeUserProfileBlockFromBody("VizuOption", "EVENT_TRACKING", broken);
    module->ensureAnalyticsConnection();
    EXPECT_EQ(userIniFile().find("EVENT_TRACKING"), std::string::npos);
    EXPECT_EQ(log.count("in ensureAnalyticsConnection( 'EVENT_TRACKING' )"), 1u);
    EXPECT_EQ(module->getAnalyticsConnection()->queuedEvents(), 0u);
}

TEST_F(GoogleAnalyticsTest, NothingIsCreatedForAnEventWithoutCategoryOrActionOrAViewWithoutName)
{
    module->trackEvent("", "a", "l", 1, false);
    module->trackEvent("c", "", "l", 1, true);
    module->trackEvent(nullptr, nullptr, nullptr, 0, false);
    module->trackView("", "title", true);
    module->trackView(nullptr, "title", true);
    EXPECT_EQ(module->getAnalyticsConnection(), nullptr);
    EXPECT_EQ(module->analyticsVisitId(), nullptr);
    EXPECT_EQ(module->analyticsInteractionId(), nullptr);
    module->clearAnalyticsInteractionId();
}

TEST_F(GoogleAnalyticsTest, TheConnectionKnowsItsEndpointAndItsVisit)
{
    GoogleAnalyticsConnection& c = connection();
    EXPECT_EQ(c.getServerAddress().c_str(), endpoint->recorder.endpoint());
    EXPECT_EQ(std::string(c.getRequestUrl().c_str()), "http://" + endpoint->recorder.endpoint() + "/collect");
    EXPECT_TRUE(AnalyticsManager::instance().isSubscribed(c));
    EXPECT_EQ(c.getConnId() != 0, true) << "registered with the HTTP client instance";

    const std::string visit = module->analyticsVisitId();
    ASSERT_EQ(visit.size(), 36u);
    for (size_t i = 0; i < visit.size(); ++i)
        EXPECT_TRUE(i == 8 || i == 13 || i == 18 || i == 23 ? visit[i] == '-'
                                                            : strchr("0123456789abcdef", visit[i]) != nullptr)
            << visit;
    module->ensureAnalyticsConnection();
    EXPECT_EQ(module->getAnalyticsConnection(), &c) << "one connection per run";

    EXPECT_STREQ(module->analyticsInteractionId(), "");
    AnalyticsManager::instance().trackEvent("WC2", "Home_Cashier");
    const std::string first = module->analyticsInteractionId();
    EXPECT_EQ(first.size(), 36u);
    const std::string hit = event(tid1, "event", "&ec=hostedapp%5Flaunch%3AWC2&ea=Home%5FCashier&el=" + enc(first));
    EXPECT_EQ(sent(2).front(), hit);
    AnalyticsManager::instance().trackEvent("wRMF", "Deposit_Flow");
    EXPECT_NE(module->analyticsInteractionId(), first);
    EXPECT_EQ(sent(2).size(), 2u);
    module->clearAnalyticsInteractionId();
    EXPECT_STREQ(module->analyticsInteractionId(), "");
    EXPECT_EQ(module->analyticsVisitId(), visit) << "once per run";
}

TEST_F(GoogleAnalyticsTest, TheStartReportsTheInstallationOrTheLandingScreenAndTheUpdateResult)
{
    module->trackStartViews(true, 5);
    EXPECT_EQ(sent(2), (std::vector<std::string>{view(tid1, "screenview", "kr7%252Dinstalled"),
                                                 view(tid2, "screenview", "kr7%252Dinstalled")}));
    module->trackStartViews(false, 0);
    EXPECT_TRUE(endpoint->recorder.nothingMore());
    EXPECT_FALSE(log.has("Landing Screen - continue"));

    module->setVizuOptionInt("LandingScreen", 1);
    module->trackStartViews(false, 6);
    EXPECT_TRUE(log.has("Landing Screen - continue"));
    EXPECT_EQ(sent(4), (std::vector<std::string>{view(tid1, "screenview", "kr7%252Dtest%252Dreturn"),
                                                 view(tid2, "screenview", "kr7%252Dtest%252Dreturn"),
                                                 view(tid1, "screenview", "%252FUpdate"),
                                                 view(tid2, "screenview", "%252FUpdate")}));
}

TEST_F(GoogleAnalyticsTest, TheCookieRetrieverKeepsOnlyANewCookie)
{
    module->setAnalyticsCookie("old|1");
    CookieRetriever::instance().cookieRetrieved(3, "x", 1, "new|2");
    CookieRetriever::instance().cookieRetrieved(0, "x", 1, "");
    CookieRetriever::instance().cookieRetrieved(0, "x", 1, nullptr);
    EXPECT_EQ(log.count("NO-GA-ID"), 3u);
    EXPECT_STREQ(module->getAnalyticsCookie().c_str(), "old|1");

    CookieRetriever::instance().cookieRetrieved(0, "ignored", 7, "new|2");
    EXPECT_STREQ(module->getAnalyticsCookie().c_str(), "new|2");
    EXPECT_NE(userIniFile().find("GACookie=new|2"), std::string::npos);
}

class AnalyticsWithoutEndpointTest : public AppModuleTest
{
protected:
    HttpDispatchInterface inter;
};

TEST_F(AnalyticsWithoutEndpointTest, NothingIsCreatedAndTheMissingEndpointIsLoggedOnce)
{
    module->createConnectionPoolHolder(inter);
    module->trackView("page", nullptr, false);
    module->trackEvent("c", "a", "", 0, false);
    AnalyticsManager::instance().onOptionsApplied("c", "l");
    EXPECT_EQ(module->getAnalyticsConnection(), nullptr);
    EXPECT_EQ(log.count("analytics endpoint not configured"), 1u);
    module->destroyConnectionPoolHolder();
}

TEST_F(GoogleAnalyticsTest, OnlyCloseCodes0AndMinus1ConnectAgainAtOnce)
{
    GoogleAnalyticsConnection& c = connection();
    c.sendView("a", false, GoogleAnalyticsConnection::trackerThird);
    ASSERT_TRUE(c.isBusy());
    // A close the library reports with another code, while the connect is still under way.
    c.closed(17, "lost");
    EXPECT_FALSE(c.isBusy()) << "no new connect";
    EXPECT_EQ(c.queuedViews(), 1u) << "the hit waits";
    EXPECT_EQ(c.getFailureCount(), 1);
    // The connect that was under way still carries it.
    EXPECT_EQ(sent(1), std::vector<std::string>{view(tid3, "screenview", "a")});
}

namespace
{
// The value of a parameter of the address ("" when absent), its dashes unescaped.
std::string urlParam(const PString& url, const std::string& name)
{
    const std::string text = url.c_str();
    for (const char* lead : {"?", "&"}) {
        const size_t at = text.find(lead + name + "=");
        if (at == std::string::npos)
            continue;
        const size_t begin = at + name.size() + 2;
        std::string value = text.substr(begin, text.find('&', begin) - begin);
        for (size_t dash; (dash = value.find("%2D")) != std::string::npos;)
            value.replace(dash, 3, "-");
        return value;
    }
    return "";
}

PString pageParams()
{
    PString out("https://h/p?");
    appendWebUrlParams(out, 0, "", "", 0, nullptr);
    return out;
}
} // namespace

TEST_F(GoogleAnalyticsTest, PageAddressesCarryTheVisitAndTheLatestInteraction)
{
    EXPECT_EQ(urlParam(pageParams(), "visitid"), "");
    EXPECT_EQ(urlParam(pageParams(), "interactionid"), "");

    connection();
    const std::string visit = module->analyticsVisitId();
    EXPECT_EQ(urlParam(pageParams(), "visitid"), visit);
    EXPECT_EQ(urlParam(pageParams(), "interactionid"), "") << "no hosted-application event yet";

    AnalyticsManager::instance().trackEvent("WC2", "Home_Cashier");
    const std::string interaction = module->analyticsInteractionId();
    ASSERT_EQ(interaction.size(), 36u);
    const PString params = pageParams();
    EXPECT_EQ(urlParam(params, "interactionid"), interaction);
    EXPECT_LT(strstr(params.c_str(), "visitid="), strstr(params.c_str(), "interactionid=")) << params.c_str();

    module->clearAnalyticsInteractionId();
    EXPECT_EQ(urlParam(pageParams(), "interactionid"), "");
    EXPECT_EQ(urlParam(pageParams(), "visitid"), visit);
    sent(2);
}
