#include "gui/googleanalyticsconnection.h"

#include <cstring>
#include <memory>
#include <utility>

#include "gui/analyticssettings.h"
#include "gui/platformqueries.h"
#include "gui/sitetable.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/punistring.h"
#include "rovazuz2a/commhttprequest.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commhttpurl.h"
#include "rovazuz2a/commurl.h"
#include "rovazuz2a/proxysettings.h"

namespace
{
const char* const collectPath = "/collect";
const char* const formContentType = "application/x-www-form-urlencoded";
// The site whose display name is sent as the application name.
constexpr int32_t analyticsSiteFlag = 0x200;
const char* const hitScreenView = "screenview";
const char* const hitPageView = "pageview";
const char* const hitEvent = "event";
const char* const hitTiming = "timing";
const char* const popUpEvents = "WYX_55246_Pop-up_Events";
const char* const resizedElements = "resized_elements_52842";

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

void appendParam(PString& out, const char* name, const char* value)
{
    out.append(name);
    CommCgi::urlEncode(out, orEmpty(value));
}

// The indexes (0..3) of the tracking ids of a tracker set: {first, last}.
std::pair<int, int> trackerRange(int trackerSet)
{
    if (trackerSet == GoogleAnalyticsConnection::trackerThird)
        return {2, 2};
    if (trackerSet == GoogleAnalyticsConnection::trackerFourth)
        return {3, 3};
    return {0, 1};
}

// The cross-sell selector's control id, compared ignoring letter case.
bool isCrossSellSelector(const uint16_t* controlId)
{
    if (!controlId)
        return false;
    PUniString selector;
    for (const char* p = "cli-selector"; *p; ++p)
        selector.appendUnit(static_cast<unsigned char>(*p));
    return PUniString::compareIgnoreCase(controlId, selector.c_str()) == 0;
}
}

GoogleAnalyticsConnection::LastReported GoogleAnalyticsConnection::lastReported;

GoogleAnalyticsConnection::GoogleAnalyticsConnection(const char* trackingId1, const char* trackingId2,
                                                     const char* trackingId3, const char* trackingId4,
                                                     const char* host, int32_t port)
{
    AppModule::instance();
    const char* ids[] = {trackingId1, trackingId2, trackingId3, trackingId4};
    for (int i = 0; i < 4; ++i)
        trackingIds[i] = orEmpty(ids[i]);
    serverAddress.assign(orEmpty(host)).appendChar(':').appendInt(port);
    CommHttpUrl url;
    url.host = orEmpty(host);
    url.port = port;
    url.path = collectPath;
    url.compose(requestUrl);
    // An empty proxy table: the service is reached directly unless the look-up names a proxy.
    const std::unique_ptr<ProxySettings> proxies = ProxySettings::create();
    unsigned foundPort = 0;
    proxies->getProxyByUrl(requestUrl.c_str(), proxyHost, foundPort);
    proxyPort = static_cast<int32_t>(foundPort);
    visitId = generateUuid();
}

GoogleAnalyticsConnection::~GoogleAnalyticsConnection()
{
    // No thread may report to this object once its hit fields go.
    leaveManager();
}

void GoogleAnalyticsConnection::queue(std::deque<Hit>& hits, const char* text, int trackerSet, const char* hitType,
                                      const char* pageHitType)
{
    const auto [first, last] = trackerRange(trackerSet);
    for (int i = first; i <= last; ++i)
        hits.push_back(Hit{PString(orEmpty(text)), trackingIds[i], hitType});
    if (pageHitType)
        for (int i = first; i <= last; ++i)
            hits.push_back(Hit{PString(orEmpty(text)), trackingIds[i], pageHitType});
}

void GoogleAnalyticsConnection::sendView(const char* pageName, bool pageView, int trackerSet)
{
    queue(views, pageName, trackerSet, hitScreenView, pageView ? hitPageView : nullptr);
    startSending();
}

