#ifndef gui_googleanalyticsconnection_h_included
#define gui_googleanalyticsconnection_h_included

#include <cstdint>
#include <deque>
#include <optional>

#include "commextlib/_commexthttp.h"
#include "gui/analyticsmanager.h"
#include "gui/retrievecookieinterface.h"
#include "plib/pstring.h"

class CommMsgBody;

// The measurement-protocol connection of the web-analytics service: turns views, events and
// timings into hits, one form-encoded POST to "/collect" each, sent strictly one at a time, one hit
// per HTTP connection. The application module owns the one connection, registers it with its HTTP
// client instance and subscribes it to the AnalyticsManager; the service's answer is never read.
// Main thread only.
class GoogleAnalyticsConnection : public CommExtHttpClientConnection, public AnalyticsHandler
{
public:
    // Tracker sets: 0 sends to tracking ids 1 and 2, 1 to id 3, 2 to id 4.
    enum TrackerSet
    {
        trackersMain = 0,
        trackerThird = 1,
        trackerFourth = 2,
    };
    // The close that finds this many earlier closes without a response drops the front hit.
    static constexpr int32_t failuresBeforeDrop = 9;

    // The endpoint is host and port. PAssert without the application module.
    GoogleAnalyticsConnection(const char* trackingId1, const char* trackingId2, const char* trackingId3,
                              const char* trackingId4, const char* host, int32_t port);
    ~GoogleAnalyticsConnection() override;

    // Queues the screen view (and with pageView the page view) of each tracker of the set; a null
    // name counts as empty. Starts sending when idle.
    void sendView(const char* pageName, bool pageView, int trackerSet);
    // The parameter text of an event (or with timing, of a timing): every value form-encoded, the
    // label only when non-empty, an event's value only when not 0. Null texts count as empty.
    static void composeEventParams(PString& out, const char* category, const char* action, const char* label,
                                   uint32_t value, bool timing);
    // hitType "event" or "timing"; null texts count as empty.
    void sendEvent(const char* category, const char* action, const char* label, uint32_t value,
                   const char* hitType, int trackerSet);

    const PString& getVisitId() const { return visitId; }
    const PString& getInteractionId() const { return interactionId; }
    void clearInteractionId() { interactionId.clear(); }
    const PString& getServerAddress() const { return serverAddress; }
    const PString& getRequestUrl() const { return requestUrl; }
    bool isBusy() const { return busy; }
    int32_t getFailureCount() const { return failureCount; }
    size_t queuedViews() const { return views.size(); }
    size_t queuedEvents() const { return events.size(); }

    // The body of a hit as it is sent. PAssert without the application module.
    struct Hit
    {
        PString text; // the page name of a view, the parameter text of an event
        PString trackingId;
        const char* hitType; // "screenview", "pageview", "event" or "timing"
    };
    void composeBody(PString& out, const Hit& hit) const;

    // The HTTP connection's operations.
    void connected() override;
    void closed(int32_t errCode, const char* errText) override;
    void written() override {}
    void processMessage() override;

    // The event operations.
    void onLoginDialogShown() override;
    void trackPerformanceEvent(const char* category, const char* action, int32_t value, const char* label) override;
    void trackEvent(const char* name, const char* action) override;
    void onSelectorLabelsLaidOut(const uint16_t* controlId, bool hidden) override;
    void onAppBarLaidOut(int32_t count) override;
    void onOptionsApplied(const char* category, const char* label) override;
    void onOptionsConfirmed(const char* category, const char* label) override;
    void onTournamentUnregisteredNoticeClosed(bool ok, bool dontShowAgain) override;
    void onPasswordRulesNoticeClosed(bool ok) override;
    void onSitAndGoReRegister(bool playMoney, bool knockout) override;
    void onAccountCreationTime(uint32_t milliseconds) override;
    void onPreActionButtonClicks(const char* game, const char* button, int64_t count) override;

    // The last selector and app-bar layouts reported, process-wide: none until the first report.
    struct LastReported
    {
        std::optional<bool> selectorHidden;
        std::optional<int32_t> appBarCount;
    };
    static LastReported lastReported;

private:
    static bool isView(const Hit& hit);
    void queue(std::deque<Hit>& hits, const char* text, int trackerSet, const char* hitType, const char* pageHitType);
    void startSending();
    void sendRequest(const Hit& hit);

    PString trackingIds[4];
    std::deque<Hit> views;
    std::deque<Hit> events;
    PString serverAddress;
    PString requestUrl;
    PString proxyHost;
    int32_t proxyPort = 0;
    bool busy = false;
    int32_t failureCount = 0;
    PString visitId;
    PString interactionId;
};

// A hit another party left in user.ini for the client to send: a view ("VizuOption"/"REPORTMSG":
// STRING page, optionally a second STRING not used) or an event or timing ("EVENT_TRACKING": STRING
// category, STRING action, STRING label, UINT32 value, BOOL timing).
struct PendingAnalyticsHit
{
    PString page;
    PString category;
    PString action;
    PString label;
    uint32_t value = 0;
    bool timing = false;

    // The parser's PError for a block that does not parse.
    void parseView(const CommMsgBody& block);
    void parseEvent(const CommMsgBody& block);
};

// Stores the analytics cookie that the fair-play monitor's cookie request retrieves.
class CookieRetriever : public RetrieveCookieInterface
{
public:
    // The one instance handed to the cookie request.
    static CookieRetriever& instance();
    // A non-zero status or an empty value logs "NO-GA-ID"; a new value is kept by the application
    // module and written to user.ini ("Vizu"/"GACookie").
    void cookieRetrieved(uint16_t status, const char* text, uint32_t number, const char* value) override;
};

#endif
