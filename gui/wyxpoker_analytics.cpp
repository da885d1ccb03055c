#include "gui/wyxpoker.h"

#include <cstring>

#include "gui/analyticssettings.h"
#include "gui/commclientprocessor.h"
#include "gui/googleanalyticsconnection.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commurl.h"

namespace
{
const char* const pendingSection = "VizuOption";
const char* const pendingView = "REPORTMSG";
const char* const pendingEvent = "EVENT_TRACKING";
// The update check's result codes from this one on are reported.
constexpr int32_t firstReportedUpdateResult = 6;

void sendUrlEncodedView(AppModule& module, const char* name)
{
    PString page;
    CommCgi::urlEncode(page, name);
    module.trackView(page.c_str(), nullptr, false);
}
}

void AppModule::AnalyticsConnectionDeleter::operator()(GoogleAnalyticsConnection* connection) const
{
    delete connection;
}

void AppModule::ensureAnalyticsConnection()
{
    if (analyticsConnection)
        return;
    PString host;
    int32_t port = 0;
    if (!AnalyticsSettings::endpoint(host, port)) {
        if (!analyticsEndpointMissingLogged)
            PLog("analytics endpoint not configured");
        analyticsEndpointMissingLogged = true;
        return;
    }
    _CommClientProcessor* processor = getConnectionPoolHolder();
    if (!processor)
        throw PAssert("", "gui/WyxPoker.cpp", 3190);
    analyticsConnection.reset(new GoogleAnalyticsConnection(
        AnalyticsSettings::trackingId(1), AnalyticsSettings::trackingId(2), AnalyticsSettings::trackingId(3),
        AnalyticsSettings::trackingId(4), host.c_str(), port));
    processor->connectHttp(*analyticsConnection);
    sendPendingAnalyticsHit(pendingView);
    sendPendingAnalyticsHit(pendingEvent);
    analyticsConnection->subscribe();
}

// A pending hit leaves user.ini (saved) before it is sent, so that it is never reported twice.
void AppModule::sendPendingAnalyticsHit(const char* key)
{
    if (!findUserIniSection(pendingSection) || getUserIniString(pendingSection, key, "").isEmpty())
        return;
    CommMsgBody block;
    const bool read = readUserProfileBlock(pendingSection, key, block);
    setUserIniString(pendingSection, key, nullptr);
    if (!read)
        return;
    try {
        PendingAnalyticsHit hit;
        if (strcmp(key, pendingView) == 0) {
            hit.parseView(block);
            analyticsConnection->sendView(hit.page.c_str(), false, GoogleAnalyticsConnection::trackersMain);
            return;
        }
        hit.parseEvent(block);
        analyticsConnection->sendEvent(hit.category.c_str(), hit.action.c_str(), hit.label.c_str(), hit.value,
                                       hit.timing ? "timing" : "event", GoogleAnalyticsConnection::trackersMain);
    } catch (const PError& err) {
        PLog("catch '%s' in ensureAnalyticsConnection( '%s' )", err.message(), key);
    }
}

void AppModule::trackView(const char* pageName, const char*, bool flag)
{
    if (!pageName || !*pageName)
        return;
    ensureAnalyticsConnection();
    if (analyticsConnection)
        analyticsConnection->sendView(pageName, flag, GoogleAnalyticsConnection::trackersMain);
}

void AppModule::trackEvent(const char* category, const char* action, const char* label, uint32_t value, bool timing)
{
    if (!category || !*category || !action || !*action)
        return;
    ensureAnalyticsConnection();
    if (analyticsConnection)
        analyticsConnection->sendEvent(category, action, label, value, timing ? "timing" : "event",
                                       GoogleAnalyticsConnection::trackersMain);
}

const char* AppModule::analyticsVisitId() const
{
    return analyticsConnection ? analyticsConnection->getVisitId().c_str() : nullptr;
}

const char* AppModule::analyticsInteractionId() const
{
    return analyticsConnection ? analyticsConnection->getInteractionId().c_str() : nullptr;
}

void AppModule::clearAnalyticsInteractionId()
{
    if (analyticsConnection)
        analyticsConnection->clearInteractionId();
}

void AppModule::setAnalyticsCookie(const char* cookie)
{
    analyticsCookie = cookie;
    setUserIniString("Vizu", "GACookie", cookie);
}

void AppModule::trackStartViews(bool newInstall, int32_t updateResult)
{
    if (newInstall)
        sendUrlEncodedView(*this, "kr7-installed");
    else if (getVizuOptionInt("LandingScreen", 0) != 0) {
        PLog("Landing Screen - continue");
        sendUrlEncodedView(*this, "kr7-test-return");
    }
    // The view's title (the result and its detail) is not sent.
    if (updateResult >= firstReportedUpdateResult)
        sendUrlEncodedView(*this, "/Update");
}

void AppModule::deleteAnalyticsConnection()
{
    analyticsConnection.reset();
}
