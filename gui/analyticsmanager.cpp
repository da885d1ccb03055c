#include "gui/analyticsmanager.h"

#include "gui/wyxpoker.h"

AnalyticsHandler::~AnalyticsHandler()
{
    AnalyticsManager::instance().unsubscribe(*this);
}

void AnalyticsHandler::subscribe()
{
    AnalyticsManager::instance().subscribe(*this);
}

void AnalyticsHandler::unsubscribe()
{
    AnalyticsManager::instance().unsubscribe(*this);
}

AnalyticsManager& AnalyticsManager::instance()
{
    static AnalyticsManager manager;
    return manager;
}

template <class Operation>
void AnalyticsManager::forward(Operation operation)
{
    for (AnalyticsHandler* handler : handlers)
        operation(*handler);
}

template <class Operation>
void AnalyticsManager::ensureAndForward(Operation operation)
{
    AppModule::instance().ensureAnalyticsConnection();
    forward(operation);
}

void AnalyticsManager::onLoginDialogShown()
{
    forward([](AnalyticsHandler& h) { h.onLoginDialogShown(); });
}

void AnalyticsManager::onBouncedEmailDialogShown()
{
    forward([](AnalyticsHandler& h) { h.onBouncedEmailDialogShown(); });
}

void AnalyticsManager::trackPerformanceEvent(const char* category, const char* action, int32_t value,
                                             const char* label)
{
    forward([&](AnalyticsHandler& h) { h.trackPerformanceEvent(category, action, value, label); });
}

void AnalyticsManager::trackEvent(const char* name, const char* action)
{
    forward([&](AnalyticsHandler& h) { h.trackEvent(name, action); });
}

void AnalyticsManager::onSelectorLabelsLaidOut(const uint16_t* controlId, bool hidden)
{
    forward([&](AnalyticsHandler& h) { h.onSelectorLabelsLaidOut(controlId, hidden); });
}

void AnalyticsManager::onAppBarLaidOut(int32_t count)
{
    forward([&](AnalyticsHandler& h) { h.onAppBarLaidOut(count); });
}

void AnalyticsManager::onOptionsApplied(const char* category, const char* label)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onOptionsApplied(category, label); });
}

void AnalyticsManager::onOptionsConfirmed(const char* category, const char* label)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onOptionsConfirmed(category, label); });
}

void AnalyticsManager::onTournamentUnregisteredNoticeClosed(bool ok, bool dontShowAgain)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onTournamentUnregisteredNoticeClosed(ok, dontShowAgain); });
}

void AnalyticsManager::onPasswordRulesNoticeClosed(bool ok)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onPasswordRulesNoticeClosed(ok); });
}

void AnalyticsManager::onSitAndGoReRegister(bool playMoney, bool knockout)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onSitAndGoReRegister(playMoney, knockout); });
}

void AnalyticsManager::onAccountCreationTime(uint32_t milliseconds)
{
    ensureAndForward([&](AnalyticsHandler& h) { h.onAccountCreationTime(milliseconds); });
}

void AnalyticsManager::onPreActionButtonClicks(const char* game, const char* button, int64_t count)
{
    if (count < 1)
        return;
    ensureAndForward([&](AnalyticsHandler& h) { h.onPreActionButtonClicks(game, button, count); });
}
