#ifndef gui_analyticsmanager_h_included
#define gui_analyticsmanager_h_included

#include <cstdint>
#include <set>

// A receiver of analytics events. It is in the manager's set from its subscribe until its
// unsubscribe or its destruction. Main thread only; an event operation never subscribes or
// unsubscribes a handler. Every event operation does nothing by default.
class AnalyticsHandler
{
public:
    virtual ~AnalyticsHandler();
    virtual void subscribe();
    // Nothing when the handler is not subscribed.
    virtual void unsubscribe();

    // The log-in dialog has been set up and is about to show.
    virtual void onLoginDialogShown() {}
    virtual void onBouncedEmailDialogShown() {}
    // A measured response time; label may be null.
    virtual void trackPerformanceEvent(const char* /*category*/, const char* /*action*/, int32_t /*value*/,
                                       const char* /*label*/)
    {
    }
    // A hosted web application is entered.
    virtual void trackEvent(const char* /*name*/, const char* /*action*/) {}
    // controlId is UTF-16; hidden: its last label runs past the available width.
    virtual void onSelectorLabelsLaidOut(const uint16_t* /*controlId*/, bool /*hidden*/) {}
    // count: the items moved into the overflow menu.
    virtual void onAppBarLaidOut(int32_t /*count*/) {}
    virtual void onOptionsApplied(const char* /*category*/, const char* /*label*/) {}
    virtual void onOptionsConfirmed(const char* /*category*/, const char* /*label*/) {}
    virtual void onTournamentUnregisteredNoticeClosed(bool /*ok*/, bool /*dontShowAgain*/) {}
    virtual void onPasswordRulesNoticeClosed(bool /*ok*/) {}
    virtual void onSitAndGoReRegister(bool /*playMoney*/, bool /*knockout*/) {}
    virtual void onAccountCreationTime(uint32_t /*milliseconds*/) {}
    virtual void onPreActionButtonClicks(const char* /*game*/, const char* /*button*/, int64_t /*count*/) {}
};

// The process-wide analytics event hub: each forwarder hands its event, arguments unchanged, to
// every subscribed handler in the order of their addresses. The forwarders of the events that
// are always reported first make sure the measurement connection exists (PAssert without the
// application module); the others only forward, so their events are lost while no handler is
// subscribed. Main thread only.
class AnalyticsManager
{
public:
    static AnalyticsManager& instance();
    virtual ~AnalyticsManager() = default;

    void subscribe(AnalyticsHandler& handler) { handlers.insert(&handler); }
    void unsubscribe(AnalyticsHandler& handler) { handlers.erase(&handler); }
    bool isSubscribed(const AnalyticsHandler& handler) const
    {
        return handlers.count(const_cast<AnalyticsHandler*>(&handler)) != 0;
    }

    void onLoginDialogShown();
    void onBouncedEmailDialogShown();
    void trackPerformanceEvent(const char* category, const char* action, int32_t value, const char* label);
    void trackEvent(const char* name, const char* action);
    void onSelectorLabelsLaidOut(const uint16_t* controlId, bool hidden);
    void onAppBarLaidOut(int32_t count);
    void onOptionsApplied(const char* category, const char* label);
    void onOptionsConfirmed(const char* category, const char* label);
    void onTournamentUnregisteredNoticeClosed(bool ok, bool dontShowAgain);
    void onPasswordRulesNoticeClosed(bool ok);
    void onSitAndGoReRegister(bool playMoney, bool knockout);
    virtual void onAccountCreationTime(uint32_t milliseconds);
    // Nothing for a count below 1.
    void onPreActionButtonClicks(const char* game, const char* button, int64_t count);

private:
    // Calls the operation on each handler, lowest address first.
    template <class Operation>
    void forward(Operation operation);
    // Creates the measurement connection when there is none, then forwards.
    template <class Operation>
    void ensureAndForward(Operation operation);

    std::set<AnalyticsHandler*> handlers;
};

#endif