void GoogleAnalyticsConnection::composeEventParams(PString& out, const char* category, const char* action,
                                                   const char* label, uint32_t value, bool timing)
{
    appendParam(out, timing ? "&utc=" : "&ec=", category);
    appendParam(out, timing ? "&utv=" : "&ea=", action);
    if (*orEmpty(label))
        appendParam(out, timing ? "&utl=" : "&el=", label);
    if (timing || value != 0)
        out.append(timing ? "&utt=" : "&ev=").appendUint(value);
}

void GoogleAnalyticsConnection::sendEvent(const char* category, const char* action, const char* label,
                                          uint32_t value, const char* hitType, int trackerSet)
{
    const bool timing = strcmp(orEmpty(hitType), hitTiming) == 0;
    PString params;
    composeEventParams(params, category, action, label, value, timing);
    queue(events, params.c_str(), trackerSet, timing ? hitTiming : hitEvent, nullptr);
    startSending();
}

void GoogleAnalyticsConnection::startSending()
{
    if (busy)
        return;
    PASSERT(mgr);
    busy = true;
    mgr->connect(*this, serverAddress.c_str());
}

bool GoogleAnalyticsConnection::isView(const Hit& hit)
{
    return strcmp(hit.hitType, hitScreenView) == 0 || strcmp(hit.hitType, hitPageView) == 0;
}

void GoogleAnalyticsConnection::composeBody(PString& out, const Hit& hit) const
{
    AppModule& module = AppModule::instance();
    const PString installId = module.getInstallParam();
    appendParam(out, "v=1&tid=", hit.trackingId.c_str());
    appendParam(out, "&cid=", installId.c_str());
    appendParam(out, "&an=", siteNameByFlag(analyticsSiteFlag));
    appendParam(out, "&av=", module.getVersionText().c_str());
    appendParam(out, "&t=", hit.hitType);
    const bool view = isView(hit);
    if (view) {
        if (strcmp(hit.hitType, hitPageView) == 0) {
            appendParam(out, "&dp=", hit.text.c_str());
            appendParam(out, "&dh=", AnalyticsSettings::webHost());
        }
        appendParam(out, "&cd=", hit.text.c_str());
        appendParam(out, "&cd14=", currentUserAccount.webId.c_str());
        appendParam(out, "&cd20=", currentUserAccount.webId.c_str());
    } else
        out.append(hit.text);
    out.append("&cd33=desktopClient");
    appendParam(out, "&cd13=", installId.c_str());
    appendParam(out, "&cd26=", installId.c_str());
    const PString bucket = module.getUserIniString("User", "Int", "");
    if (!bucket.isEmpty())
        appendParam(out, "&cd23=", bucket.c_str());
    if (!visitId.isEmpty())
        appendParam(out, "&cd55=", visitId.c_str());
    const PString& cookie = module.getAnalyticsCookie();
    if (view && !cookie.isEmpty()) {
        const char* text = cookie.c_str();
        out.append("&cd12=");
        CommCgi::urlEncode(out, text, text + strcspn(text, "|"));
    }
}

void GoogleAnalyticsConnection::sendRequest(const Hit& hit)
{
    PString body;
    composeBody(body, hit);
    CommHttpRequest request;
    request.setUrl(requestUrl.c_str());
    if (!proxyHost.isEmpty() && proxyPort != 0)
        request.setProxy(proxyHost.c_str(), proxyPort);
    PString bytes;
    request.composePost11(bytes, static_cast<uint32_t>(body.length()), formContentType);
    bytes.append(body);
    memcpy(requestBlock.alloc(bytes.length()), bytes.c_str(), bytes.length());
    requestState = requestPosted;
    PASSERT(mgr);
    mgr->postToThread(*this);
}

void GoogleAnalyticsConnection::connected()
{
    busy = true;
    std::deque<Hit>& hits = !views.empty() ? views : events;
    if (hits.empty())
        return;
    const Hit hit = std::move(hits.front());
    hits.pop_front();
    sendRequest(hit);
}

void GoogleAnalyticsConnection::processMessage()
{
    failureCount = 0;
    if (mgr)
        mgr->forceDisconnect(*this);
}

void GoogleAnalyticsConnection::closed(int32_t errCode, const char*)
{
    busy = false;
    const int32_t before = failureCount++;
    if (before >= failuresBeforeDrop) {
        failureCount = 0;
        std::deque<Hit>& hits = !views.empty() ? views : events;
        if (!hits.empty())
            hits.pop_front();
    }
    if ((errCode == 0 || errCode == -1) && (!views.empty() || !events.empty()))
        startSending();
}

void GoogleAnalyticsConnection::onLoginDialogShown()
{
    sendView("/login", false, trackersMain);
}

void GoogleAnalyticsConnection::trackPerformanceEvent(const char* category, const char* action, int32_t value,
                                                      const char* label)
{
    sendEvent(category, action, label ? label : "First Test", static_cast<uint32_t>(value), hitEvent, trackerFourth);
}

void GoogleAnalyticsConnection::trackEvent(const char* name, const char* action)
{
    interactionId = generateUuid();
    PString category("hostedapp_launch:");
    category.append(orEmpty(name));
    sendEvent(category.c_str(), action, interactionId.c_str(), 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onSelectorLabelsLaidOut(const uint16_t* controlId, bool hidden)
{
    if (!isCrossSellSelector(controlId) || lastReported.selectorHidden == hidden)
        return;
    lastReported.selectorHidden = hidden;
    sendEvent(resizedElements, "Cross_sell_labels", hidden ? "Hidden" : "Displayed", 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onAppBarLaidOut(int32_t count)
{
    if (lastReported.appBarCount == count)
        return;
    lastReported.appBarCount = count;
    sendEvent(resizedElements, "App_Bar_More_Menu", count != 0 ? "Displayed" : "Hidden", static_cast<uint32_t>(count),
              hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onOptionsApplied(const char* category, const char* label)
{
    sendEvent(category, "Apply_Changes", label, 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onOptionsConfirmed(const char* category, const char* label)
{
    sendEvent(category, "Ok", label, 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onTournamentUnregisteredNoticeClosed(bool ok, bool dontShowAgain)
{
    static const char* const labels[2][2] = {{"Close", "OK"}, {"Close_Dont_show_again", "OK_Dont_show_again"}};
    sendEvent(popUpEvents, "Tournament_Unregistered", labels[dontShowAgain][ok], 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onPasswordRulesNoticeClosed(bool ok)
{
    sendEvent(popUpEvents, "Password_Rules", ok ? "OK" : "Close", 0, hitEvent, trackersMain);
}

void GoogleAnalyticsConnection::onSitAndGoReRegister(bool playMoney, bool knockout)
{
    PString page(playMoney ? "PM/" : "RM/");
    page.append(knockout ? "sit&ko" : "sit&go").append("/re_register");
    sendView(page.c_str(), false, trackersMain);
}

void GoogleAnalyticsConnection::onAccountCreationTime(uint32_t milliseconds)
{
    sendEvent("Onboarding_Measurements", "Account_Creation", "Total_Time", milliseconds, hitTiming, trackersMain);
}

void GoogleAnalyticsConnection::onPreActionButtonClicks(const char* game, const char* button, int64_t count)
{
    sendEvent("WYX_54891_Pre_Action_Button", game, button, static_cast<uint32_t>(count), hitEvent, trackersMain);
}

void PendingAnalyticsHit::parseView(const CommMsgBody& block)
{
    CommMsgParser parser(block);
    parser.parseStringP(page);
}

void PendingAnalyticsHit::parseEvent(const CommMsgBody& block)
{
    CommMsgParser parser(block);
    parser.parseStringP(category).parseStringP(action).parseStringP(label).parseUINT32(value).parseBOOL(timing);
}

CookieRetriever& CookieRetriever::instance()
{
    static CookieRetriever retriever;
    return retriever;
}

void CookieRetriever::cookieRetrieved(uint16_t status, const char*, uint32_t, const char* value)
{
    if (status != 0 || !value || !*value) {
        PLog("NO-GA-ID");
        return;
    }
    AppModule& module = AppModule::instance();
    if (strcmp(module.getAnalyticsCookie().c_str(), value) == 0)
        return;
    module.setAnalyticsCookie(value);
}
